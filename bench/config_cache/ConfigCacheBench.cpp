// Loading and saving a 10,000-seat seat-map cache, against reading and splitting the same file.

#include "bench/common/BenchReport.h"
#include "monvista/config/UnitConfigFile.h"
#include "platform/core/Ansi.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kCities = 5;
constexpr int kOfficesPerCity = 10;
// Each seat number takes one byte of the seat's address, so this can't exceed 256 without
// addresses repeating.
constexpr int kSeatsPerOffice = 200; // 10,000 seats

// Fills a store in memory and saves nothing itself. The image paths are built from the program
// directory, so that must be set first.
std::unique_ptr<TConfigFile> makeMap()
{
    auto store = std::make_unique<TConfigFile>();
    store->SetVersion(3);
    quint16 officeId = 1;
    for (int c = 1; c <= kCities; ++c) {
        store->AddCity({quint8(c), QStringLiteral("中心%1").arg(c), QStringLiteral("城市"),
                        platform::programDir() + QStringLiteral("Image\\Map\\City%1.bmp").arg(c)});
        // officeId is not reset per city, so IDs stay unique across the map: city 2 starts at
        // office 11.
        for (int o = 0; o < kOfficesPerCity; ++o, ++officeId) {
            store->AddOffice(
                {quint8(c), officeId, QStringLiteral("场所%1").arg(officeId), QStringLiteral("楼层"),
                 platform::programDir() + QStringLiteral("Image\\Map\\Office%1.bmp").arg(officeId), o * 40,
                 c * 30});
            for (int s = 0; s < kSeatsPerOffice; ++s) {
                const quint32 ip = 10u | (quint32(c) << 8) | (quint32(officeId) << 16) | (quint32(s) << 24);
                // Seats stand 20 to a row, 40 apart: seat 25 is at x = 20 + 5 * 40 = 220, y = 20 +
                // 1 * 40 = 60.
                store->AddSeat({officeId,
                                ip,
                                QStringLiteral("座席%1-%2").arg(officeId).arg(s),
                                20 + (s % 20) * 40,
                                20 + (s / 20) * 40,
                                {},
                                {}});
            }
        }
    }
    return store;
}

QString cachePath()
{
    return platform::resolvePath(QString::fromUtf16(kAgentFigureIni));
}

// Each iteration makes and destroys its own store, so both are timed along with the load. Checking
// the seat count keeps a partial load from passing as a fast one.
void BM_LoadCache(benchmark::State& state)
{
    for (auto _ : state) {
        TConfigFile store;
        if (!store.LoadConfig() || store.SeatCount() != kCities * kOfficesPerCity * kSeatsPerOffice)
            state.SkipWithError("cache did not load");
        benchmark::DoNotOptimize(store.SeatCount());
    }
}

// The reference for load and save: read the bytes, decode them to text and cut it into lines, with
// no parsing of keys or values.
void BM_ReadAndSplit(benchmark::State& state)
{
    for (auto _ : state) {
        QFile file(cachePath());
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no cache");
        const QString text = platform::Ansi::decode(file.readAll());
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        benchmark::DoNotOptimize(lines.size());
    }
}

// The file parse alone, to show where the load's time goes.
void BM_IniParseOnly(benchmark::State& state)
{
    for (auto _ : state) {
        platform::IniFile ini;
        ini.load(cachePath());
        benchmark::DoNotOptimize(ini.sections().size());
    }
}

// The store is loaded once, outside the timing, and the same contents are saved in every
// iteration.
void BM_SaveCache(benchmark::State& state)
{
    TConfigFile store;
    store.LoadConfig();
    for (auto _ : state) {
        if (!store.SaveToIni())
            state.SkipWithError("save failed");
    }
}

BENCHMARK(BM_LoadCache)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadAndSplit)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IniParseOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Registered last, so by default the reading benchmarks run before this one rewrites the cache.
BENCHMARK(BM_SaveCache)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Lives until main returns, because the report still reads the cache file's size after the
    // benchmarks. Its destructor then removes the directory.
    QTemporaryDir dir;
    platform::setProgramDir(dir.path());
    {
        // The block ends the store's life before the benchmarks start, so they find the file as
        // its destructor leaves it.
        auto store = makeMap();
        if (!store->SaveToIni())
            return 1;
    } // the destructor writes version 4, as at a real close
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        std::printf("cache file: %lld bytes, %d seats\n", static_cast<long long>(QFile(cachePath()).size()),
                    kCities * kOfficesPerCity * kSeatsPerOffice);
        bench::printRatio("load 10,000-seat cache", recorder.ms("BM_LoadCache"), "read and split lines",
                          recorder.ms("BM_ReadAndSplit"), "load < 30 ms, ratio <= 4");
        // Here the ratio is a share of the whole: 6 ms of parsing in a 20 ms load gives 0.3.
        bench::printRatio("of the load, parsing the INI file", recorder.ms("BM_IniParseOnly"), "whole load",
                          recorder.ms("BM_LoadCache"), "none");
        bench::printRatio("save 10,000-seat cache", recorder.ms("BM_SaveCache"), "read and split lines",
                          recorder.ms("BM_ReadAndSplit"), "none");
    });
}
