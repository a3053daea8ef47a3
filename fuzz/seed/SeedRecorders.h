#pragma once

// Backends that pass the simulated centre's answers through and write them down in the form the
// fuzz targets read them, and the other pieces of the seed generator.

#include "fuzz/common/FuzzSupport.h"
#include "fuzz/common/QuietOrvBackend.h"

#include <functional>
#include <memory>
#include <mutex>

namespace seed {

using WriteSeed = std::function<void(const QString& target, const QString& name, const QByteArray& bytes)>;

// The database answers of the centre as the database target reads them: a success byte and the
// packet for each select, the packet alone for a server flag.
class PacketRecorder final : public fuzz::QuietOrvBackend
{
public:
    explicit PacketRecorder(std::shared_ptr<host::OrvBackend> centre) : m_centre(std::move(centre)) {}
    QByteArray bytes() const { return m_out.bytes(); }

    bool openBySql(const QString& flag, const QString& sql, const QVariantList& params,
                   platform::DataPacket& out) override;
    bool openByServerFlag(const QString& flag, const QString& paramText, platform::DataPacket& out) override;

private:
    std::shared_ptr<host::OrvBackend> m_centre;
    fuzz::InputWriter m_out;
};

// The window options file and the CTI desktop's SystemDB.ini, written as their owners write them.
QByteArray windowOptionsFile(const QString& city, const QString& office, const QString& workGroup);
QByteArray systemDbFile();

// Lines a real session sends to the simulated CTI server, and the server's replies and events.
void ctiSeeds(const WriteSeed& write);
// One refresh pass against the simulated centre, as the host-records target reads it.
void hostRecordSeeds(const WriteSeed& write);
// The centre's session: its answers (client target) and a desktop's requests (server target).
void centreSeeds(const WriteSeed& write);

} // namespace seed
