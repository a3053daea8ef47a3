// monvista-host: the agent-client host stand-in that loads the seat-map monitor plug-in.

#include "host/apps/monvista-host/BuiltinOrvBackend.h"
#include "host/apps/monvista-host/HostMainWindow.h"
#include "host/apps/monvista-host/PluginLibrary.h"
#include "platform/core/ProgramDir.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMetaObject>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

namespace {

struct Options
{
    QString snapshot;
    double snapshotAfter = 2;
    double quitAfter = -1;
    int agents = 200;
    quint32 seed = 1;
    host::HostMainWindow::StartParams start;
};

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
                                    QStringLiteral("200"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed"), QStringLiteral("N"),
                                  QStringLiteral("1"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Call-centre database"),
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
    parser.process(app);

    if (parser.isSet(programDir))
        platform::setProgramDir(parser.value(programDir));
    if (parser.isSet(logDir))
        platform::setLogDir(parser.value(logDir));
    Options o;
    o.snapshot = parser.value(snapshot);
    o.snapshotAfter = parser.value(snapshotAfter).toDouble();
    o.quitAfter = parser.isSet(quitAfter) ? parser.value(quitAfter).toDouble() : -1;
    o.agents = parser.value(agents).toInt();
    o.seed = parser.value(seed).toUInt();
    o.start = {parser.value(useType), parser.value(caption), parser.value(mdi)};
    if (parser.isSet(db))
        std::fprintf(
            stderr,
            "monvista-host: --db is used by the simulated call centre; the built-in backend has none\n");
    return o;
}

int msecs(double seconds)
{
    return int(seconds * 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("monvista-host"));
    const Options options = parseOptions(app);

    host::PluginLibrary plugin(
        QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("libmonvista.so")));
    host::HostMainWindow window(plugin, options.start);

    host::BuiltinOrvBackend::FrameHooks hooks;
    // The plug-in may register from any thread; the menu is rebuilt on ours.
    hooks.windowAdded = [&window](platform::WindowHandle h) {
        QMetaObject::invokeMethod(&window, [&window, h] { window.addWindow(h); });
    };
    hooks.windowRemoved = [&window](platform::WindowHandle h) {
        QMetaObject::invokeMethod(&window, [&window, h] { window.removeWindow(h); });
    };
    host::setOrvBackend(std::make_shared<host::BuiltinOrvBackend>(options.agents, options.seed, hooks));

    window.show();
    QTimer::singleShot(0, &window, [&window] { window.openMonitor(); });
    if (!options.snapshot.isEmpty()) {
        QTimer::singleShot(msecs(options.snapshotAfter), &window, [&window, file = options.snapshot] {
            const bool saved = window.grab().save(file);
            std::fprintf(stderr, "monvista-host: %s %s\n", saved ? "saved" : "could not save",
                         qPrintable(file));
        });
    }
    if (options.quitAfter >= 0)
        QTimer::singleShot(msecs(options.quitAfter), &app, &QApplication::quit);
    const int rc = app.exec();
    host::setOrvBackend(nullptr);
    return rc;
}
