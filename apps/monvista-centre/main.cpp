// monvista-centre: the simulated call centre as a server for many desktops. It runs the database,
// the CTI server, the agent notifications, the break requests and the queue feed, and serves the
// host package's backend to every desktop started with --centre.

#include "apps/common/HostFolders.h"
#include "apps/common/HostOptions.h"
#include "apps/common/HostPort.h"
#include "apps/monvista-centre/WallboardStart.h"
#include "platform/core/LogFile.h"
#include "platform/core/ProgramDir.h"
#include "sim/centre/SimCentreService.h"
#include "sim/servers/SimCtiServer.h"

#include <QDir>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

namespace {

const QString kProgram = QStringLiteral("monvista-centre");

// The command line after checking. parseOptions() fills it once; serviceOptions(), setPassword()
// and main() then read it without checking the ranges again.
struct Options
{
    host::HostOptions host;
    host::HostPort listen;
    QHostAddress feedInterface{QHostAddress::LocalHost};
    // The default depends on the feed interface, so parseOptions() works it out.
    int ttl = 0;
    double breaksPerAgentHour = 6;
    int ctiPort = 0;
    int queuePort = 0;
    centre::WallboardSettings web;
    bool plain = false;
    QString viewerDb;
    QString setPasswordFor; // --set-password WORKNO: store a password and exit
    QString busUrls, busCa, busKey, centreId;
};

// Prints the complaint and returns 2, so a caller can pass it straight on as the exit status.
// Failures after parsing give 1 instead, which lets a script tell a wrong command line from a
// centre that could not start.
int usageError(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(text));
    return 2;
}

// Before the application object, so that --help and --version print nothing else.
std::optional<int> parseOptions(int argc, char** argv, Options& o)
{
    host::HostOptionParser parser(kProgram,
                                  QStringLiteral("The simulated call centre as a server for many desktops"),
                                  300, host::HostOptionParser::Windows::None);
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Where the desktops connect (default 127.0.0.1:0: a free port, printed at start)"),
        QStringLiteral("ADDR:PORT"), QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption ctiPort(QStringLiteral("cti-port"),
                                     QStringLiteral("Port of the CTI server (default 0: a free port, printed "
                                                    "at start and handed to the desktops)"),
                                     QStringLiteral("PORT"), QStringLiteral("0"));
    const QCommandLineOption queuePort(QStringLiteral("queue-port"),
                                       QStringLiteral("Port of the queue data feed (default 0: a free port, "
                                                      "printed at start and written to QUEPOT)"),
                                       QStringLiteral("PORT"), QStringLiteral("0"));
    const QCommandLineOption feeds(QStringLiteral("interface"),
                                   QStringLiteral("Local address the CTI server, the multicast feeds and the "
                                                  "queue feed use"),
                                   QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption ttl(QStringLiteral("ttl"),
                                 QStringLiteral("Multicast TTL (default 0 on loopback, else 1)"),
                                 QStringLiteral("N"));
    const QCommandLineOption breaks(QStringLiteral("breaks-per-agent-hour"),
                                    QStringLiteral("Break requests each simulated agent sends an hour"),
                                    QStringLiteral("N"), QStringLiteral("6"));
    const QCommandLineOption plain(
        QStringLiteral("insecure-plain"),
        QStringLiteral("Serve desktops over plain TCP instead of TLS (desktops must "
                       "be told --insecure-plain too)"));
    parser.addOption(listen);
    parser.addOption(plain);
    const QCommandLineOption viewerDb(
        QStringLiteral("viewer-db"),
        QStringLiteral("The read-only account the desktops' SQL runs as (PostgreSQL; default: the centre's "
                       "own SQLite file opened read-only)"),
        QStringLiteral("URL"));
    const QCommandLineOption setPassword(
        QStringLiteral("set-password"),
        QStringLiteral("Read a new password for this supervisor as one line from standard input, store its "
                       "hash and exit"),
        QStringLiteral("WORKNO"));
    const QCommandLineOption bus(QStringLiteral("bus"),
                                 QStringLiteral("Publish the centre's picture on these NATS JetStream nodes "
                                                "(nats://HOST:PORT, comma-separated, nearest first)"),
                                 QStringLiteral("URLS"));
    const QCommandLineOption busCa(QStringLiteral("bus-ca"),
                                   QStringLiteral("The CA certificate (PEM) the bus nodes' certificates are "
                                                  "checked against"),
                                   QStringLiteral("FILE"));
    const QCommandLineOption busKey(
        QStringLiteral("bus-key"),
        QStringLiteral("The centre's bus account key file (scripts/bus-cluster.sh "
                       "writes centre-account.key)"),
        QStringLiteral("FILE"));
    const QCommandLineOption centreId(QStringLiteral("centre-id"),
                                      QStringLiteral("The centre's name on the bus (default centre)"),
                                      QStringLiteral("ID"), QStringLiteral("centre"));
    parser.addOption(bus);
    parser.addOption(busCa);
    parser.addOption(busKey);
    parser.addOption(centreId);
    parser.addOption(viewerDb);
    parser.addOption(setPassword);
    parser.addOption(feeds);
    parser.addOption(ttl);
    parser.addOption(breaks);
    parser.addOption(ctiPort);
    parser.addOption(queuePort);
    // Adds --web, --web-cert and --web-key to the same parser, so it has to be made before
    // readCommandLine() or they would be unknown options. It stays in scope because read() needs
    // its option objects further down.
    const centre::WallboardCommandLine webOptions(parser);
    // A value here means that the run is over and is the exit status; an empty optional means
    // carry on.
    if (const std::optional<int> status = parser.readCommandLine(argc, argv, o.host))
        return status;
    o.viewerDb = parser.parser().value(viewerDb);
    o.setPasswordFor = parser.parser().value(setPassword);
    o.busUrls = parser.parser().value(bus);
    o.busCa = parser.parser().value(busCa);
    o.busKey = parser.parser().value(busKey);
    o.centreId = parser.parser().value(centreId);
    // The bus is all or nothing in this direction: nodes without a CA file or an account key are
    // refused. The two files without --bus pass.
    if (!o.busUrls.isEmpty() && (o.busCa.isEmpty() || o.busKey.isEmpty()))
        return usageError(QStringLiteral("--bus needs --bus-ca and --bus-key"));
    QString error;
    // Port 0 is allowed, as the system then picks a free one.
    if (!host::parseHostPort(parser.parser().value(listen), true, o.listen, &error))
        return usageError(QStringLiteral("--listen: ") + error);
    // parseHostPort() accepts any host text, but serviceOptions() turns it into a QHostAddress,
    // which would be null for a name such as "localhost".
    if (QHostAddress(o.listen.host).isNull())
        return usageError(QStringLiteral("--listen takes a local address, not a name"));
    // Must be read before the TTL, whose default depends on this address.
    if (!o.feedInterface.setAddress(parser.parser().value(feeds)))
        return usageError(QStringLiteral("--interface takes a local IPv4 address"));
    if (!webOptions.read(parser.parser(), o.web, &error))
        return usageError(error);
    // Starts as true because toInt() runs only when --ttl is given; the computed default must not
    // count as a failed conversion.
    bool ok = true;
    o.ttl = parser.parser().isSet(ttl) ? parser.parser().value(ttl).toInt(&ok)
                                       : (o.feedInterface.isLoopback() ? 0 : 1);
    if (!ok || o.ttl < 0 || o.ttl > 255)
        return usageError(QStringLiteral("--ttl takes 0 to 255"));
    o.plain = parser.parser().isSet(plain);
    if (!host::readNumber(parser.parser().value(breaks), 0, 3600, o.breaksPerAgentHour))
        return usageError(QStringLiteral("--breaks-per-agent-hour takes a number from 0 to 3600"));
    if (!host::readPort(parser.parser().value(ctiPort), o.ctiPort))
        return usageError(QStringLiteral("--cti-port takes 0 to 65535"));
    if (!host::readPort(parser.parser().value(queuePort), o.queuePort))
        return usageError(QStringLiteral("--queue-port takes 0 to 65535"));
    // No status: main() goes on with the filled options.
    return std::nullopt;
}

// Maps the command line onto the service's options. Both the normal start and --set-password go
// through here, so the two runs work from the same database URL, seed and program folder.
sim::SimCentreServiceOptions serviceOptions(const Options& o)
{
    sim::SimCentreServiceOptions s;
    s.centre.backend.config.agents = o.host.agents;
    s.centre.backend.config.seed = o.host.seed;
    s.centre.backend.dbUrl = o.host.db;
    s.centre.backend.programDir = platform::programDir();
    s.centre.interfaceAddress = o.feedInterface;
    s.centre.ttl = o.ttl;
    s.centre.ctiUser = QStringLiteral("monvista");
    s.centre.ctiPassword = sim::ctiRunPassword(); // never leaves the centre: desktops get tokens
    s.centre.aux.requestsPerAgentHour = o.breaksPerAgentHour;
    s.centre.ctiPort = o.ctiPort;
    s.centre.queuePort = o.queuePort;
    // Cannot be null here, as parseOptions() has refused any listen host that is not a numeric
    // address.
    s.listenAddress = QHostAddress(o.listen.host);
    s.listenPort = o.listen.port;
    s.plain = o.plain;
    s.viewerDbUrl = o.viewerDb;
    s.busUrls = o.busUrls;
    s.busCaFile = o.busCa;
    s.busKeyFile = o.busKey;
    s.centreId = o.centreId;
    // Comes from the environment and not from an option, so it does not show in the process's
    // argument list.
    s.demoPassword = qEnvironmentVariable("MONVISTA_CENTRE_DEMO_PASSWORD");
    // The same path as in main(), so the service's lines and the desktop connection lines end up
    // in one log.
    s.logFile = platform::logDir() + QStringLiteral("monvista-centre.log");
    return s;
}

// --set-password: the database is made and seeded as at a start, then the one account is set.
int setPassword(const Options& o)
{
    bool ok = false;
    const uint workNo = o.setPasswordFor.toUInt(&ok);
    // The upper limit matters because the number is cast to quint16 below: 65536 would wrap to 0
    // and 65537 would become worker 1. Text that is not a number leaves ok false.
    if (!ok || workNo == 0 || workNo > 0xFFFF) {
        std::fprintf(stderr, "%s: --set-password takes a worker number of 1 to 65535\n",
                     qPrintable(kProgram));
        return 1;
    }
    std::string line;
    // Covers both a closed input and a blank first line. Just one line is taken; anything after it
    // stays unread.
    if (!std::getline(std::cin, line) || line.empty()) {
        std::fprintf(stderr, "%s: no password on standard input\n", qPrintable(kProgram));
        return 1;
    }
    // getline() removes the line feed but not a carriage return, so input ending in CR LF would
    // store "secret\r" and a sign-in with "secret" would fail.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    sim::SimCentreServiceOptions s = serviceOptions(o);
    sim::SimBackendOptions b = s.centre.backend;
    // The backend and the owner connection below must open the same database, so the default is
    // written out here. It is built from the program folder and therefore has to come before that
    // is cleared.
    if (b.dbUrl.isEmpty())
        b.dbUrl = sim::defaultDbUrl(b.programDir);
    b.programDir.clear(); // no pictures are needed to set a password
    b.tickMs = 0;
    QString error;
    {
        // Made for its side effect of creating and seeding the database. The block ends its life
        // before the owner connection is opened, so the two do not hold the database at the same
        // time.
        sim::SimOrvBackend backend(b);
        if (!backend.isReady()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(backend.lastError()));
            return 1;
        }
    }
    const QString connection = QStringLiteral("set-password");
    int status = 0;
    // Opens a named Qt connection with the owner's rights; CentreAccounts finds it by that name.
    if (!sim::SimCentreService::openOwnerConnection(b.dbUrl, connection, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(error));
        status = 1;
    } else {
        // Lives in this branch so that it is gone before removeDatabase() is called: Qt wants
        // nothing to be using a connection when it is removed.
        sim::CentreAccounts accounts(connection, b.config.supervisorWorkNo);
        // prepare() has to succeed before an account is written. The || stops at the first
        // failure, so the error printed belongs to the step that failed.
        if (!accounts.prepare(&error) ||
            !accounts.setPassword(quint16(workNo), QString::fromStdString(line), &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(error));
            status = 1;
        } else {
            std::printf("password of worker %u set\n", workNo);
        }
    }
    // Reached after success and after each failure past the seeding, which is why the branches
    // above set a status and do not return.
    QSqlDatabase::removeDatabase(connection);
    return status;
}

} // namespace

// Settles the options first, then the folders, and then either stores one password and ends or
// starts the service and serves until the event loop quits. The ports are printed after the start,
// when they are known.
int main(int argc, char** argv)
{
    // The centre draws its floor plans but shows no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Options options;
    if (const std::optional<int> status = parseOptions(argc, argv, options))
        return *status;
    // Qt picks its platform plugin in this constructor, so QT_QPA_PLATFORM has to be set above it.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(kProgram);
    QString error;
    // Comes ahead of both ways on from here, as the password run and the service each take their
    // folders from serviceOptions().
    if (!host::prepareFolders(options.host, host::currentInstallation(), &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(error));
        return 1;
    }

    // Ends here without starting the service, so no port is opened and no event loop runs.
    if (!options.setPasswordFor.isEmpty())
        return setPassword(options);

    // Declared after the application object, so it is destroyed before it, while Qt is still there
    // for its sockets and timers.
    sim::SimCentreService service(serviceOptions(options));
    if (!service.start()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(service.errorText()));
        return 1;
    }
    const QString log = platform::logDir() + QStringLiteral("monvista-centre.log");
    // The service is the context object, so the connection ends with it and the captured reference
    // cannot outlive it. The log path is captured by value.
    QObject::connect(&service.server(), &sim::CentreServer::connectionsChanged, &service,
                     [&service, log](int n) {
                         platform::appendLogLine(log, QStringLiteral("desktops connected: %1, signed in: %2")
                                                          .arg(n)
                                                          .arg(service.server().signedInCount()));
                     });
    QObject::connect(&service.server(), &sim::CentreServer::connectionDropped, &service,
                     [log](const QString& peer, const QString& reason) {
                         platform::appendLogLine(log, QStringLiteral("desktop %1: %2").arg(peer, reason));
                     });
    // The first line is the one desktops need; the others are for anything else that wants in.
    const QString feeds = service.centre().options().interfaceAddress.toString();
    std::printf("listening on %s:%u\n", qPrintable(service.address().toString()), unsigned(service.port()));
    if (options.plain)
        std::printf("plain TCP: desktops' links are not encrypted\n");
    else
        std::printf("certificate sha256 %s\n", qPrintable(service.certificateFingerprint()));
    // The + binds tighter than the ?:, so the fingerprint is added to the TLS text alone.
    platform::appendLogLine(log, options.plain ? QStringLiteral("serving plain TCP")
                                               : QStringLiteral("serving TLS, certificate sha256 ") +
                                                     service.certificateFingerprint());
    std::printf("CTI server on %s:%u\nqueue feed on %s:%u\n", qPrintable(feeds),
                unsigned(service.centre().ctiPort()), qPrintable(feeds),
                unsigned(service.centre().queuePort()));
    // Declared outside the if so that it lives until exec() returns, and after the service so that
    // it is destroyed first: it uses the service's backend and accounts.
    std::unique_ptr<sim::WallboardServer> wallboard;
    if (options.web.wanted) {
        // The assignment is meant: a null server is the failure, with its reason in error. A
        // wallboard that was asked for and cannot start ends the whole centre with status 1.
        if (!(wallboard =
                  centre::startWallboard(service, options.web, platform::programDir(), log, &error))) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(error));
            return 1;
        }
        std::printf("wallboard on %s\n", qPrintable(wallboard->url()));
    }
    // Output to a pipe or file is buffered in blocks, so without this a script waiting for the
    // port numbers would see nothing while the centre runs.
    std::fflush(stdout);
    // A negative value means no time limit; 0 quits as soon as the event loop runs.
    if (options.host.quitAfter >= 0)
        QTimer::singleShot(host::msecs(options.host.quitAfter), &app, &QCoreApplication::quit);
    return app.exec();
}
