// One refresh pass of the data thread against the simulated centre, each answer written down in
// the order and form the host-records target reads it (see its RecordBackend).

#include "fuzz/seed/SeedRecorders.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/UnitDataThread.h"
#include "sim/servers/SimOrvBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

namespace seed {

namespace {

// The skill-queue buffer without its zero tail: the target pads a short buffer with zeros again.
QByteArray withoutZeroTail(const QByteArray& bytes)
{
    // Only the tail goes: 7 0 9 0 0 becomes 7 0 9, and a buffer of nothing but zeros becomes
    // empty.
    qsizetype end = bytes.size();
    while (end > 0 && bytes.at(end - 1) == '\0')
        --end;
    return bytes.left(end);
}

// Hands each query on to the centre and appends the answer to one stream. The stream has no tags,
// so the order of the calls is the format: a query added, dropped or moved in the refresh pass
// changes what the seed means.
class RecordRecorder final : public fuzz::QuietOrvBackend
{
public:
    explicit RecordRecorder(std::shared_ptr<host::OrvBackend> centre) : m_centre(std::move(centre))
    {
        m_out.byte(0); // window style 1
    }
    QByteArray bytes()
    {
        const std::lock_guard lock(m_mutex);
        return m_out.bytes();
    }

    bool getIsSignin() override { return true; }
    bool queryAgentStatusEx2(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out) override
    {
        // The centre is asked before the lock is taken, so the mutex guards only the stream and is
        // not held during a query.
        const bool ok = m_centre->queryAgentStatusEx2(workNos, out);
        const std::lock_guard lock(m_mutex);
        // The count is a single byte, so it is right for at most 255 records.
        m_out.byte(std::uint8_t(out.size()));
        for (const TAgentStatusRec& rec : out) {
            m_out.chunk(rec.toByteArray());
            m_out.byte(0); // the record keeps its own work number
        }
        // The result goes to the caller only. Unlike PacketRecorder, this class writes no success
        // byte.
        return ok;
    }
    QString queryAgentIPAddress(int workNo) override
    {
        const QString ip = m_centre->queryAgentIPAddress(workNo);
        const std::lock_guard lock(m_mutex);
        m_out.chunk(ip.toLatin1());
        return ip;
    }
    bool querySysStatus(TDBCCC_SYSTEM_INFO& out) override
    {
        return record(m_centre->querySysStatus(out), out);
    }
    bool queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& out) override
    {
        return record(m_centre->queryCallStatisticsInfo(out), out);
    }
    bool queryAcdIds(QList<int>& ids) override
    {
        const bool ok = m_centre->queryAcdIds(ids);
        // Shortens the caller's list as well as the recorded one, so the pass asks for the queues
        // and details of just these skills and the stream agrees with the count written below.
        ids = ids.mid(0, 3); // the target takes at most three skills
        const std::lock_guard lock(m_mutex);
        m_out.byte(std::uint8_t(ids.size()));
        for (int id : ids)
            m_out.u16(std::uint16_t(id));
        return ok;
    }
    bool querySkillQueueStat(int skillId, QByteArray& buffer) override
    {
        const bool ok = m_centre->querySkillQueueStat(skillId, buffer);
        const std::lock_guard lock(m_mutex);
        // Only the recorded copy is shortened; the caller keeps the buffer as the centre filled
        // it.
        m_out.chunk16(withoutZeroTail(buffer));
        return ok;
    }
    bool querySkillInfo(int skillId, TSkillInfoEx& out) override
    {
        return record(m_centre->querySkillInfo(skillId, out), out);
    }

private:
    // The query runs as the first argument of the call, and out is passed by reference, so by the
    // time this body runs the record is filled.
    template <typename Record>
    bool record(bool ok, const Record& out)
    {
        const std::lock_guard lock(m_mutex);
        m_out.chunk16(out.toByteArray());
        return ok;
    }

    std::shared_ptr<host::OrvBackend> m_centre;
    std::mutex m_mutex;
    fuzz::InputWriter m_out;
};

} // namespace

void hostRecordSeeds(const WriteSeed& write)
{
    sim::SimBackendOptions options;
    options.config.agents = 40;
    // A folder of its own keeps the files of this centre apart from those of the store load, which
    // uses the scratch folder itself.
    options.programDir = fuzz::scratchDir() + QStringLiteral("/records");
    QDir().mkpath(options.programDir);
    options.tickMs = 0;
    auto centre = std::make_shared<sim::SimOrvBackend>(options);
    if (!centre->isReady())
        fuzz::fail("the simulated centre did not start", centre->lastError());
    auto recorder = std::make_shared<RecordRecorder>(centre);
    host::setOrvBackend(recorder);
    TOrvClient client;
    const auto context = std::make_shared<host::MonvistaContext>();
    context->setOrvClient(&client);
    {
        // The block ends the refresh before the client and the backend are taken away below, so it
        // cannot query through something already detached.
        TRefresh refresh;
        refresh.SetWindowStyle(1);
        refresh.SetContext(context);
        bool delivered = false;
        refresh.OnRefresh = [&delivered](TRefresh*) { delivered = true; };
        // Set last, when the window style, the context and the callback are already in place.
        refresh.SetWorkNos(int(std::size(fuzz::kMonitoredWorkNos)), fuzz::kMonitoredWorkNos);
        const QDeadlineTimer deadline(10000);
        // Handles this thread's events in slices of at most 10 ms, so a delivery queued to this
        // thread can run. Stops at the first delivery, or after 10 seconds without one.
        while (!delivered && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!delivered)
            fuzz::fail("no refresh pass from the simulated centre");
    }
    context->setOrvClient(nullptr);
    host::setOrvBackend(nullptr);
    write(QStringLiteral("host_records"), QStringLiteral("refresh-pass"), recorder->bytes());
}

} // namespace seed
