// The profile reader of the seat-map cache, the options file, StatusAlarm.cfg and SystemDB.ini.
// The input is loaded, a few values are rewritten, the result is saved and read back: every key
// must read back as the writer holds it, and the one-key read of the saved file must give the
// same value as the documented cut of it. The alarm thresholds are read from the saved file too.

#include "fuzz/common/FuzzSupport.h"
#include "monvista/dialogs/UnitStatusAlarm.h"
#include "platform/core/Ansi.h"
#include "platform/core/IniFile.h"

#include <QDir>

namespace {

// The file is code page 936: texts it cannot hold are not expected to come back unchanged.
bool representable(const QString& text)
{
    return platform::Ansi::decode(platform::Ansi::encode(text)) == text;
}

QString profileCut(QString value)
{
    const qsizetype nul = value.indexOf(QChar(u'\0'));
    if (nul >= 0)
        value.truncate(nul);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return platform::Ansi::leftBytes(value, platform::kProfileBufferSize - 1);
}

// A few values rewritten under names the file already has, so the writer's escaping is exercised
// by what a real caller stores.
void rewrite(platform::IniFile& ini, fuzz::InputReader& input)
{
    const QStringList sections = ini.sections();
    for (int n = input.byte() % 4; n > 0 && !sections.isEmpty(); --n) {
        const QString section = sections.at(input.byte() % sections.size());
        const QStringList keys = ini.keys(section);
        const QString key = keys.isEmpty() ? QStringLiteral("KEY") : keys.at(input.byte() % keys.size());
        ini.writeString(section, key, platform::Ansi::decode(input.chunk()));
    }
}

void checkReadsBack(const platform::IniFile& written, const QString& path)
{
    platform::IniFile read;
    fuzz::check(read.load(path), "the saved file does not load");
    int oneKeyReads = 0;
    for (const QString& section : written.sections()) {
        if (!representable(section))
            continue;
        for (const QString& key : written.keys(section)) {
            const QString value = written.readString(section, key);
            if (!representable(key) || !representable(value))
                continue;
            const QString detail = section + QStringLiteral(" / ") + key + QStringLiteral(" = ") + value;
            fuzz::check(read.readString(section, key, QStringLiteral("\x01missing")) == value,
                        "a saved key reads back differently", detail);
            if (oneKeyReads++ < 4)
                fuzz::check(platform::readProfileString(section, key, {}, path) == profileCut(value),
                            "the one-key read differs from the file's value", detail);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = fuzz::scratchDir() + QStringLiteral("/CFG/Profile.ini");
    fuzz::InputReader input(data, size);
    const QByteArray head = input.chunk(); // the rewrites' choices, then the file itself
    const QByteArray file = input.rest();
    platform::IniFile ini;
    ini.loadFromData(file);
    fuzz::InputReader choices(reinterpret_cast<const std::uint8_t*>(head.constData()),
                              std::size_t(head.size()));
    rewrite(ini, choices);
    fuzz::check(ini.save(path), "saving to a writable folder failed");
    checkReadsBack(ini, path);
    try {
        ReadStatusAlarmFile(path);
    } catch (const EAlarmConvertError&) {
        // a threshold that is no number, as documented
    }
    return 0;
}
