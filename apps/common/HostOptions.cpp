/*
 * Defines the shared command-line options, checks their values, and carries out the timed picture
 * and the timed quit. Words go through parse(), which lets Qt split them and then has read()
 * convert and range-check the values into an options struct. readCommandLine() and process() both
 * build on answer(), which turns the outcome into printed text and an exit status, or into no
 * status when the program is to run. Options of a single host must be added before any of these is
 * called. The number helpers at the end keep the timer values within what an int of milliseconds
 * holds.
 */
#include "apps/common/HostOptions.h"

#include "apps/common/HostFolders.h"
#include "platform/core/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifndef MONVISTA_VERSION
#error "MONVISTA_VERSION is set by the build"
#endif

namespace host {

namespace {

// The toolkit's own options, which its application object takes out of the command line: read
// before that object exists, they must not be refused.
struct ToolkitOption
{
    const char* name;
    // True makes the parser take the following word as the value. With a wrong false, "offscreen"
    // in "-platform offscreen" would be left over as a positional argument.
    bool takesValue;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"display", true},         {"geometry", true},
    {"title", true},           {"name", true},
    {"style", true},           {"stylesheet", true},
    {"qmljsdebugger", true},   {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

// The timers take milliseconds in an int: about 24 days at most.
constexpr int kMaxSeconds = 2000000;

bool readSeconds(const QString& text, double& seconds)
{
    return readNumber(text, 0, kMaxSeconds, seconds);
}

// SQLite takes "file:" names as URIs only when asked to, and the programs do not ask: such a name
// would make a file literally called so.
bool isSqliteUri(const QString& url)
{
    QString name = url.trimmed();
    if (name.startsWith(QLatin1String("sqlite:")))
        name = name.mid(name.startsWith(QLatin1String("sqlite://")) ? 9 : 7);
    return name.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

QStringList words(int argc, char** argv)
{
    // The program name stays in as the first word, because QCommandLineParser::parse() skips that
    // one.
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

} // namespace

// Defaults are given to the options as text, so a value left out takes the same path through
// read() as one typed in. defaultAgents must therefore lie within 1 to 10000 itself, or a run
// without --agents would be refused.
HostOptionParser::HostOptionParser(QString programName, const QString& description, int defaultAgents,
                                   Windows windows)
    : m_programName(std::move(programName)), m_windows(windows == Windows::Shown),
      m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Show these options and exit")),
      m_version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                QStringLiteral("Show the version and exit")),
      m_programDir(QStringLiteral("program-dir"),
                   QStringLiteral("Program folder, created when missing (default: the program's folder; "
                                  "installed: $XDG_DATA_HOME/monvista)"),
                   QStringLiteral("DIR")),
      m_logDir(QStringLiteral("log-dir"),
               QStringLiteral("Log folder, created when missing (default: log/ in the program folder; "
                              "installed: $XDG_STATE_HOME/monvista)"),
               QStringLiteral("DIR")),
      m_agents(
          QStringLiteral("agents"),
          QStringLiteral("Agents of the simulated call centre, 1 to 10000 (default %1)").arg(defaultAgents),
          QStringLiteral("N"), QString::number(defaultAgents)),
      m_seed(QStringLiteral("seed"),
             QStringLiteral(
                 "Seed of the simulated call centre; the same seed gives the same centre (default 1)"),
             QStringLiteral("N"), QStringLiteral("1")),
      m_db(QStringLiteral("db"),
           QStringLiteral("Call-centre database: sqlite:FILE or postgresql://user@host:port/db (default: "
                          "monvista-sim.db in the program folder)"),
           QStringLiteral("URL")),
      m_snapshot(QStringLiteral("snapshot"),
                 QStringLiteral("Save a picture of the window (no display needed)"), QStringLiteral("FILE")),
      m_snapshotAfter(QStringLiteral("snapshot-after"),
                      QStringLiteral("Seconds before the picture (default 2)"), QStringLiteral("S"),
                      QStringLiteral("2")),
      m_quitAfter(QStringLiteral("quit-after"),
                  QStringLiteral("Quit after S seconds (default: run until closed)"), QStringLiteral("S"))
{
    m_parser.setApplicationDescription(description);
    // The toolkit's options are written with one dash ("-platform offscreen").
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOptions({m_help, m_version, m_programDir, m_logDir, m_agents, m_seed, m_db});
    // Both picture options exist as members in any case but are registered just for programs with
    // windows; elsewhere --snapshot is refused as unknown. read() tests the same flag, since
    // asking the parser for an unregistered option makes it warn.
    if (m_windows)
        m_parser.addOptions({m_snapshot, m_snapshotAfter});
    m_parser.addOption(m_quitAfter);
    addToolkitOptions();
}

void HostOptionParser::addToolkitOptions()
{
    for (const ToolkitOption& t : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(t.name), QStringLiteral("toolkit option"));
        // A value name is what tells QCommandLineParser that the option takes a value.
        if (t.takesValue)
            option.setValueName(QStringLiteral("VALUE"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
}

void HostOptionParser::setFolders(const HostOptions& options)
{
    // An empty folder means "not given" and leaves the current setting alone; prepareFolders()
    // fills in the installation's default later.
    if (!options.programDir.isEmpty())
        platform::setProgramDir(options.programDir);
    if (!options.logDir.isEmpty())
        platform::setLogDir(options.logDir);
}

// A relative folder is taken from the working folder, so every part of the program sees the same
// absolute one.
bool HostOptionParser::readFolder(const QCommandLineOption& option, QString& folder, QString* error) const
{
    if (!m_parser.isSet(option))
        return true;
    const QString value = m_parser.value(option);
    // "--log-dir=" counts as set but has no value. Resolved, it would silently become the working
    // folder, and left empty it would look like an option not given.
    if (value.isEmpty()) {
        *error = QStringLiteral("--%1 takes a folder").arg(option.names().constFirst());
        return false;
    }
    // In /home/u/work, "../run/./log" becomes "/home/u/run/log". An absolute path keeps its place
    // and is merely cleaned.
    folder = QDir::cleanPath(QDir::current().absoluteFilePath(value));
    return true;
}

// Stops at the first bad value, leaving the struct partly filled, which is why parse() hands in a
// scratch one.
bool HostOptionParser::read(HostOptions& o, QString* error) const
{
    o.snapshot = m_windows ? m_parser.value(m_snapshot) : QString();
    if (m_windows && !readSeconds(m_parser.value(m_snapshotAfter), o.snapshotAfter)) {
        *error = QStringLiteral("--snapshot-after takes 0 to %1 seconds").arg(kMaxSeconds);
        return false;
    }
    // This option has no default text, so its value is read just when it is set; an empty text
    // would be refused as a number. Left out, quitAfter stays at -1 and no quit is scheduled.
    // --snapshot-after has the default "2" and needs no such test.
    if (m_parser.isSet(m_quitAfter) && !readSeconds(m_parser.value(m_quitAfter), o.quitAfter)) {
        *error = QStringLiteral("--quit-after takes 0 to %1 seconds").arg(kMaxSeconds);
        return false;
    }
    bool ok = false;
    o.agents = m_parser.value(m_agents).toInt(&ok);
    if (!ok || o.agents < 1 || o.agents > 10000) {
        *error = QStringLiteral("--agents takes 1 to 10000");
        return false;
    }
    o.seed = m_parser.value(m_seed).toULongLong(&ok);
    if (!ok) {
        *error = QStringLiteral("--seed takes a whole number");
        return false;
    }
    o.db = m_parser.value(m_db);
    if (isSqliteUri(o.db)) {
        *error = QStringLiteral("--db takes a SQLite file name, not a URI (file:...): sqlite:FILE");
        return false;
    }
    return readFolder(m_programDir, o.programDir, error) && readFolder(m_logDir, o.logDir, error);
}

std::optional<int> HostOptionParser::readCommandLine(int argc, char** argv, HostOptions& options)
{
    return answer(words(argc, argv), options);
}

// Separates the three outcomes: status 2 for a refused command line, 0 for printed help or
// version, and no status when the program should go on.
std::optional<int> HostOptionParser::answer(const QStringList& arguments, HostOptions& options)
{
    QString error;
    if (!parse(arguments, options, &error)) {
        std::fprintf(stderr, "%s: %s\n\n%s", qPrintable(m_programName), qPrintable(error),
                     qPrintable(helpText()));
        return 2;
    }
    if (helpRequested() || versionRequested()) {
        // Help wins when both are asked for. versionText() has no line end of its own, so one is
        // added.
        const QString text = helpRequested() ? helpText() : versionText() + u'\n';
        std::fputs(qPrintable(text), stdout);
        return 0;
    }
    return std::nullopt;
}

HostOptions HostOptionParser::process(const QCoreApplication& app)
{
    HostOptions o;
    // std::exit() does not unwind the stack, so local objects of the callers, such as an
    // application object in main(), are not destroyed.
    if (const std::optional<int> status = answer(app.arguments(), o))
        std::exit(*status);
    QString error;
    // The folders come after the command line is accepted, so a refused one, or a mere --help,
    // creates nothing on disk. Status 1 tells this failure from the 2 of a bad command line.
    if (!prepareFolders(o, currentInstallation(), &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(m_programName), qPrintable(error));
        std::exit(1);
    }
    return o;
}

bool HostOptionParser::parse(const QStringList& arguments, HostOptions& options, QString* error)
{
    // Qt's parse() just reports errors, whereas its process() would print and end the program
    // itself.
    if (!m_parser.parse(arguments)) {
        *error = m_parser.errorText();
        return false;
    }
    // Returning before the values are read lets "--help --agents 0" still show the help. The
    // caller's options stay untouched in this case.
    if (helpRequested() || versionRequested())
        return true;
    // Values are collected in a scratch struct and copied after full success, so a refusal changes
    // neither the caller's options nor the folders.
    HostOptions parsed;
    if (!read(parsed, error))
        return false;
    options = parsed;
    setFolders(options);
    return true;
}

bool HostOptionParser::helpRequested() const
{
    return m_parser.isSet(m_help);
}

bool HostOptionParser::versionRequested() const
{
    return m_parser.isSet(m_version);
}

QString HostOptionParser::helpText() const
{
    // The toolkit names the program after the application object, which may not exist yet.
    const QString text = m_parser.helpText();
    // Whatever stands before " [options]" in Qt's usage line is replaced by "Usage: " and the
    // program name; the marker's leading space is kept as the gap. If the marker is not found, as
    // in a translated text, Qt's help is returned unchanged.
    const qsizetype rest = text.indexOf(QStringLiteral(" [options]"));
    return rest < 0 ? text : QStringLiteral("Usage: ") + m_programName + text.mid(rest);
}

QString HostOptionParser::versionText() const
{
    return m_programName + u' ' + QStringLiteral(MONVISTA_VERSION);
}

// The port is written even on failure: "abc" leaves 0 and "70000" leaves 70000. Callers must go by
// the result, since 0 is also a valid port.
bool readPort(const QString& text, int& port)
{
    bool ok = false;
    port = text.toInt(&ok);
    return ok && port >= 0 && port <= 65535;
}

bool readNumber(const QString& text, double min, double max, double& value)
{
    bool ok = false;
    const double read = text.trimmed().toDouble(&ok);
    // NaN compares false with both bounds and would slip through the range test, so finiteness is
    // checked separately. Both bounds are allowed values, and on refusal the caller's value is
    // left as it was.
    if (!ok || !std::isfinite(read) || read < min || read > max)
        return false;
    value = read;
    return true;
}

int msecs(double seconds)
{
    // Fractions of a millisecond are cut off: 1.5 gives 1500 and 0.0005 gives 0. The limit of
    // 2000000 seconds gives 2000000000, which still fits a 32-bit int; much larger input would
    // not.
    return int(seconds * 1000.0);
}

SnapshotSource windowSnapshot(QWidget* window)
{
    // The pointer is captured as it is, so the window must still exist when the source is called.
    return [window](const QString& file) { return QList<QPair<QWidget*, QString>>{{window, file}}; };
}

// Needs a running event loop to do anything. The two timers are independent: with a picture after
// 2 seconds and a quit after 1, the program ends before the picture is taken.
void scheduleSnapshotAndQuit(QObject* context, const HostOptions& options, const QString& programName,
                             SnapshotSource source)
{
    if (!options.snapshot.isEmpty()) {
        QTimer::singleShot(msecs(options.snapshotAfter), context,
                           [source = std::move(source), file = options.snapshot, programName] {
                               // The source is asked when the timer fires, not when it is set, so
                               // it can return windows opened in the meantime. A picture that
                               // fails to save is reported and the loop goes on to the next.
                               for (const auto& [window, name] : source(file)) {
                                   const bool saved = window->grab().save(name);
                                   std::fprintf(stderr, "%s: %s %s\n", qPrintable(programName),
                                                saved ? "saved" : "could not save", qPrintable(name));
                               }
                           });
    }
    // Zero is a real request here and quits as soon as the event loop handles the timer; a
    // negative value sets no timer.
    if (options.quitAfter >= 0)
        QTimer::singleShot(msecs(options.quitAfter), context, &QCoreApplication::quit);
}

} // namespace host
