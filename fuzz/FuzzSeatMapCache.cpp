// The seat-map cache through the store's own load: the input is the cache file. The store's save
// drops what it cannot place (offices of unknown cities, seats of unknown offices) and keeps its
// own order, so the first save may change the map; from then on a save and a load must give
// back the same cities, offices and seats, also when two cities or two offices share an ID.

#include "fuzz/common/FuzzSupport.h"
#include "monvista/config/UnitConfigFile.h"
#include "platform/core/Ansi.h"
#include "platform/core/ProgramDir.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace {

// The file is code page 936: texts it cannot hold are not expected to come back unchanged.
bool representable(const QString& text)
{
    return platform::Ansi::decode(platform::Ansi::encode(text)) == text;
}

QString describe(const TConfigFile& store)
{
    QString text;
    for (const AF_City& c : store.Cities())
        text += QStringLiteral("city %1|%2|%3|%4\n").arg(c.ID).arg(c.Name, c.Description, c.MapFile);
    for (const AF_Office& o : store.Offices())
        text += QStringLiteral("office %1|%2|%3|%4|%5|%6|%7\n")
                    .arg(o.CityID)
                    .arg(o.ID)
                    .arg(o.Name, o.Description, o.MapFile)
                    .arg(o.PosX)
                    .arg(o.PosY);
    for (const AF_Seat& s : store.Seats())
        text += QStringLiteral("seat %1|%2|%3|%4|%5\n")
                    .arg(s.OfficeID)
                    .arg(s.IP)
                    .arg(s.Description)
                    .arg(s.PosX)
                    .arg(s.PosY);
    return text;
}

void writeCache(const std::uint8_t* data, std::size_t size)
{
    QDir().mkpath(fuzz::scratchDir() + QStringLiteral("/CFG"));
    QFile file(fuzz::scratchDir() + QStringLiteral("/CFG/AgentFigure.ini"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        fuzz::fail("cannot write the cache file", file.errorString());
}

// Loads the cache, then saves it; the map as loaded, or nothing when the load failed.
std::optional<QString> loadAndSave()
{
    TConfigFile store; // no database: the file decides
    if (!store.LoadConfig())
        return std::nullopt;
    fuzz::check(store.SaveToIni(), "the store could not rewrite its cache", store.LastError);
    return describe(store);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    static const bool dirSet = (platform::setProgramDir(fuzz::scratchDir()), true);
    (void)dirSet;
    writeCache(data, size);
    const auto first = loadAndSave();
    if (!first || !representable(*first))
        return 0;
    const auto second = loadAndSave();
    fuzz::check(second.has_value(), "the store's own cache does not load");
    const auto third = loadAndSave();
    fuzz::check(third == second, "a saved cache loads another map", *second);
    return 0;
}
