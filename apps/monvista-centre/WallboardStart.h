#pragma once

// Starting the centre's wallboard page: its certificate and the server on --web's address.

#include "sim/SimCentreService.h"
#include "sim/centre/wallboard/WallboardServer.h"

#include <QSslConfiguration>

#include <memory>

namespace centre {

// The given certificate and key files, or else a self-signed pair kept in the program folder
// (made with the openssl command on the first start; the key owner-only). False with *error.
bool wallboardTls(const QString& certFile, const QString& keyFile, const QString& programDir,
                  QSslConfiguration& out, QString* error);

std::unique_ptr<sim::WallboardServer> startWallboard(sim::SimCentreService& service, const QString& host,
                                                     quint16 port, const QSslConfiguration& tls,
                                                     const QString& programDir, const QString& logFile,
                                                     QString* error);

} // namespace centre
