// monvista-host: the agent-client host stand-in that loads the seat-map monitor plug-in.

#include "apps/common/CentreDesk.h"
#include "apps/common/DisplayCheck.h"
#include "apps/common/FirstPaintProbe.h"
#include "apps/common/HostFolders.h"
#include "apps/common/HostLanguage.h"
#include "apps/common/HostOptions.h"
#include "apps/monvista-host/HostMainWindow.h"
#include "apps/monvista-host/PluginLibrary.h"
#include "platform/core/ProgramDir.h"
#include "sim/db/SimDatabase.h"
#include "sim/servers/SimOrvBackend.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

// Everything the command line decides: the common host options, the three start parameters for the
// plug-in and the choice of centre.
struct Options
{
    host::HostOptions host;
    host::HostMainWindow::StartParams start;
    host::CentreDeskOptions centre;
};

const QString kProgram = QStringLiteral("monvista-host");

// Before the application object, so that --help works without a display.
std::optional<int> parseOptions(int argc, char** argv, Options& o)
{
    host::HostOptionParser parser(kProgram,
                                  QStringLiteral("Agent-client host with the seat-map monitor plug-in"), 300);
    const QCommandLineOption useType(
        QStringLiteral("use-type"),
        QStringLiteral(
            "Use type, the plug-in's first start parameter: 1 (default) monitors every agent of the "
            "centre in the full-window layout; 0 is the quality-check desktop: the agents the "
            "supervisor may evaluate, with the quality-check status line"),
        QStringLiteral("0|1"), QStringLiteral("1"));
    const QCommandLineOption caption(QStringLiteral("caption"),
                                     QStringLiteral("Caption of the monitor window (default 座席监控)"),
                                     QStringLiteral("TEXT"), QStringLiteral("座席监控"));
    const QCommandLineOption mdi(
        QStringLiteral("mdi"),
        QStringLiteral("0: the monitor in a window of its own; anything else (default "
                       "1): inside the host's window"),
        QStringLiteral("0|1"), QStringLiteral("1"));
    parser.addOption(useType);
    parser.addOption(caption);
    parser.addOption(mdi);
    const host::CentreDeskOptionParser centre(parser);
    if (const std::optional<int> status = parser.readCommandLine(argc, argv, o.host))
        return status;
    QString error;
    if (!centre.read(parser.parser(), o.centre, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(kProgram), qPrintable(error));
        return 2;
    }
    if (const QString type = parser.parser().value(useType); type != u'0' && type != u'1') {
        std::fprintf(stderr, "%s: --use-type takes 0 or 1\n", qPrintable(kProgram));
        return 2;
    }
    o.start = {parser.parser().value(useType), parser.parser().value(caption), parser.parser().value(mdi)};
    return std::nullopt;
}

// The simulated call centre in this process: its database and pictures are created on the first
// run. It outlives the frame, so the plug-in can still reach it while its windows close.
bool startEmbeddedCentre(const Options& options, std::shared_ptr<sim::SimOrvBackend>& backend)
{
    sim::SimBackendOptions simOptions;
    simOptions.config.agents = options.host.agents;
    simOptions.config.seed = options.host.seed;
    simOptions.dbUrl = options.host.db;
    simOptions.programDir = platform::programDir();
    backend = std::make_shared<sim::SimOrvBackend>(simOptions);
    // The constructor returns no result, so readiness is asked for separately and the reason is
    // taken from lastError(). On failure the caller's pointer still holds the backend, and main()
    // leaves.
    if (backend->isReady())
        return true;
    std::fprintf(stderr, "monvista-host: the simulated call centre could not start: %s\n",
                 qPrintable(backend->lastError()));
    return false;
}

// A desktop of the shared centre: signed in as its own supervisor, with the centre's pictures and
// floor plans copied into this program folder.
bool useSharedCentre(const Options& options, std::shared_ptr<host::RemoteOrvBackend>& backend)
{
    QString error;
    backend = host::connectToCentre(options.centre, 10000, &error);
    if (backend && backend->syncFiles(platform::programDir(), &error))
        return true;
    std::fprintf(stderr, "monvista-host: %s\n", qPrintable(error));
    return false;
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
    // The plug-in speaks only Chinese: so do the toolkit's buttons and dialogs.
    if (!host::useLanguage(app, host::Language::Chinese, &error))
        std::fprintf(stderr, "monvista-host: %s\n", qPrintable(error));
    const platform::Installation installation = host::currentInstallation();
    if (!host::prepareFolders(options.host, installation, &error)) {
        std::fprintf(stderr, "monvista-host: %s\n", qPrintable(error));
        return 1;
    }

    // A run that quits or takes a picture by itself would wait for ever on the sign-in dialog.
    options.centre.mayAsk = options.host.quitAfter < 0 && options.host.snapshot.isEmpty();
    std::shared_ptr<sim::SimOrvBackend> embedded;
    std::shared_ptr<host::RemoteOrvBackend> remote;
    if (options.centre.centre.port != 0) {
        if (!useSharedCentre(options, remote))
            return 1;
        host::setOrvBackend(remote);
    } else {
        if (!startEmbeddedCentre(options, embedded))
            return 1;
        host::setOrvBackend(embedded);
    }

    int rc = 0;
    {
        host::PluginLibrary plugin(host::pluginPath(installation, QStringLiteral("libmonvista.so")));
        host::HostMainWindow window(plugin, options.start);
        // The plug-in may register from any thread; the menu is rebuilt on ours.
        auto added = [&window](platform::WindowHandle h) {
            QMetaObject::invokeMethod(&window, [&window, h] { window.addWindow(h); });
        };
        auto removed = [&window](platform::WindowHandle h) {
            QMetaObject::invokeMethod(&window, [&window, h] { window.removeWindow(h); });
        };
        if (embedded)
            embedded->setWindowHooks(added, removed);
        if (remote) {
            remote->setWindowHooks(added, removed);
            host::reportCentreState(*remote, &window,
                                    platform::logDir() + QStringLiteral("monvista-host.log"));
        }

        // The first office map painted with its floor plan: the seats a supervisor came for.
        host::installFirstPaintProbe(&window, [](QWidget* w) {
            return w->objectName() == QLatin1String("MapHost") && !w->size().isEmpty() &&
                   !w->property("MapLoading").toBool();
        });
        window.show();
        QTimer::singleShot(0, &window, [&window] { window.openMonitor(); });
        host::scheduleSnapshotAndQuit(&window, options.host, kProgram, host::windowSnapshot(&window));
        rc = app.exec();
        if (embedded)
            embedded->setWindowHooks({}, {});
        if (remote) {
            remote->setWindowHooks({}, {});
            remote->setStatusHook({});
        }
    }
    host::setOrvBackend(nullptr);
    return rc;
}
