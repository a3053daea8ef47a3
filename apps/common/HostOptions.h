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
};

class HostOptionParser final
{
public:
    // The program name starts every complaint; defaultAgents is shown in the help and used when unset.
    HostOptionParser(QString programName, const QString& description, int defaultAgents);

    // Options of this host only; read them with parser() after process().
    void addOption(const QCommandLineOption& option) { m_parser.addOption(option); }
    QCommandLineParser& parser() { return m_parser; }

    // Parses the command line (help and unknown options end the program as Qt does), sets the
    // program and log folders, and returns the options. An agent count outside 1 to 10000 or a
    // seed that is not a whole number ends the program with status 2.
    HostOptions process(const QCoreApplication& app);
    // The same for a command line of words (the program name first), without ending anything:
    // false with the complaint, and no folder set.
    bool parse(const QStringList& arguments, HostOptions& options, QString* error);

private:
    bool read(HostOptions& options, QString* error) const;
    void setFolders() const;

    QString m_programName;
    QCommandLineParser m_parser;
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

int msecs(double seconds);

} // namespace host
