// monvista-cti-host: the CTI desktop host stand-in that loads the CTI monitor add-in
// ("Monvista.cInClass") over the simulated call centre: its database, CTI server, agent
// notifications, break requests and queue figures.

#include "apps/common/CentreDesk.h"
#include "apps/common/DisplayCheck.h"
#include "apps/common/FirstPaintProbe.h"
#include "apps/common/HostFolders.h"
#include "apps/common/HostLanguage.h"
#include "apps/common/HostOptions.h"
#include "apps/monvista-cti-host/CtiDesktop.h"
#include "apps/monvista-cti-host/CtiDesktopWindow.h"
#include "platform/component/ComponentRegistry.h"
#include "platform/core/ProgramDir.h"
#include "platform/core/Unattended.h"
#include "sim/db/SimDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QTableWidget>

#include <cstdio>
#include <optional>

namespace {

const QString kProgram = QStringLiteral("monvista-cti-host");

struct Options
{
    host::HostOptions host;
    double breaksPerAgentHour = 6;
    int ctiPort = 0;
    int queuePort = 0;
    host::CentreDeskOptions centre;
};

// Returns the exit status for a bad command line, 2, so that callers can report and leave in one
// statement; fail() gives 1 for errors after parsing.
int refuse(const char* complaint)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), complaint);
    return 2;
}

// Before the application object, so that --help works without a display.
std::optional<int> parseOptions(int argc, char** argv, Options& o)
{
    host::HostOptionParser parser(kProgram, QStringLiteral("CTI desktop host with the CTI monitor add-in"),
                                  200);
    const QCommandLineOption breaks(QStringLiteral("breaks-per-agent-hour"),
                                    QStringLiteral("Break requests each simulated agent sends an hour"),
                                    QStringLiteral("N"), QStringLiteral("6"));
    const QCommandLineOption ctiPort(QStringLiteral("cti-port"),
                                     QStringLiteral("Port of the CTI server on 127.0.0.1 (default 0: a free "
                                                    "port, printed at start)"),
                                     QStringLiteral("PORT"), QStringLiteral("0"));
    const QCommandLineOption queuePort(
        QStringLiteral("queue-port"),
        QStringLiteral("Port of the queue data feed on 127.0.0.1 (default 0: a "
                       "free port, printed at start)"),
        QStringLiteral("PORT"), QStringLiteral("0"));
    parser.addOption(breaks);
    parser.addOption(ctiPort);
    parser.addOption(queuePort);
    const QCommandLineOption feeds(QStringLiteral("interface"),
                                   QStringLiteral("Local address to hear the centre's multicast feeds on "
                                                  "(default 127.0.0.1)"),
                                   QStringLiteral("ADDR"));
    parser.addOption(feeds);
    const host::CentreDeskOptionParser centre(parser);
    if (const std::optional<int> status = parser.readCommandLine(argc, argv, o.host))
        return status;
    if (!host::readNumber(parser.parser().value(breaks), 0, 3600, o.breaksPerAgentHour))
        return refuse("--breaks-per-agent-hour takes a number from 0 to 3600");
    if (!host::readPort(parser.parser().value(ctiPort), o.ctiPort))
        return refuse("--cti-port takes 0 to 65535");
    if (!host::readPort(parser.parser().value(queuePort), o.queuePort))
        return refuse("--queue-port takes 0 to 65535");
    QString error;
    if (!centre.read(parser.parser(), o.centre, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(error));
        return 2;
    }
    if (parser.parser().isSet(feeds)) {
        // The add-in's receivers and senders take it up when they are made.
        if (QHostAddress(parser.parser().value(feeds)).isNull())
            return refuse("--interface takes a local IPv4 address");
        qputenv("MONVISTA_MULTICAST_INTERFACE", parser.parser().value(feeds).toLatin1());
    }
    return std::nullopt;
}

host::CtiDesktopOptions desktopOptions(const Options& o, const platform::Installation& installation)
{
    host::CtiDesktopOptions d;
    d.centre.backend.config.agents = o.host.agents;
    d.centre.backend.config.seed = o.host.seed;
    d.centre.backend.dbUrl = o.host.db.isEmpty() ? sim::defaultDbUrl(platform::programDir()) : o.host.db;
    d.centre.ctiPort = o.ctiPort;
    d.centre.queuePort = o.queuePort;
    d.centre.aux.requestsPerAgentHour = o.breaksPerAgentHour;
    d.addinLibrary = host::pluginPath(installation, QStringLiteral("libmonvista_cti.so"));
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
    // The windows are listed when the snapshot is taken, not when this source is made, so ones
    // that opened later are included. For "shot.png" the main window keeps that name and the
    // others become "shot-1.png", "shot-2.png" and so on.
    return [window](const QString& file) {
        QList<QPair<QWidget*, QString>> shots{{window, file}};
        const QFileInfo info(file);
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The main window is already first in the list. Open menus are top-level widgets too
            // and are left out; n grows only for windows that are taken, so the numbers have no
            // gaps.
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
    Options options;
    if (const std::optional<int> status = parseOptions(argc, argv, options))
        return *status;
    if (const std::optional<int> status = host::checkDisplay(kProgram, options.host, argc, argv))
        return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(kProgram);
    QString error;
    // The add-in follows the system's language; the toolkit's buttons and dialogs follow it.
    if (!host::useLanguage(app, host::languageOf(QLocale::system()), &error))
        std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(error));
    const platform::Installation installation = host::currentInstallation();
    if (!host::prepareFolders(options.host, installation, &error))
        return fail("folders", error);

    // The component registry of this installation lies in the program folder unless one is named.
    if (qEnvironmentVariableIsEmpty("MONVISTA_COMPONENT_REGISTRY"))
        platform::ComponentRegistry::setDefaultFolder(platform::programDir() + QStringLiteral("registry"));

    // A run that quits or takes a picture by itself would wait for ever on the sign-in dialog.
    options.centre.mayAsk = options.host.quitAfter < 0 && options.host.snapshot.isEmpty();
    // A desktop of a shared centre takes the CTI server and a CTI token from it, and reaches the
    // add-in's tables through it: the centre hands out no database account.
    std::shared_ptr<host::RemoteOrvBackend> remote;
    host::CtiDesktopOptions deskOptions = desktopOptions(options, installation);
    if (options.centre.centre.port != 0) {
        // A database named here would be one the desktop opens itself, with an account it must not have.
        if (!options.host.db.isEmpty())
            return fail("centre", QStringLiteral("--db is not taken with --centre: a desktop of a shared "
                                                 "centre reads the add-in's tables through the centre"));
        remote = host::connectToCentre(options.centre, 10000, &error);
        if (!remote)
            return fail("centre", error);
        deskOptions.remote = remote;
        deskOptions.shared = remote->grant();
    }

    // Notices before the window exists are shown when it comes (CtiDesktopWindow's constructor).
    QPointer<host::CtiDesktopWindow> shown;
    deskOptions.onNotice = [&shown](const QString& text) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(text));
        if (shown)
            shown->tell(text);
    };
    int rc = 0;
    {
        host::CtiDesktop desktop(deskOptions);
        // Nobody to click a box away: without a display, or in a scripted run, the add-in's boxes
        // go to the log and the status line instead of holding the start up.
        if (platform::hasNoDisplay() || options.host.quitAfter >= 0) {
            platform::setUnattendedSink(
                [&desktop](const QString& text) { desktop.notice(QStringLiteral("[message box] ") + text); });
        }
        if (!desktop.start(&error)) {
            platform::setUnattendedSink({});
            return fail("start", error);
        }
        if (!remote) {
            // Where the desktop's own servers listen, for anything else that wants to reach them.
            const QString at = deskOptions.centre.interfaceAddress.toString();
            std::printf("CTI server on %s:%u\nqueue feed on %s:%u\n", qPrintable(at),
                        unsigned(desktop.centre().ctiPort()), qPrintable(at),
                        unsigned(desktop.centre().queuePort()));
            std::fflush(stdout);
        }
        host::CtiDesktopWindow window(desktop);
        shown = &window;
        // Closing the window ends the program, whatever other window of the add-in is showing.
        QObject::connect(&window, &host::CtiDesktopWindow::closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        // The agent grid's rows, painted, are the first thing a supervisor sees.
        host::installFirstPaintProbe(&window, [](QWidget* w) {
            const auto* grid = qobject_cast<QTableWidget*>(w->parentWidget());
            return grid && grid->objectName() == QLatin1String("AgentGrid") && grid->rowCount() > 0;
        });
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
        shown = nullptr;
        platform::setUnattendedSink({});
    }
    return rc;
}
