#include "apps/common/HostOptions.h"

#include "platform/core/ProgramDir.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace host {

HostOptionParser::HostOptionParser(QString programName, const QString& description, int defaultAgents)
    : m_programName(std::move(programName)),
      m_programDir(QStringLiteral("program-dir"), QStringLiteral("Program folder"), QStringLiteral("DIR")),
      m_logDir(QStringLiteral("log-dir"), QStringLiteral("Log folder"), QStringLiteral("DIR")),
      m_agents(QStringLiteral("agents"), QStringLiteral("Agents"), QStringLiteral("N"),
               QString::number(defaultAgents)),
      m_seed(QStringLiteral("seed"), QStringLiteral("Seed"), QStringLiteral("N"), QStringLiteral("1")),
      m_db(QStringLiteral("db"),
           QStringLiteral("Call-centre database: sqlite:FILE or postgresql://user@host:port/db (default: "
                          "monvista-sim.db in the program folder)"),
           QStringLiteral("URL")),
      m_snapshot(QStringLiteral("snapshot"), QStringLiteral("Save a picture of the window"),
                 QStringLiteral("FILE")),
      m_snapshotAfter(QStringLiteral("snapshot-after"), QStringLiteral("Seconds before it"),
                      QStringLiteral("S"), QStringLiteral("2")),
      m_quitAfter(QStringLiteral("quit-after"), QStringLiteral("Quit after S seconds"), QStringLiteral("S"))
{
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    m_parser.addOptions(
        {m_programDir, m_logDir, m_agents, m_seed, m_db, m_snapshot, m_snapshotAfter, m_quitAfter});
}

void HostOptionParser::setFolders() const
{
    if (m_parser.isSet(m_programDir))
        platform::setProgramDir(m_parser.value(m_programDir));
    if (m_parser.isSet(m_logDir))
        platform::setLogDir(m_parser.value(m_logDir));
}

bool HostOptionParser::read(HostOptions& o, QString* error) const
{
    o.snapshot = m_parser.value(m_snapshot);
    o.snapshotAfter = m_parser.value(m_snapshotAfter).toDouble();
    o.quitAfter = m_parser.isSet(m_quitAfter) ? m_parser.value(m_quitAfter).toDouble() : -1;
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
    return true;
}

HostOptions HostOptionParser::process(const QCoreApplication& app)
{
    m_parser.process(app);
    HostOptions o;
    QString error;
    if (!read(o, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(m_programName), qPrintable(error));
        std::exit(2);
    }
    setFolders();
    return o;
}

bool HostOptionParser::parse(const QStringList& arguments, HostOptions& options, QString* error)
{
    if (!m_parser.parse(arguments)) {
        *error = m_parser.errorText();
        return false;
    }
    if (!read(options, error))
        return false;
    setFolders();
    return true;
}

int msecs(double seconds)
{
    return int(seconds * 1000.0);
}

SnapshotSource windowSnapshot(QWidget* window)
{
    return [window](const QString& file) { return QList<QPair<QWidget*, QString>>{{window, file}}; };
}

void scheduleSnapshotAndQuit(QObject* context, const HostOptions& options, const QString& programName,
                             SnapshotSource source)
{
    if (!options.snapshot.isEmpty()) {
        QTimer::singleShot(msecs(options.snapshotAfter), context,
                           [source = std::move(source), file = options.snapshot, programName] {
                               for (const auto& [window, name] : source(file)) {
                                   const bool saved = window->grab().save(name);
                                   std::fprintf(stderr, "%s: %s %s\n", qPrintable(programName),
                                                saved ? "saved" : "could not save", qPrintable(name));
                               }
                           });
    }
    if (options.quitAfter >= 0)
        QTimer::singleShot(msecs(options.quitAfter), context, &QCoreApplication::quit);
}

} // namespace host
