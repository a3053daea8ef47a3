// Kill -9 in the middle of a save: a helper program saves with the products' own code in a loop
// and is killed at a random moment, 200 times per file; after each kill the file on disk must be
// the old content or the new one, byte for byte, and a database row there whole or not at all.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <random>
#include <thread>

namespace {

constexpr int kKills = 200;
constexpr int kMaxDelayUs = 25000;

// What one series of kills found: the first failure (empty when none) and how often a kill
// caught a save half done (its temporary file or database journal left behind).
struct Series
{
    QString failure;
    int kills = 0;
    int interrupted = 0;
    int leftovers = 0;
};

using Check = std::function<QString()>;    // empty when the state on disk is sound
using Interrupted = std::function<bool()>; // the kill left a save half done
using Tidy = std::function<int()>;         // removes what a save left behind; how many

bool startAndWaitReady(QProcess& child, const QString& program, const QStringList& args)
{
    child.setStandardErrorFile(QProcess::nullDevice()); // the platform's start-up chatter, 200 times
    child.start(program, args);
    if (!child.waitForStarted(10000))
        return false;
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(10000))
            return false;
    }
    return child.readLine().trimmed() == "ready";
}

Series killRepeatedly(const QString& program, const QStringList& args, unsigned seed, const Check& check,
                      const Interrupted& interrupted, const Tidy& tidy)
{
    Series series;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, kMaxDelayUs);
    for (int i = 0; i < kKills && series.failure.isEmpty(); ++i) {
        QProcess child;
        if (!startAndWaitReady(child, program, args)) {
            series.failure = QStringLiteral("the saver did not start: ") + child.errorString();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        child.kill();
        if (!child.waitForFinished(10000)) {
            series.failure = QStringLiteral("the saver did not end after kill -9");
            break;
        }
        ++series.kills;
        if (interrupted())
            ++series.interrupted;
        series.leftovers += tidy();
        const QString problem = check();
        if (!problem.isEmpty())
            series.failure = QStringLiteral("after kill %1: %2").arg(i + 1).arg(problem);
    }
    return series;
}

// Exit code of a run of the saver; -1 when it did not end within 30 s (it is killed then).
int runToEnd(const QString& program, const QStringList& args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(program, args);
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The saver marks its saves in DIR/phase.
Interrupted killedInASave(const QString& dir)
{
    return [dir] { return readAll(dir + QStringLiteral("/phase")) == "1"; };
}

// The helper's temporary files beside `file` (a save it did not finish).
QStringList leftovers(const QString& file)
{
    const QFileInfo info(file);
    return info.dir().entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files);
}

class CrashConsistencyTest : public ::testing::Test
{
protected:
    static unsigned seed()
    {
        static const unsigned value = std::random_device{}();
        return value;
    }

    QString dirFor(const QString& name)
    {
        QString dir = m_root.filePath(name);
        QDir().mkpath(dir + QStringLiteral("/CFG"));
        return dir;
    }

    QTemporaryDir m_root;
};

struct FileCase
{
    const char* mode;
    const char* file;
};

TEST_F(CrashConsistencyTest, SavedFilesAreTheOldOrTheNewContentAfterKill9)
{
    ASSERT_TRUE(m_root.isValid());
    const QString program = QStringLiteral(CONSISTENCY_SAVER_MONVISTA);
    const FileCase cases[] = {{"cache", "CFG/AgentFigure.ini"},
                              {"options", "CFG/AgentFigureOptions.ini"},
                              {"alarm", "CFG/StatusAlarm.cfg"}};
    std::vector<std::future<Series>> runs;
    for (const FileCase& c : cases) {
        const QString mode = QString::fromLatin1(c.mode);
        const QString dir = dirFor(mode);
        const QString file = dir + u'/' + QString::fromLatin1(c.file);
        ASSERT_EQ(runToEnd(program, {mode, dir, QStringLiteral("prepare")}), 0) << c.mode;
        const QByteArray a = readAll(dir + QStringLiteral("/A.expected"));
        const QByteArray b = readAll(dir + QStringLiteral("/B.expected"));
        ASSERT_FALSE(a.isEmpty()) << c.mode;
        ASSERT_NE(a, b) << c.mode;
        ASSERT_EQ(readAll(file), a) << c.mode;
        auto check = [file, a, b]() -> QString {
            const QByteArray now = readAll(file);
            if (now == a || now == b)
                return {};
            return QStringLiteral("%1 holds %2 bytes, neither A (%3) nor B (%4)")
                .arg(file)
                .arg(now.size())
                .arg(a.size())
                .arg(b.size());
        };
        auto tidy = [file] {
            const QStringList names = leftovers(file);
            for (const QString& name : names)
                QFile::remove(QFileInfo(file).dir().filePath(name));
            return int(names.size());
        };
        runs.push_back(std::async(std::launch::async, killRepeatedly, program,
                                  QStringList{mode, dir, QStringLiteral("loop")}, seed(), check,
                                  killedInASave(dir), tidy));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Series s = runs[i].get();
        EXPECT_TRUE(s.failure.isEmpty())
            << cases[i].mode << " (seed " << seed() << "): " << s.failure.toStdString();
        EXPECT_EQ(s.kills, kKills) << cases[i].mode;
        // Otherwise the kills never met a save and proved nothing.
        EXPECT_GT(s.interrupted, 0) << cases[i].mode;
        std::printf("%s: %d kills, %d in the middle of a save, %d temporary files left\n", cases[i].mode,
                    s.kills, s.interrupted, s.leftovers);
    }
}

// A database opened the way a new process would: a half-done write is rolled back on opening.
class Database final
{
public:
    explicit Database(const QString& path)
        : m_name(QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_open = db.open();
    }
    ~Database() { QSqlDatabase::removeDatabase(m_name); }

    // The rows of a query as "a|b|c" texts; an empty list and *error set when it fails.
    QStringList rows(const QString& sql, QString* error) const
    {
        QStringList out;
        if (!m_open) {
            *error = QStringLiteral("cannot open the database");
            return out;
        }
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(sql)) {
            *error = sql + QStringLiteral(": failed");
            return out;
        }
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << fields.join(u'|');
        }
        return out;
    }

private:
    QString m_name;
    bool m_open = false;
};

QString integrity(const QString& path)
{
    QString error;
    const QStringList result = Database(path).rows(QStringLiteral("PRAGMA integrity_check"), &error);
    if (!error.isEmpty())
        return error;
    return result == QStringList{QStringLiteral("ok")} ? QString() : result.join(u' ');
}

QStringList rolePictures(bool a)
{
    QStringList rows;
    for (int r = 1; r <= (a ? 40 : 65); ++r)
        rows << QStringLiteral("R%1|%2").arg(r, 3, 10, QLatin1Char('0')).arg(a ? 1 : 2);
    return rows;
}

TEST_F(CrashConsistencyTest, RolePicturesAreTheOldOrTheNewSetAfterKill9)
{
    ASSERT_TRUE(m_root.isValid());
    const QString program = QStringLiteral(CONSISTENCY_SAVER_MONVISTA);
    const QString dir = dirFor(QStringLiteral("roles"));
    const QString db = dir + QStringLiteral("/centre.db");
    ASSERT_EQ(runToEnd(program, {QStringLiteral("roles"), dir, QStringLiteral("prepare")}), 0);
    const QStringList a = rolePictures(true);
    const QStringList b = rolePictures(false);
    const QString select = QStringLiteral("SELECT ROLEID, IMAGENAME FROM EVALUAT_ROLEIMAGE ORDER BY ROLEID");
    auto check = [&]() -> QString {
        if (QString bad = integrity(db); !bad.isEmpty())
            return bad;
        QString error;
        const QStringList rows = Database(db).rows(select, &error);
        if (!error.isEmpty())
            return error;
        return rows == a || rows == b ? QString()
                                      : QStringLiteral("%1 role pictures, a mixed set").arg(rows.size());
    };
    ASSERT_EQ(check(), QString());
    const Series s = killRepeatedly(program, {QStringLiteral("roles"), dir, QStringLiteral("loop")}, seed(),
                                    check, killedInASave(dir), [] { return 0; });
    EXPECT_TRUE(s.failure.isEmpty()) << "seed " << seed() << ": " << s.failure.toStdString();
    EXPECT_EQ(s.kills, kKills);
    EXPECT_GT(s.interrupted, 0);
    std::printf("roles: %d kills, %d in the middle of a write\n", s.kills, s.interrupted);
}

// Every T_AuxLog row complete: the fixed fields of the answered request, a GUID, a time and the
// notes "N<n>" with n % 500 dots, each n once.
QString checkAuxRows(const QStringList& rows)
{
    static const QRegularExpression shape(QStringLiteral(
        "^(\\{[0-9A-Fa-f-]{36}\\})\\|1001\\|S1001\\|RG1\\|8001\\|P01\\|头疼\\|1\\|N(\\d+)(\\.*)\\|KEY1000\\|"
        "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    QSet<QString> guids;
    for (const QString& row : rows) {
        const QRegularExpressionMatch m = shape.match(row);
        if (!m.hasMatch())
            return QStringLiteral("incomplete row: ") + row.left(200);
        if (m.captured(3).size() != m.captured(2).toInt() % 500)
            return QStringLiteral("notes cut short: ") + row.left(200);
        if (guids.contains(m.captured(1)))
            return QStringLiteral("row twice: ") + m.captured(1);
        guids.insert(m.captured(1));
    }
    return {};
}

TEST_F(CrashConsistencyTest, AuxLogRowsAreWholeOrAbsentAfterKill9)
{
    ASSERT_TRUE(m_root.isValid());
    const QString program = QStringLiteral(CONSISTENCY_SAVER_CTI);
    const QString dir = dirFor(QStringLiteral("aux"));
    const QString db = dir + QStringLiteral("/cc.db");
    int rowsSeen = 0;
    auto check = [&]() -> QString {
        if (QString bad = integrity(db); !bad.isEmpty())
            return bad;
        QString error;
        const QStringList rows = Database(db).rows(
            QStringLiteral(
                "SELECT AuxLog_GUID, AgentID, StaffID, RoleGroup, Extension, PositionID, ExtraInfo, "
                "ProcessFlag, ProcessNotes, ProcessBy, ProcessDate FROM T_AuxLog"),
            &error);
        if (!error.isEmpty())
            return error;
        if (rows.size() < rowsSeen)
            return QStringLiteral("rows lost: %1 after %2").arg(rows.size()).arg(rowsSeen);
        rowsSeen = int(rows.size());
        return checkAuxRows(rows);
    };
    const Series s = killRepeatedly(program, {dir, QStringLiteral("loop")}, seed(), check, killedInASave(dir),
                                    [] { return 0; });
    EXPECT_TRUE(s.failure.isEmpty()) << "seed " << seed() << ": " << s.failure.toStdString();
    EXPECT_EQ(s.kills, kKills);
    EXPECT_GT(s.interrupted, 0);
    EXPECT_GT(rowsSeen, kKills) << "the answers were not written";
    std::printf("aux log: %d kills, %d in the middle of a write, %d rows\n", s.kills, s.interrupted,
                rowsSeen);
}

} // namespace
