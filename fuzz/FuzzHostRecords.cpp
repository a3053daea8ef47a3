// Host records decoded from bytes: one refresh pass of the data thread against a host whose
// status, system, statistics, skill-queue buffers and skill records all come from the input.
// Every status kept must sit at the index of its own work number.

#include "fuzz/common/FuzzSupport.h"
#include "fuzz/common/QuietOrvBackend.h"
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/UnitDataThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <mutex>

namespace {

// Runs one TRefresh pass per input against a backend that answers its queries from the input's
// bytes, in the order the queries arrive. The entry point installs the backend and context once
// per process, lends the backend a reader for the current input, pumps events until OnRefresh
// fires, then reads the results back through checkPass. The reader is shared state behind the
// mutex, and it must be set before the pass starts and outlive the last query.
class RecordBackend final : public fuzz::QuietOrvBackend
{
public:
    void setInput(fuzz::InputReader* input)
    {
        const std::lock_guard lock(m_mutex);
        m_input = input;
    }
    bool getIsSignin() override { return true; }
    bool queryAgentStatusEx2(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out) override
    {
        const std::lock_guard lock(m_mutex);
        // Gives zero up to two more records than were asked for: with 5 work numbers the count is
        // 0 to 7, so empty, short and overlong replies all occur.
        out.resize(m_input->byte() % (workNos.size() + 3));
        for (TAgentStatusRec& rec : out) {
            rec.assign(m_input->chunk(TAgentStatusRec::Size));
            // An odd byte overwrites the record's number with a requested one, and picks may
            // repeat, so duplicates occur; an even byte keeps whatever number the input held.
            if (m_input->byte() % 2) // mostly agents we asked for, as a host answers
                rec.setWorkNo(workNos.at(m_input->byte() % workNos.size()));
        }
        return true;
    }
    QString queryAgentIPAddress(int) override { return text(); }
    bool querySysStatus(TDBCCC_SYSTEM_INFO& out) override { return record(out); }
    bool queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& out) override { return record(out); }
    bool queryAcdIds(QList<int>& ids) override
    {
        const std::lock_guard lock(m_mutex);
        // Yields 0 to 3 ids, for example 3 for a byte of 7; repeated ids are not filtered out.
        for (int n = m_input->byte() % 4; n > 0; --n)
            ids << int(m_input->u16());
        return true;
    }
    bool querySkillQueueStat(int, QByteArray& buffer) override
    {
        const std::lock_guard lock(m_mutex);
        buffer = m_input->chunk16();
        return true;
    }
    bool querySkillInfo(int, TSkillInfoEx& out) override { return record(out); }

private:
    QString text()
    {
        const std::lock_guard lock(m_mutex);
        return QString::fromLatin1(m_input->chunk(32));
    }
    // Takes the mutex itself, and std::mutex is not recursive, so the overrides that forward here
    // must not already hold it.
    template <typename Record>
    bool record(Record& out)
    {
        const std::lock_guard lock(m_mutex);
        out.assign(m_input->chunk16(Record::Size + 8));
        return true;
    }

    std::mutex m_mutex;
    fuzz::InputReader* m_input = nullptr;
};

void checkPass(const TRefresh& refresh)
{
    for (int i = 0; i < refresh.Count(); ++i) {
        TAgentStatusRec status;
        refresh.GetStatus(i, status);
        // A work number of 0 is accepted at any index; any other must match the index's own.
        fuzz::check(status.workNo() == 0 || status.workNo() == refresh.WorkNo(i),
                    "a status at another agent's index");
        // The result is dropped: the call is there to run the name decoding on input bytes.
        status.name();
    }
    for (int i = 0; i < refresh.SkillCount(); ++i) {
        TSkillQueueStat stat;
        TSkillAgentList detail;
        TSkillInfoEx info;
        refresh.GetSkillStat(i, stat);
        refresh.GetSkillDetail(i, detail);
        refresh.GetSkillInfo(i, info);
        info.skillName();
    }
    refresh.SysInfo().version();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    static const auto backend = [] {
        auto made = std::make_shared<RecordBackend>();
        host::setOrvBackend(made);
        return made;
    }();
    static const auto context = [] {
        auto made = std::make_shared<host::MonvistaContext>();
        made->setOrvClient(new TOrvClient()); // lives until exit, as the bridge's client does
        return made;
    }();
    fuzz::InputReader input(data, size);
    backend->setInput(&input);
    {
        // This scope destroys refresh before the reader is detached below, since queries
        // dereference m_input without a null check.
        TRefresh refresh;
        refresh.SetWindowStyle(1 + input.byte() % 2); // both styles that query the skill queues
        refresh.SetContext(context);
        bool delivered = false;
        refresh.OnRefresh = [&delivered](TRefresh*) { delivered = true; };
        refresh.SetWorkNos(int(std::size(fuzz::kMonitoredWorkNos)), fuzz::kMonitoredWorkNos);
        const QDeadlineTimer deadline(10000);
        while (!delivered && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        fuzz::check(delivered, "no pass delivered within 10 s");
        checkPass(refresh);
    }
    // The backend is static but input is local, so the pointer would dangle after the return.
    backend->setInput(nullptr);
    return 0;
}
