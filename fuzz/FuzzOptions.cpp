// The options text of the seat-map store (cache file and database): whatever parses must format
// to a text that parses to the same options and formats to itself again.

#include "fuzz/common/FuzzSupport.h"
#include "monvista/config/UnitConfigFile.h"
#include "platform/core/Ansi.h"
#include "platform/core/ProgramDir.h"

#include <stdexcept>

namespace {

// Display types as the database and the cache file give them; only a trimmed "0" is colour mode.
const QString kDisplayTypes[] = {QStringLiteral("0"), QStringLiteral("1"), QString(), QStringLiteral(" 0 ")};

bool sameOptions(const TConfigFile& a, const TConfigFile& b)
{
    if (a.AgentFigureSize != b.AgentFigureSize || a.OfficeIconSize != b.OfficeIconSize)
        return false;
    for (int i = 0; i < kAgentStatusCount; ++i) {
        if (a.StatusColor(i) != b.StatusColor(i) || a.StatusPicture(i) != b.StatusPicture(i))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    static const bool dirSet = (platform::setProgramDir(fuzz::scratchDir()), true);
    (void)dirSet;
    fuzz::InputReader input(data, size);
    const QString disType = kDisplayTypes[input.byte() % std::size(kDisplayTypes)];
    const QString text = platform::Ansi::decode(input.rest());

    TConfigFile first;
    first.DisType = disType;
    try {
        first.ParseOptions(text);
    } catch (const std::invalid_argument&) {
        return 0; // a size that is no number is refused, as documented
    }
    const QString formatted = first.FormatOptions();
    TConfigFile second;
    second.DisType = disType;
    try {
        second.ParseOptions(formatted);
    } catch (const std::invalid_argument&) {
        fuzz::fail("formatted options do not parse", formatted);
    }
    fuzz::check(sameOptions(first, second), "formatted options parse to other options", formatted);
    fuzz::check(second.FormatOptions() == formatted, "options format differently after a round trip",
                formatted);
    return 0;
}
