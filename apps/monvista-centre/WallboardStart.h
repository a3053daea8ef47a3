#pragma once

// Starting the centre's wallboard page: its certificate and the server on --web's address.

#include "apps/common/HostOptions.h"
#include "apps/common/HostPort.h"
#include "sim/centre/SimCentreService.h"
#include "sim/centre/wallboard/WallboardServer.h"

#include <QSslConfiguration>

#include <memory>

namespace centre {

// What the command line asks of the page.
struct WallboardSettings
{
    bool wanted = false;
    host::HostPort where;
    QString certFile, keyFile;
};

// --web ADDR:PORT (a port alone: on 127.0.0.1), --web-cert FILE, --web-key FILE.
class WallboardCommandLine final
{
public:
    explicit WallboardCommandLine(host::HostOptionParser& parser);
    // false with the complaint for the usage line.
    bool read(const QCommandLineParser& parser, WallboardSettings& out, QString* error) const;

private:
    QCommandLineOption m_web, m_cert, m_key;
};

// The given certificate and key files, or else the centre's own identity in the program folder
// (the one its desktops pin; made on the first start). False with *error.
bool wallboardTls(const QString& certFile, const QString& keyFile, const QString& programDir,
                  QSslConfiguration& out, QString* error);

// The page's certificate, then the server on its address; null with *error.
std::unique_ptr<sim::WallboardServer> startWallboard(sim::SimCentreService& service,
                                                     const WallboardSettings& web, const QString& programDir,
                                                     const QString& logFile, QString* error);

} // namespace centre
