/*
 * Records the centre's database answers as fuzz input and builds two INI files in memory. Each
 * PacketRecorder method asks the real backend first, then appends the answer to the shared m_out,
 * so the byte order follows the call order. The INI builders touch no recorder state and return
 * finished file contents.
 */
#include "fuzz/seed/SeedRecorders.h"

#include "fuzz/common/PacketCodec.h"
#include "platform/core/IniFile.h"

namespace seed {

bool PacketRecorder::openBySql(const QString& flag, const QString& sql, const QVariantList& params,
                               platform::DataPacket& out)
{
    const bool ok = m_centre->openBySql(flag, sql, params, out);
    // The success byte tells the reader whether a packet follows; after a failed select nothing
    // else is written.
    m_out.byte(ok ? 1 : 0);
    if (ok)
        fuzz::writePacket(m_out, out);
    return ok;
}

bool PacketRecorder::openByServerFlag(const QString& flag, const QString& paramText,
                                      platform::DataPacket& out)
{
    const bool ok = m_centre->openByServerFlag(flag, paramText, out);
    // No success byte goes before this packet, so a failure must still write one. It is emptied
    // first, which keeps a half-filled answer out of the input.
    if (!ok)
        out = {};
    fuzz::writePacket(m_out, out);
    return ok;
}

QByteArray windowOptionsFile(const QString& city, const QString& office, const QString& workGroup)
{
    platform::IniFile ini;
    const QString options = QStringLiteral("OPTIONS");
    ini.writeInteger(options, QStringLiteral("AGENT_LABEL"), 2);
    ini.writeInteger(options, QStringLiteral("OFFICE_LABEL"), 3);
    ini.writeBool(options, QStringLiteral("STATUS_VISIBLE"), true);
    // The worker's number is used as the section name, so these three texts belong to worker 1000
    // alone.
    const QString worker = QStringLiteral("1000");
    ini.writeString(worker, QStringLiteral("CityName"), city);
    ini.writeString(worker, QStringLiteral("OfficeName"), office);
    ini.writeString(worker, QStringLiteral("WorkGroupName"), workGroup);
    return ini.toData();
}

QByteArray systemDbFile()
{
    platform::IniFile ini;
    const QString cti = QStringLiteral("CTI");
    // The DN, user name and password repeat the values the CTI session seeds use. Numbers are
    // stored as text, like the other keys.
    const QList<QPair<QString, QString>> keys{
        {QStringLiteral("AgentGroup"), QStringLiteral("1")},
        {QStringLiteral("DN"), QStringLiteral("8001")},
        {QStringLiteral("DNType"), QStringLiteral("1")},
        {QStringLiteral("CTIServer"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("CTIPort"), QStringLiteral("18100")},
        {QStringLiteral("CTIUserName"), QStringLiteral("monvista")},
        {QStringLiteral("CTIUserPW"), QStringLiteral("seed-pw")},
        {QStringLiteral("PBXType"), QStringLiteral("1")},
    };
    for (const auto& [key, value] : keys)
        ini.writeString(cti, key, value);
    return ini.toData();
}

} // namespace seed
