// monvista-host: the agent-client host stand-in that loads the seat-map monitor plug-in.

#include "host/apps/monvista-host/HostMainWindow.h"
#include "host/apps/monvista-host/PluginLibrary.h"
#include "platform/core/ProgramDir.h"
#include "sim/SimOrvBackend.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMetaObject>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// parseOptions() overwrites these values with the parser's own defaults. A negative quitAfter
// means no timed quit, and an empty snapshot means no picture.
struct Options
{
    QString snapshot;
    double snapshotAfter = 2;
    double quitAfter = -1;
    int agents = 300;
    quint64 seed = 1;
    QString db;
    host::HostMainWindow::StartParams start;
};

// Needs the QApplication to exist, and applies the folder options as a side effect, so call it
// before anything asks for the program or log folder. A bad --agents or --seed ends the process
// with status 2.
Options parseOptions(QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Agent-client host with the seat-map monitor plug-in"));
    parser.addHelpOption();
    const QCommandLineOption programDir(QStringLiteral("program-dir"), QStringLiteral("Program folder"),
                                        QStringLiteral("DIR"));
    const QCommandLineOption logDir(QStringLiteral("log-dir"), QStringLiteral("Log folder"),
                                    QStringLiteral("DIR"));
    const QCommandLineOption agents(QStringLiteral("agents"), QStringLiteral("Agents"), QStringLiteral("N"),
                                    QStringLiteral("300"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed"), QStringLiteral("N"),
                                  QStringLiteral("1"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Call-centre database: sqlite:FILE or "
                                               "postgresql://user@host:port/db (default: monvista-sim.db "
                                               "in the program folder)"),
                                QStringLiteral("URL"));
    const QCommandLineOption snapshot(QStringLiteral("snapshot"),
                                      QStringLiteral("Save a picture of the window"), QStringLiteral("FILE"));
    const QCommandLineOption snapshotAfter(QStringLiteral("snapshot-after"),
                                           QStringLiteral("Seconds before it"), QStringLiteral("S"),
                                           QStringLiteral("2"));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"), QStringLiteral("Quit after S seconds"),
                                       QStringLiteral("S"));
    const QCommandLineOption useType(QStringLiteral("use-type"), QStringLiteral("Start parameter 0"),
                                     QStringLiteral("TEXT"), QStringLiteral("1"));
    const QCommandLineOption caption(QStringLiteral("caption"), QStringLiteral("Start parameter 1"),
                                     QStringLiteral("TEXT"), QStringLiteral("座席监控"));
    const QCommandLineOption mdi(QStringLiteral("mdi"),
                                 QStringLiteral("Start parameter 2 (\"0\" = normal window)"),
                                 QStringLiteral("TEXT"), QStringLiteral("1"));
    parser.addOptions(
        {programDir, logDir, agents, seed, db, snapshot, snapshotAfter, quitAfter, useType, caption, mdi});
    // Prints a message and exits by itself on --help or an unknown option, so the code below sees
    // only arguments the parser accepted.
    parser.process(app);

    // The two folders have no default text here, so they are passed on only when given; otherwise
    // the platform's own choice stands.
    if (parser.isSet(programDir))
        platform::setProgramDir(parser.value(programDir));
    if (parser.isSet(logDir))
        platform::setLogDir(parser.value(logDir));
    Options o;
    o.snapshot = parser.value(snapshot);
    o.snapshotAfter = parser.value(snapshotAfter).toDouble();
    // With no default text, an absent option must map to -1 by hand: an empty text would convert
    // to 0, and 0 means quit as soon as the event loop runs.
    o.quitAfter = parser.isSet(quitAfter) ? parser.value(quitAfter).toDouble() : -1;
    bool ok = false;
    o.agents = parser.value(agents).toInt(&ok);
    // ok is false for texts such as "12x" or "1.5" and for numbers too large for an int; the range
    // check then refuses 0, negatives and 10001.
    if (!ok || o.agents < 1 || o.agents > 10000) {
        std::fprintf(stderr, "monvista-host: --agents takes 1 to 10000\n");
        std::exit(2);
    }
    o.seed = parser.value(seed).toULongLong(&ok);
    if (!ok) {
        std::fprintf(stderr, "monvista-host: --seed takes a whole number\n");
        std::exit(2);
    }
    o.db = parser.value(db);
    // Filled by position: start parameters 0, 1 and 2, passed on as plain texts.
    o.start = {parser.value(useType), parser.value(caption), parser.value(mdi)};
    return o;
}

// Timer intervals are whole milliseconds: 2.5 gives 2500, and a fraction of a millisecond is cut
// off, so 0.0019 gives 1.
int msecs(double seconds)
{
    return int(seconds * 1000.0);
}

} // namespace

// Returns the event loop's exit code, or 1 when the backend cannot start. Lifetimes are nested on
// purpose: the backend is set up first, and the inner block destroys the window and plug-in before
// the backend is withdrawn.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("monvista-host"));
    const Options options = parseOptions(app);

    // The simulated call centre: its database and pictures are created on the first run. It outlives
    // the frame, so the plug-in can still reach it while its windows close.
    sim::SimBackendOptions simOptions;
    simOptions.config.agents = options.agents;
    simOptions.config.seed = options.seed;
    simOptions.dbUrl = options.db;
    // Read after parseOptions(), so a --program-dir override is already in effect.
    simOptions.programDir = platform::programDir();
    auto backend = std::make_shared<sim::SimOrvBackend>(simOptions);
    if (!backend->isReady()) {
        std::fprintf(stderr, "monvista-host: the simulated call centre could not start: %s\n",
                     qPrintable(backend->lastError()));
        return 1;
    }
    // Set before the plug-in and window are created, so the backend is in place by the time the
    // monitor opens.
    host::setOrvBackend(backend);

    // Declared outside the block so the exit code survives the window and plug-in.
    int rc = 0;
    {
        // Declared before the window, so it is destroyed after it; the window is built on this
        // object. The library is looked up beside the executable, not in the current folder.
        host::PluginLibrary plugin(
            QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("libmonvista.so")));
        host::HostMainWindow window(plugin, options.start);
        // The plug-in may register from any thread; the menu is rebuilt on ours.
        backend->setWindowHooks(
            [&window](platform::WindowHandle h) {
                // Runs at once when called on the window's thread and is queued to that thread
                // otherwise. The handle is captured by value because a queued call runs after the
                // hook has returned.
                QMetaObject::invokeMethod(&window, [&window, h] { window.addWindow(h); });
            },
            [&window](platform::WindowHandle h) {
                QMetaObject::invokeMethod(&window, [&window, h] { window.removeWindow(h); });
            });

        window.show();
        // A zero timer fires only once exec() is running, so the monitor opens from the event
        // loop, after the host window has been shown.
        QTimer::singleShot(0, &window, [&window] { window.openMonitor(); });
        if (!options.snapshot.isEmpty()) {
            // The timer is tied to the window and holds its own copy of the file name. A failed
            // save is reported on stderr but leaves the exit code alone.
            QTimer::singleShot(msecs(options.snapshotAfter), &window, [&window, file = options.snapshot] {
                const bool saved = window.grab().save(file);
                std::fprintf(stderr, "monvista-host: %s %s\n", saved ? "saved" : "could not save",
                             qPrintable(file));
            });
        }
        if (options.quitAfter >= 0)
            QTimer::singleShot(msecs(options.quitAfter), &app, &QApplication::quit);
        rc = app.exec();
        // The hooks hold a reference to the window, so they are cleared while it still exists; the
        // closing brace destroys it.
        backend->setWindowHooks({}, {});
    }
    // By now the window and plug-in are gone. The local shared pointer still keeps the backend
    // alive until main returns.
    host::setOrvBackend(nullptr);
    return rc;
}
