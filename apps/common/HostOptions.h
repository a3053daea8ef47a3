#pragma once

// The options every host program takes, so that a run can be scripted and looked at: the
// program and log folders, the simulated call centre's size, seed and database, a picture of
// the window after a while and quitting after a while.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCoreApplication;
class QWidget;

namespace host {

struct HostOptions
{
    QString snapshot;         // empty: no picture
    double snapshotAfter = 2; // seconds
    double quitAfter = -1;    // seconds; below 0: run until closed
    int agents = 300;
    quint64 seed = 1;
    QString db; // empty: the simulated centre's default database
    // Absolute, as given on the command line (relative ones resolved against the working
    // folder); empty: the installation's default.
    QString programDir;
    QString logDir;
};

class HostOptionParser final
{
public:
    // Whether the program shows windows: one that shows none takes no --snapshot options.
    enum class Windows
    {
        Shown,
        None
    };

    // The program name starts every complaint; defaultAgents is shown in the help and used when unset.
    HostOptionParser(QString programName, const QString& description, int defaultAgents,
                     Windows windows = Windows::Shown);

    // Options of this host only; read them with parser() once the command line is read.
    void addOption(const QCommandLineOption& option) { m_parser.addOption(option); }
    QCommandLineParser& parser() { return m_parser; }

    // Reads the command line before any application object exists, so that no display is needed:
    // --help and --version print to stdout and give status 0; a refused command line prints the
    // complaint and the options to stderr and gives status 2. Without a status the program runs.
    std::optional<int> readCommandLine(int argc, char** argv, HostOptions& options);
    // For a program that makes its application object first: as readCommandLine on the
    // application's arguments, ending the program where that gives a status, then prepareFolders
    // (a failure ends the program with status 1).
    HostOptions process(const QCoreApplication& app);
    // The same for a command line of words (the program name first), without printing or ending
    // anything: sets the folders given; false with the complaint, and no folder set. --help and
    // --version are accepted (helpRequested(), versionRequested()) without reading the others.
    bool parse(const QStringList& arguments, HostOptions& options, QString* error);
    bool helpRequested() const;
    bool versionRequested() const;

    // The options and their descriptions, with the program name in the usage line.
    QString helpText() const;
    // "<program> <version>", the version of the build.
    QString versionText() const;

private:
    // What readCommandLine does, for words.
    std::optional<int> answer(const QStringList& arguments, HostOptions& options);
    bool read(HostOptions& options, QString* error) const;
    bool readFolder(const QCommandLineOption& option, QString& folder, QString* error) const;
    void addToolkitOptions();
    static void setFolders(const HostOptions& options);

    QString m_programName;
    bool m_windows = true;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_programDir;
    QCommandLineOption m_logDir;
    QCommandLineOption m_agents;
    QCommandLineOption m_seed;
    QCommandLineOption m_db;
    QCommandLineOption m_snapshot;
    QCommandLineOption m_snapshotAfter;
    QCommandLineOption m_quitAfter;
};

// What a picture is taken of: the windows and the file each goes to.
using SnapshotSource = std::function<QList<QPair<QWidget*, QString>>(const QString& file)>;

// Saves the picture(s) after options.snapshotAfter and quits after options.quitAfter, as the
// options ask; each save is reported on stderr with the program name. The timers belong to context.
void scheduleSnapshotAndQuit(QObject* context, const HostOptions& options, const QString& programName,
                             SnapshotSource source);
// The usual source: the one window, to the file named.
SnapshotSource windowSnapshot(QWidget* window);

// A decimal number from min to max; "nan", "inf" and anything out of range are refused.
bool readNumber(const QString& text, double min, double max, double& value);
// A TCP port of 0 to 65535 (0: any free one).
bool readPort(const QString& text, int& port);

int msecs(double seconds);

} // namespace host
