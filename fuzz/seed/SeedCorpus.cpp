// Writes the seed corpus of every fuzz target from what the simulated centre really produces: its
// notification and break datagrams, the files a store load and the desktops write, the database
// packets of a store load, the CTI server's replies and events, one refresh pass of host records,
// and the centre session's answers and requests. Usage, from the source root:
// fuzz_seed_corpus fuzz/corpus

#include "fuzz/common/DatabaseReads.h"
#include "fuzz/common/FuzzSupport.h"
#include "fuzz/common/PacketCodec.h"
#include "fuzz/seed/SeedRecorders.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigDB.h"
#include "monvista/dialogs/UnitStatusAlarm.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/core/Ansi.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramDir.h"
#include "sim/model/CallCentreModel.h"
#include "sim/servers/SimAuxDesk.h"
#include "sim/servers/SimCtiServer.h"
#include "sim/servers/SimNotifier.h"
#include "sim/servers/SimOrvBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <cstdio>
#include <mutex>

namespace {

// Each seed lands at root/target/name. Opening for writing truncates, so a second run replaces
// seeds of the same name and leaves files of other names where they are.
class Corpus final
{
public:
    explicit Corpus(QString root) : m_root(std::move(root)) {}
    void write(const QString& target, const QString& name, const QByteArray& bytes) const
    {
        const QString dir = m_root + u'/' + target;
        QDir().mkpath(dir);
        QFile file(dir + u'/' + name);
        // A short write counts as a failure as much as a failed open, so a truncated seed is never
        // reported as written.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            fuzz::fail("cannot write a seed", file.fileName());
        std::printf("%s/%s: %lld bytes\n", qPrintable(target), qPrintable(name), qlonglong(bytes.size()));
    }

private:
    QString m_root;
};

// A fixed start of day in local time, so the model's clock does not depend on when the generator
// runs.
QDateTime morning()
{
    return QDateTime(QDate(2026, 12, 18), QTime(9, 0));
}

// Joins several datagrams into one input, each as a chunk of its own in list order, so that the
// boundaries between them survive in the file.
QByteArray framed(const QList<QByteArray>& datagrams)
{
    fuzz::InputWriter out;
    for (const QByteArray& d : datagrams)
        out.chunk16(d);
    return out.bytes();
}

// A working day of 60 agents until two datagrams of each notification kind and a dozen break
// datagrams have been sent.
void datagramSeeds(const Corpus& corpus)
{
    sim::SimConfig config;
    config.agents = 60;
    sim::CallCentreModel model(config, morning().toMSecsSinceEpoch());
    sim::SimNotifier notifier;
    sim::SimAuxDesk::Options options;
    options.requestsPerAgentHour = 6;
    options.answerDelayMinSec = 5;
    options.answerDelayMaxSec = 20;
    sim::SimAuxDesk desk(options);
    QHash<quint16, int> written;
    QList<QByteArray> breaks;
    QList<QByteArray> timeouts;
    // Asks the model anew at each call, so scan and tick get its present time and not that of the
    // start.
    const auto now = [&model] { return QDateTime::fromMSecsSinceEpoch(model.nowMs()); };
    // The result of this first scan is dropped: only what later scans return, after a step of the
    // model, can become a seed.
    notifier.scan(model, now());
    // Goes on until three kinds have an entry in written, twelve breaks are kept and one timeout
    // has been seen, and gives up after 8 * 3600 = 28800 steps whatever is still lacking.
    for (int s = 0; s < 8 * 3600 && (written.size() < 3 || breaks.size() < 12 || timeouts.isEmpty()); ++s) {
        model.step();
        for (const QByteArray& d : notifier.scan(model, now())) {
            // A datagram whose kind cannot be read is filed under kind 0 and takes an entry in
            // written like any other kind.
            const quint16 kind = sim::datagram::kindOf(d).value_or(0);
            // Looking up a new kind creates its entry at 0, and the increment in the file name
            // then counts it up, so kind 1 gives kind1-0 and kind1-1 and its third datagram is
            // skipped.
            if (written[kind] < 2)
                corpus.write(QStringLiteral("monitor_datagram"),
                             QStringLiteral("kind%1-%2").arg(kind).arg(written[kind]++), d);
        }
        // Timeouts are kept apart from the other break datagrams and do not count towards the
        // twelve.
        for (const QByteArray& d : desk.tick(model, now())) {
            if (sim::datagram::kindOf(d) == sim::datagram::kBreakTimeout)
                timeouts << d;
            else if (breaks.size() < 12)
                breaks << d;
        }
    }
    const QString aux = QStringLiteral("aux_datagram");
    // first() needs a non-empty list, and the loop above may have run out of steps without a
    // single request.
    if (!breaks.isEmpty())
        corpus.write(aux, QStringLiteral("request"), framed({breaks.first()}));
    corpus.write(aux, QStringLiteral("requests-and-answers"), framed(breaks));
    // mid returns a copy, so the timeout is appended to that copy and breaks stays as it is. With
    // three or more breaks the timeout is the fourth datagram, with fewer it simply follows those
    // there are.
    if (!timeouts.isEmpty())
        corpus.write(aux, QStringLiteral("timeout-among-requests"),
                     framed(breaks.mid(0, 3) << timeouts.first()));
}

// Reads back a file that an earlier step has left under the program folder, so the store load and
// WriteStatusAlarmFile have to run before the calls that need their files.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fuzz::fail("a file the centre should have written is missing", path);
    return file.readAll();
}

// The cache file and packets of a store load from the centre's database, the options text, the
// alarm thresholds, the window options and the CTI desktop's SystemDB.ini.
void fileAndPacketSeeds(const Corpus& corpus, const QString& dir)
{
    sim::SimBackendOptions options;
    options.config.agents = 12;
    options.programDir = dir;
    options.tickMs = 0;
    auto centre = std::make_shared<sim::SimOrvBackend>(options);
    if (!centre->isReady())
        fuzz::fail("the simulated centre did not start", centre->lastError());
    // The recorder becomes the process-wide backend in front of the centre, so the reads of the
    // store below pass through it and are kept in the order they are made.
    auto recorder = std::make_shared<seed::PacketRecorder>(centre);
    host::setOrvBackend(recorder);
    // Has to come before the load: the files are read back from the CFG folder under this same
    // directory.
    platform::setProgramDir(dir);
    TOrvClient client;
    host::MonvistaContext context;
    context.setOrvClient(&client);
    // Declared outside the block because the store these names come from is gone by the time the
    // window options are written.
    QStringList chosen; // the centre, site and work group a supervisor last chose
    {
        // The store points to db and both point to context, so they live in a block that closes
        // before the backend is taken away.
        TConfigDB db(&context);
        TConfigFile store;
        store.ConfigDB = &db;
        store.Context = &context;
        if (!store.LoadFromDB())
            fuzz::fail("the store did not load from the centre", store.LastError);
        // These reads go through the recorder too, so they must be made before its bytes are
        // taken; their packets follow those of the store load.
        fuzz::readRoleAndParameterTables(db);
        // front() needs at least one entry in each of the three lists. The order of the names is
        // the one windowOptionsFile expects.
        chosen << store.Cities().front().Name << store.Offices().front().Name
               << centre->withModel(
                      [](const sim::CallCentreModel& m) { return m.topology().workGroups.front().name; });
        fuzz::InputWriter packets;
        packets.raw(recorder->bytes());
        platform::DataPacket parameters;
        // Asks the centre directly and not the recorder, so this select adds no packet to the
        // recording; only its values are appended, each as an ANSI chunk.
        centre->openBySql(QStringLiteral("ORVSC_SELFSQL"),
                          QStringLiteral("select PARAMETERVALUE from SYSC_PARAMETER"), {}, parameters);
        for (const QVariantList& row : parameters.rows)
            packets.chunk(platform::Ansi::encode(row.value(0).toString()));
        corpus.write(QStringLiteral("database_text"), QStringLiteral("store-load"), packets.bytes());
        // The first byte picks the display type: 0 colours, 1 pictures (the centre's own).
        corpus.write(QStringLiteral("options"), QStringLiteral("pictures"),
                     '\1' + platform::Ansi::encode(store.FormatOptions()));
        // The same store is formatted twice. The display type may change only after the pictures
        // seed has been taken, as that one uses the type the centre supplied.
        store.DisType = QStringLiteral("0");
        corpus.write(QStringLiteral("options"), QStringLiteral("colours"),
                     '\0' + platform::Ansi::encode(store.FormatOptions()));
    }
    // Cleared here so that a later seed maker starts without this recorder and installs its own
    // backend.
    host::setOrvBackend(nullptr);

    const QString profile = QStringLiteral("profile");
    corpus.write(QStringLiteral("seat_map_cache"), QStringLiteral("AgentFigure.ini"),
                 fileBytes(dir + QStringLiteral("/CFG/AgentFigure.ini")));
    // Adding a char to a byte array puts exactly one byte in front, here a zero. The profile seeds
    // all carry it, while the seat map seed above is the bare file.
    corpus.write(profile, QStringLiteral("AgentFigure.ini"),
                 '\0' + fileBytes(dir + QStringLiteral("/CFG/AgentFigure.ini")));
    TAlarmThresholds thresholds{};
    thresholds.fill(kDefaultAlarmSeconds);
    // Set after the fill, which would otherwise overwrite it.
    thresholds[8] = 900;
    WriteStatusAlarmFile(dir + QStringLiteral("/CFG/StatusAlarm.cfg"), thresholds);
    corpus.write(profile, QStringLiteral("StatusAlarm.cfg"),
                 '\0' + fileBytes(dir + QStringLiteral("/CFG/StatusAlarm.cfg")));
    corpus.write(profile, QStringLiteral("AgentFigureOptions.ini"),
                 '\0' + seed::windowOptionsFile(chosen[0], chosen[1], chosen[2]));
    corpus.write(profile, QStringLiteral("SystemDB.ini"), '\0' + seed::systemDbFile());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Must come first: the event processing and the sockets used by the seed makers need a Qt
    // application object.
    fuzz::ensureApplication();
    const Corpus corpus(QString::fromLocal8Bit(argv[1]));
    datagramSeeds(corpus);
    fileAndPacketSeeds(corpus, fuzz::scratchDir());
    // The seed makers in the other files know only a callback. The lambdas hold corpus by
    // reference, which is sound because it lives until main returns.
    seed::ctiSeeds([&corpus](const QString& target, const QString& name, const QByteArray& bytes) {
        corpus.write(target, name, bytes);
    });
    seed::hostRecordSeeds([&corpus](const QString& target, const QString& name, const QByteArray& bytes) {
        corpus.write(target, name, bytes);
    });
    seed::centreSeeds([&corpus](const QString& target, const QString& name, const QByteArray& bytes) {
        corpus.write(target, name, bytes);
    });
    return 0;
}
