// A flood of break time-outs (kind 66, each with a new staff ID) into the break window, against the
// same datagrams each added as a row to a plain grid, as the window did before its lists had a
// bound. Besides the time per datagram it prints what each keeps: rows and resident memory.
#include "bench/common/BenchReport.h"
#include "monvista_cti/aux/AuxDatagram.h"
#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/module1/MonvistaCtiContext.h"
#include "platform/controls/OcxView.h"

#include <QApplication>
#include <QFile>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Both benchmarks count n from 0 to 199999, below the modulus in timeoutDatagram(), so no staff ID
// comes twice within a run.
constexpr int kDatagrams = 200000;

// Starts from zero bytes and writes little-endian integers and fixed-offset text over them, so the
// rest of every text field stays zero. n = 42 gives "000042" as both the agent ID and the staff
// ID.
QByteArray timeoutDatagram(int n)
{
    QByteArray bytes(AuxDatagram::kTimeoutSize, '\0');
    qToLittleEndian<quint16>(MonitorDatagram::kMagic, bytes.data());
    qToLittleEndian<quint32>(AuxDatagram::kTimeoutSize, bytes.data() + 2);
    qToLittleEndian<quint16>(AuxDatagram::kTimeoutKind, bytes.data() + 6);
    // The modulo keeps the number within six digits and the padding fills it up to six, so the two
    // six-byte copies below never read past id.
    const QByteArray id = QByteArray::number(n % 1000000).rightJustified(6, '0');
    std::memcpy(bytes.data() + 16, id.constData(), 6); // agent ID
    std::memcpy(bytes.data() + 32, id.constData(), 6); // staff ID
    std::memcpy(bytes.data() + 38, "60001", 5);
    std::memcpy(bytes.data() + 54, "10.1.1.1", 8);
    std::memcpy(bytes.data() + 70, "RG1", 3);
    return bytes;
}

// The second field of statm is the resident size in pages: 25600 pages of 4096 bytes come out as
// 100 MB. An unreadable file gives 0.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

struct Kept
{
    int rows = 0;
    double growthMb = 0;
};
// Written by the benchmarks and read by main's report afterwards. Zero rows means that the
// benchmark did not run, for example because a filter left it out.
Kept g_bounded, g_unbounded;

void BM_TimeoutFloodIntoTheWindow(benchmark::State& state)
{
    for (auto _ : state) {
        const double before = residentMb();
        FrmAux window(std::make_shared<MonvistaCtiContext>()); // no host: nothing logged
        window.Form_Load();
        auto* grid = window.findChild<platform::OcxView*>(QStringLiteral("OcxView2"));
        for (int i = 0; i < kDatagrams; ++i) {
            const QByteArray d = timeoutDatagram(i);
            window.AuxMsg_OnDataArrive(d, int(d.size()), QStringLiteral("127.0.0.1"));
        }
        // Rows() counts the heading row too, hence the -1. Memory is read while the window still
        // lives, so what its lists hold is included.
        g_bounded = {grid->Rows() - 1, residentMb() - before};
    }
    state.SetItemsProcessed(state.iterations() * kDatagrams);
}

// The reference: every time-out decoded and kept as a row of its own.
void BM_TimeoutFloodIntoAPlainGrid(benchmark::State& state)
{
    for (auto _ : state) {
        const double before = residentMb();
        platform::OcxView grid;
        grid.setFormatString(QStringLiteral("No.|StaffID|RoleGroupID|<T|<A|<N|E|<P|<R"));
        for (int i = 0; i < kDatagrams; ++i) {
            const QByteArray d = timeoutDatagram(i);
            const auto party = AuxDatagram::readTimeout(DatagramReader(d));
            if (!party)
                continue;
            // With the heading at row 0, the row count before growing is the index of the new last
            // row.
            const int row = grid.Rows();
            grid.setRows(row + 1);
            // cells[0] belongs in column 1; column 0, the "No." column, is left unfilled.
            const QString cells[] = {party->staffId, party->roleGroupId, QStringLiteral("T"), party->agentId,
                                     QString(),      party->extension,   party->position,     QString()};
            for (int col = 1; col <= 8; ++col)
                grid.setTextMatrix(row, col, cells[col - 1]);
        }
        g_unbounded = {grid.Rows() - 1, residentMb() - before};
    }
    state.SetItemsProcessed(state.iterations() * kDatagrams);
}

BENCHMARK(BM_TimeoutFloodIntoTheWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeoutFloodIntoAPlainGrid)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, because Qt chooses its platform plugin while that object is
    // constructed.
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        bench::printRatio("200k time-outs into the break window", recorder.ms("BM_TimeoutFloodIntoTheWindow"),
                          "each kept as a grid row", recorder.ms("BM_TimeoutFloodIntoAPlainGrid"));
        if (g_bounded.rows > 0 && g_unbounded.rows > 0)
            std::printf(
                "rows kept: %d | reference: %d\nresident memory growth: %.1f MB | reference: %.1f MB | "
                "ratio %.3g\n",
                g_bounded.rows, g_unbounded.rows, g_bounded.growthMb, g_unbounded.growthMb,
                g_unbounded.growthMb > 0 ? g_bounded.growthMb / g_unbounded.growthMb : 0.0);
    });
}
