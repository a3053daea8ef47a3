// monvista-cti-host: the CTI desktop host stand-in that loads the CTI monitor add-in
// ("Monvista.cInClass") over the simulated call centre: its database, CTI server, agent
// notifications, break requests and queue figures.

#include "apps/common/CentreDesk.h"
#include "apps/common/HostOptions.h"
#include "apps/monvista-cti-host/CtiDesktop.h"
#include "platform/component/ComponentRegistry.h"
#include "platform/core/ProgramDir.h"
#include "sim/SimDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QMainWindow>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const QString kProgram = QStringLiteral("monvista-cti-host");

struct Options
{
    host::HostOptions host;
    double breaksPerAgentHour = 6;
    host::CentreDeskOptions centre;
};

Options parseOptions(QApplication& app)
{
    host::HostOptionParser parser(kProgram, QStringLiteral("CTI desktop host with the CTI monitor add-in"),
                                  200);
    const QCommandLineOption breaks(QStringLiteral("breaks-per-agent-hour"),
                                    QStringLiteral("Break requests each simulated agent sends an hour"),
                                    QStringLiteral("N"), QStringLiteral("6"));
    parser.addOption(breaks);
    const QCommandLineOption feeds(QStringLiteral("interface"),
                                   QStringLiteral("Local address to hear the centre's multicast feeds on "
                                                  "(default 127.0.0.1)"),
                                   QStringLiteral("ADDR"));
    parser.addOption(feeds);
    const host::CentreDeskOptionParser centre(parser);
    Options o;
    o.host = parser.process(app);
    QString error;
    if (!centre.read(parser.parser(), o.centre, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(error));
        std::exit(2);
    }
    sim::SimConfig config;
    config.seed = o.host.seed;
    o.centre.password = sim::viewerPasswordOf(config);
    if (parser.parser().isSet(feeds)) {
        // The add-in's receivers and senders take it up when they are made.
        if (QHostAddress(parser.parser().value(feeds)).isNull()) {
            std::fprintf(stderr, "%s: --interface takes a local IPv4 address\n", qPrintable(kProgram));
            std::exit(2);
        }
        qputenv("MONVISTA_MULTICAST_INTERFACE", parser.parser().value(feeds).toLatin1());
    }
    bool ok = false;
    o.breaksPerAgentHour = parser.parser().value(breaks).toDouble(&ok);
    if (!ok || o.breaksPerAgentHour < 0) {
        std::fprintf(stderr, "%s: --breaks-per-agent-hour takes a number of 0 or more\n",
                     qPrintable(kProgram));
        std::exit(2);
    }
    return o;
}

host::CtiDesktopOptions desktopOptions(const Options& o)
{
    host::CtiDesktopOptions d;
    d.centre.backend.config.agents = o.host.agents;
    d.centre.backend.config.seed = o.host.seed;
    d.centre.backend.dbUrl = o.host.db.isEmpty() ? sim::defaultDbUrl(platform::programDir()) : o.host.db;
    d.centre.ctiPort = sim::kDefaultCtiPort;
    d.centre.aux.requestsPerAgentHour = o.breaksPerAgentHour;
    d.addinLibrary = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("libmonvista_cti.so"));
    d.logFolder = platform::logDir();
    return d;
}

int fail(const char* what, const QString& reason)
{
    std::fprintf(stderr, "%s: %s: %s\n", qPrintable(kProgram), what, qPrintable(reason));
    return 1;
}

// The main window and, beside it, every other window of the add-in that is showing (the break
// request window comes up on its own), each to its own file.
host::SnapshotSource desktopSnapshot(QWidget* window)
{
    return [window](const QString& file) {
        QList<QPair<QWidget*, QString>> shots{{window, file}};
        const QFileInfo info(file);
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != window && w->isVisible() && !w->inherits("QMenu"))
                shots.append({w, info.dir().filePath(QStringLiteral("%1-%2.%3")
                                                         .arg(info.completeBaseName())
                                                         .arg(++n)
                                                         .arg(info.suffix()))});
        }
        return shots;
    };
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kProgram);
    const Options options = parseOptions(app);

    // The component registry of this installation lies in the program folder unless one is named.
    if (qEnvironmentVariableIsEmpty("MONVISTA_COMPONENT_REGISTRY"))
        platform::ComponentRegistry::setDefaultFolder(platform::programDir() + QStringLiteral("registry"));
    QDir().mkpath(platform::programDir());
    QDir().mkpath(platform::logDir());

    // A desktop of a shared centre takes the CTI server, its account and the database from it.
    std::shared_ptr<host::RemoteOrvBackend> remote;
    host::CtiDesktopOptions deskOptions = desktopOptions(options);
    if (options.centre.centre.port != 0) {
        QString error;
        remote = host::connectToCentre(options.centre, 10000, &error);
        if (!remote)
            return fail("centre", error);
        deskOptions.shared = remote->grant();
        const sim::DbUrl db = sim::parseDbUrl(deskOptions.shared->dbUrl);
        if (!db.isPostgres() && !QFileInfo::exists(db.database))
            return fail("centre", QStringLiteral("its database is the SQLite file %1 on its own machine; for "
                                                 "desktops elsewhere start it with --db postgresql://...")
                                      .arg(db.database));
    }

    int rc = 0;
    {
        host::CtiDesktop desktop(deskOptions);
        QString error;
        if (!desktop.start(&error))
            return fail("start", error);

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("CTI desktop"));
        window.resize(1000, 640);
        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        window.setCentralWidget(central);
        if (QWidget* form = desktop.form()) {
            window.setWindowTitle(form->windowTitle());
            form->setParent(central);
            layout->addWidget(form);
            form->show();
        }
        if (remote) {
            host::reportCentreState(*remote, &window, platform::logDir() + kProgram + QStringLiteral(".log"),
                                    [&desktop, &remote](bool up) {
                                        QString ignored; // the add-in reports a failed CTI sign-in itself
                                        if (up)
                                            desktop.updateGrant(remote->grant(), &ignored);
                                    });
        }
        window.show();
        host::scheduleSnapshotAndQuit(&window, options.host, kProgram, desktopSnapshot(&window));
        rc = app.exec();
        if (remote)
            remote->setStatusHook({});
        desktop.close();
    }
    return rc;
}
