// Agent notifications (kinds 12, 14, 49) through the receiver's own entry, with the notification
// log switched on, after the feed key's trailer is taken off as the receiver does. Every datagram
// is either raised as exactly one event or counted as dropped.

#include "fuzz/common/FuzzSupport.h"
#include "monvista_cti/multicast/cMonitorClass.h"
#include "platform/multicast/FeedKey.h"

#include <QByteArrayView>

namespace {

// Takes the length of each text and keeps none of it, so a long fuzz run with logging on neither
// fills the memory nor writes a file.
class CountingLog final : public LogService
{
public:
    void OpenLog(const QString&) override {}
    void WriteLine(const QString& text) override { m_chars += text.size(); }
    void WriteMessage(const QString& text, int) override { m_chars += text.size(); }

private:
    qsizetype m_chars = 0;
};

struct Receiver
{
    // The lambda captures this, so a Receiver must stay where it was built; the target holds it as
    // a static.
    Receiver() : monitor(std::make_unique<CountingLog>())
    {
        monitor.SetLog();
        auto count = [this] { ++events; };
        QObject::connect(&monitor, &cMonitorClass::ChangeAgentID, &monitor, count);
        QObject::connect(&monitor, &cMonitorClass::RecordAgentID, &monitor, count);
        QObject::connect(&monitor, &cMonitorClass::AgentStatusTimeout, &monitor, count);
    }
    cMonitorClass monitor;
    qint64 events = 0;
    qint64 datagrams = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    static Receiver receiver;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const platform::KeyedDatagram keyed = platform::splitFeedKey(bytes);
    fuzz::check(bytes.startsWith(keyed.data) &&
                    keyed.data.size() + (keyed.key ? platform::kFeedKeyTrailerSize : 0) == bytes.size(),
                "the key's trailer was not exactly what was taken off");
    receiver.monitor.handleDatagram(keyed.data, QStringLiteral("127.0.0.1"));
    ++receiver.datagrams;
    fuzz::check(receiver.events + receiver.monitor.droppedDatagramCount() == receiver.datagrams,
                "a datagram was neither raised once nor counted as dropped");
    return 0;
}
