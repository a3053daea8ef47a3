// Decoding of one kind-12 agent notification, against a plain copy of the same bytes.
#include "bench/common/BenchReport.h"
#include "monvista_cti/multicast/MonitorDatagram.h"
#include "monvista_cti/multicast/cMonitorClass.h"

#include "platform/multicast/MulticastSender.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds the 102-byte message the benchmarks share. The length field at offset 2 repeats the
// buffer's size, so the two must change together. The buffer starts as zeros and the texts are
// copied without a terminator: the 11 digits at offset 70 end at 80, and zeros fill the rest up to
// 86.
QByteArray kind12Datagram()
{
    QByteArray bytes(102, '\0');
    qToLittleEndian<quint16>(MonitorDatagram::kMagic, bytes.data());
    qToLittleEndian<quint32>(102, bytes.data() + 2);
    qToLittleEndian<quint16>(MonitorDatagram::kChangeAgentKind, bytes.data() + 6);
    qToLittleEndian<qint16>(3, bytes.data() + 16);
    std::memcpy(bytes.data() + 18, "10086", 5);
    std::memcpy(bytes.data() + 38, "80012", 5);
    std::memcpy(bytes.data() + 70, "13800138000", 11);
    std::memcpy(bytes.data() + 86, "95588", 5);
    return bytes;
}

void BM_CopyKind12(benchmark::State& state)
{
    const QByteArray datagram = kind12Datagram();
    char target[128];
    for (auto _ : state) {
        benchmark::DoNotOptimize(datagram.constData());
        std::memcpy(target, datagram.constData(), size_t(datagram.size()));
        // Nothing reads target, so without this and the clobber the compiler could drop the copy
        // and time an empty loop.
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeKind12(benchmark::State& state)
{
    const QByteArray datagram = kind12Datagram();
    for (auto _ : state) {
        MonitorDatagram::Notice notice = MonitorDatagram::decode(datagram);
        benchmark::DoNotOptimize(notice);
    }
    state.SetItemsProcessed(state.iterations());
}

// The whole path after the socket: sender check, decode, event to a connected receiver.
void BM_HandleKind12(benchmark::State& state)
{
    const QByteArray datagram = kind12Datagram();
    cMonitorClass monitor;
    // Has to name the address in source below, or the sender check would turn the datagram away
    // and raised would fall behind.
    monitor.setAllowedSenders({QHostAddress(QHostAddress::LocalHost)});
    qint64 raised = 0;
    // Sender and receiver are one object on one thread, so the lambda runs inside the emit and
    // raised is current without an event loop.
    QObject::connect(
        &monitor, &cMonitorClass::ChangeAgentID, &monitor,
        [&raised](const QString&, const QString&, const QString&, const QString&, qint16) { ++raised; });
    const QString source = QStringLiteral("127.0.0.1");
    for (auto _ : state)
        monitor.handleDatagram(datagram, source);
    if (raised != qint64(state.iterations()))
        state.SkipWithError("an event was lost");
    state.SetItemsProcessed(state.iterations());
}

// Sender to cMonitorClass over real multicast on loopback (TTL 0), paced at 10,000 datagrams a
// second for 10 seconds, both ends on this thread as on the host's user-interface thread.
void BM_LoopbackMulticast10kPerSecond(benchmark::State& state)
{
    const QString group = QStringLiteral("239.255.77.13");
    // Binding to port 0 lets the system pick a free port; the inner block closes the probe before
    // the monitor takes the same number.
    quint16 port = 0;
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        port = probe.localPort();
    }
    const QByteArray datagram = kind12Datagram();
    constexpr qint64 kRate = 10000;
    constexpr qint64 kSeconds = 10;
    for (auto _ : state) {
        cMonitorClass monitor;
        qint64 received = 0;
        QObject::connect(&monitor, &cMonitorClass::ChangeAgentID, &monitor,
                         [&received](const QString&, const QString&, const QString&, const QString&, qint16) {
                             ++received;
                         });
        monitor.setMessageBox([](int) {});
        monitor.InitMultiCastAgent(group, port);
        platform::MulticastSender sender;
        if (!monitor.receiver().isReceiving() || !sender.StartSend(group, port, 0)) {
            state.SkipWithError("loopback multicast unavailable");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        qint64 sent = 0;
        while (sent < kRate * kSeconds) {
            // How many should be out by now: after 2.5 ms, 2,500,000 * 10,000 / 1,000,000,000 =
            // 25. A slow turn is made up by a burst in the inner loop, and the cap stops the total
            // at 100,000.
            const qint64 due = qMin(kRate * kSeconds, clock.nsecsElapsed() * kRate / 1000000000);
            for (; sent < due; ++sent)
                sender.send(datagram);
            // The receiving end shares this thread, so it gets its datagrams only when events run
            // between bursts.
            QCoreApplication::processEvents();
        }
        const qint64 sendingNs = clock.nsecsElapsed();
        QElapsedTimer drain;
        drain.start();
        // A lost datagram never arrives, so the wait gives up after 2 seconds; what is still short
        // then counts as lost.
        while (received < sent && drain.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.counters["sent"] = double(sent);
        state.counters["lost"] = double(sent - received);
        state.counters["sustained_per_s"] = double(received) * 1e9 / double(sendingNs);
    }
}

BENCHMARK(BM_CopyKind12);
BENCHMARK(BM_DecodeKind12);
BENCHMARK(BM_HandleKind12);
// One iteration is already a paced run of about 10 seconds, so the library must not repeat it to
// gather time.
BENCHMARK(BM_LoopbackMulticast10kPerSecond)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        const double copyMs = recorder.ms("BM_CopyKind12");
        for (const char* name : {"BM_DecodeKind12", "BM_HandleKind12"}) {
            const double ms = recorder.ms(name);
            bench::printRatio((std::string(name) + " per datagram").c_str(), ms, "copy of the same bytes",
                              copyMs);
            // Milliseconds per datagram become millions a second: 0.0002 ms gives 1e-3 / 0.0002 =
            // 5.00. The test keeps a zero time out of the division.
            if (ms > 0)
                std::printf("%s: %.2f million per second\n", name, 1e-3 / ms);
        }
    });
}
