// monvista-cti-host: the CTI desktop host stand-in that loads the CTI monitor add-in
// ("Monvista.cInClass") over the simulated call centre's database.

#include "host/apps/monvista-cti-host/CESoftPhone.h"
#include "host/apps/monvista-cti-host/CtiAddin.h"
#include "host/ctihost/CtiHostInterface.h"
#include "platform/component/ComponentRegistry.h"
#include "platform/component/RunningObjectTable.h"
#include "platform/core/ProgramDir.h"
#include "sim/SimDatabase.h"
#include "sim/SimTopology.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// The defaults here match those of the command line; parseOptions fills in every field.
struct Options
{
    QString snapshot;
    double snapshotAfter = 2;
    // A negative value means no timed exit; 0 is a real value and quits as soon as the event loop
    // runs.
    double quitAfter = -1;
    sim::SimConfig sim;
    QString db;
};

Options parseOptions(QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("CTI desktop host with the CTI monitor add-in"));
    parser.addHelpOption();
    const QCommandLineOption programDir(QStringLiteral("program-dir"), QStringLiteral("Program folder"),
                                        QStringLiteral("DIR"));
    const QCommandLineOption logDir(QStringLiteral("log-dir"), QStringLiteral("Log folder"),
                                    QStringLiteral("DIR"));
    const QCommandLineOption agents(QStringLiteral("agents"), QStringLiteral("Agents"), QStringLiteral("N"),
                                    QStringLiteral("200"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed"), QStringLiteral("N"),
                                  QStringLiteral("1"));
    const QCommandLineOption db(
        QStringLiteral("db"), QStringLiteral("Call-centre database (default: sqlite in the program folder)"),
        QStringLiteral("URL"));
    const QCommandLineOption snapshot(QStringLiteral("snapshot"),
                                      QStringLiteral("Save a picture of the window"), QStringLiteral("FILE"));
    const QCommandLineOption snapshotAfter(QStringLiteral("snapshot-after"),
                                           QStringLiteral("Seconds before it"), QStringLiteral("S"),
                                           QStringLiteral("2"));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"), QStringLiteral("Quit after S seconds"),
                                       QStringLiteral("S"));
    parser.addOptions({programDir, logDir, agents, seed, db, snapshot, snapshotAfter, quitAfter});
    // process() ends the program itself on --help or an unknown option, so the code below sees
    // only accepted arguments.
    parser.process(app);

    // Must come before the default database URL is worked out below, which is built from the
    // program folder.
    if (parser.isSet(programDir))
        platform::setProgramDir(parser.value(programDir));
    if (parser.isSet(logDir))
        platform::setLogDir(parser.value(logDir));
    Options o;
    o.snapshot = parser.value(snapshot);
    o.snapshotAfter = parser.value(snapshotAfter).toDouble();
    o.quitAfter = parser.isSet(quitAfter) ? parser.value(quitAfter).toDouble() : -1;
    // Text that is not a number converts to 0, and the bounds lift that to 1; 20000 is cut to
    // 10000.
    o.sim.agents = qBound(1, parser.value(agents).toInt(), 10000);
    o.sim.seed = parser.value(seed).toULongLong();
    o.db = parser.isSet(db) ? parser.value(db) : sim::defaultDbUrl(platform::programDir());
    return o;
}

// Creates and seeds the call-centre database unless it already holds this call centre.
bool prepareDatabase(const Options& o, QString* error)
{
    // Runs on a connection of its own that is gone again on return. A failure leaves its reason in
    // error for main to print.
    const sim::DbUrl url = sim::parseDbUrl(o.db);
    if (!url.isValid()) {
        *error = QStringLiteral("not a database URL");
        return false;
    }
    // A name of its own keeps this short-lived connection from replacing the default one.
    const QString name = QStringLiteral("monvista-cti-host-seed");
    bool ok = sim::openDatabase(url, name, error);
    if (ok) {
        // The handle lives only in this block. Qt requires that no QSqlDatabase copy is left when
        // removeDatabase is called, or it warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(name);
        // The && stops at the first failure: without a schema nothing is seeded, and error keeps
        // the schema's message.
        ok = sim::createSchema(db, error) && sim::seedDatabase(db, sim::buildTopology(o.sim), o.sim, error);
        db.close();
    }
    // Reached after a failed open too, so the name is given back in either case.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

int msecs(double seconds)
{
    // The cast drops fractions of a millisecond: 2.5 gives 2500 and 0.0019 gives 1.
    return int(seconds * 1000.0);
}

// Returns the exit code, so main can report and leave in one statement.
int fail(const char* what, const QString& reason)
{
    std::fprintf(stderr, "monvista-cti-host: %s: %s\n", what, qPrintable(reason));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("monvista-cti-host"));
    // Parsing needs the application object and sets the program and log folders, so it goes before
    // everything that uses them.
    const Options options = parseOptions(app);

    QString error;
    // The database has to exist and be filled before the host interface starts on the same URL.
    if (!prepareDatabase(options, &error))
        return fail("database", error);
    // The component registry of this installation lies in the program folder unless one is named.
    if (qEnvironmentVariableIsEmpty("MONVISTA_COMPONENT_REGISTRY"))
        platform::ComponentRegistry::setDefaultFolder(platform::programDir() + QStringLiteral("registry"));
    host::registerCtiHostClasses();
    QDir().mkpath(platform::logDir());

    host::CtiHostSettings settings;
    // The supervisor's work number comes from the same settings that built the topology, and it
    // serves as both user name and key.
    settings.userName = QString::number(options.sim.supervisorWorkNo);
    settings.userKey = settings.userName;
    settings.logFolder = platform::logDir();
    settings.databaseUrl = options.db;
    host::CtiHostInterface hostInterface(settings);
    if (!hostInterface.start(&error))
        return fail("database", error);
    // The add-in hands its start name back when its window goes; the host lets go of it later.
    QObject::connect(
        hostInterface.HostLoader(), &host::CtiLoader::releaseRequested, &app,
        [&hostInterface](const QString& name) {
            hostInterface.HostLogger()->WriteLine(QStringLiteral("Released: ") + name);
        },
        Qt::QueuedConnection);

    host::CESoftPhone softPhone;
    QObject::connect(&softPhone, &host::CESoftPhone::requested, &app,
                     [&hostInterface](const QString& operation, const QStringList& arguments) {
                         // The soft phone's requests are only logged: operation op with arguments
                         // a and b gives "SoftPhone op a,b".
                         hostInterface.HostLogger()->WriteLine(QStringLiteral("SoftPhone ") + operation +
                                                               QLatin1Char(' ') + arguments.join(u','));
                     });
    // Registered before the add-in is created, so the add-in can find the soft phone by its
    // program id from the start. The cookie is kept to revoke the entry at the end.
    const int softPhoneCookie =
        platform::registerRunningObject(QString::fromLatin1(host::CESoftPhone::kProgId), &softPhone);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("CTI desktop"));
    window.resize(1000, 640);
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    window.setCentralWidget(central);

    // The library is looked up beside the executable, not in the working folder. The add-in object
    // is declared after the host interface and the window, so it is destroyed before them.
    host::CtiAddin addin(
        QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("libmonvista_cti.so")),
        QStringLiteral("Monvista.cInClass"), QStringLiteral("Monvista"));
    // create has to succeed before start, which hands the host interface to the add-in.
    if (!addin.create(&error))
        return fail("add-in", error);
    if (!addin.start(hostInterface, &error))
        return fail("add-in", error);
    // The add-in may have no window; the host's then stays empty under its own title.
    if (QWidget* form = addin.window()) {
        window.setWindowTitle(form->windowTitle());
        // Changing the parent hides a widget, which is why show() is called again after it has
        // joined the layout.
        form->setParent(central);
        layout->addWidget(form);
        form->show();
    }
    window.show();

    if (!options.snapshot.isEmpty()) {
        // The file name is copied because the callback runs later. With the window as context
        // object, the timer is dropped if the window goes first.
        QTimer::singleShot(msecs(options.snapshotAfter), &window, [&window, file = options.snapshot] {
            const bool saved = window.grab().save(file);
            std::fprintf(stderr, "monvista-cti-host: %s %s\n", saved ? "saved" : "could not save",
                         qPrintable(file));
        });
    }
    if (options.quitAfter >= 0)
        QTimer::singleShot(msecs(options.quitAfter), &app, &QApplication::quit);
    const int rc = app.exec();
    // The add-in is closed while the host interface, the soft phone and the window still exist.
    addin.close();
    // The table holds the address of a local object, so the entry is removed before softPhone is
    // destroyed on return.
    platform::revokeRunningObject(softPhoneCookie);
    return rc;
}
