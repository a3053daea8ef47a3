// Loading the seat-map cache (.\CFG\AgentFigure.ini) of a 10,000-seat call centre through IniFile and
// reading every key the configuration store reads, against the plain reference: read the file,
// decode it and split it into lines.

#include "bench/common/BenchReport.h"
#include "platform/core/Ansi.h"
#include "platform/core/IniFile.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The generator, the reader and the name-only benchmark share these counts, so a change here
// reaches all three together.
constexpr int kCities = 5;
constexpr int kOfficesPerCity = 10;
constexpr int kSeatsPerOffice = 200; // 5 * 10 * 200 = 10,000 seats

// Set by main() before the benchmarks run; they only read it.
QString g_cachePath;

// City 3, office 7 gives 307. The ids stay distinct while a city has fewer than 100 offices, and
// since they form section names, the generator and the reader must both take them from here.
int officeId(int city, int j)
{
    return city * 100 + j;
}

// Builds the whole file as text in memory. Each group of numbered sections has a NUM entry ahead
// of it, and the numbering starts at 1, as the loops in readAllSeats() expect.
QString generateCache()
{
    QString t;
    // The CRLF ending is also what BM_PlainReadAndSplitLines splits on, so the two must change
    // together.
    auto line = [&t](const QString& s) { t += s + u"\r\n"; };
    line("[VERSION]");
    line("VERSION=42");
    line("[OPTIONS]");
    line("VALUES=16,48,$00808080, $00008000, $00FF0000, $000000FF, $00FFFF00, $00FF00FF, $0000FFFF, "
         "$00800080, $00008080, $00808000, $00800000, ");
    line("[DisType]");
    line("VALUES=0");
    line("[CITY_DEFINES]");
    line(QString("NUM=%1").arg(kCities));
    for (int c = 1; c <= kCities; ++c) {
        line(QString("[CITY_%1]").arg(c));
        line(QString("CITY_ID=%1").arg(c));
        line(QString::fromUtf8("NAME=城市%1").arg(c));
        line(QString::fromUtf8("DESC=第%1呼叫中心").arg(c));
        line(QString("MAPFILE=<ORVSC>\\Map\\City%1.bmp").arg(c));
    }
    for (int c = 1; c <= kCities; ++c) {
        line(QString("[CITY_%1_OFFICE]").arg(c));
        line(QString("NUM=%1").arg(kOfficesPerCity));
        for (int j = 1; j <= kOfficesPerCity; ++j) {
            line(QString("[CITY_%1_OFFICE_%2]").arg(c).arg(j));
            line(QString("OFFICE_ID=%1").arg(officeId(c, j)));
            line(QString::fromUtf8("NAME=场所%1").arg(officeId(c, j)));
            line(QString::fromUtf8("DESC=%1楼").arg(j));
            line(QString("MAPFILE=<ORVSC>\\Map\\Office%1.bmp").arg(officeId(c, j)));
            line(QString("CITY_ID=%1").arg(c));
            line(QString("POS_X=%1").arg(40 * j));
            line(QString("POS_Y=%1").arg(30 * c));
        }
    }
    // The seats come after all the cities and offices, as they do in the reader. They make up
    // nearly all of the file: 50 offices of 200 seats, each with a section line and five keys.
    for (int c = 1; c <= kCities; ++c) {
        for (int j = 1; j <= kOfficesPerCity; ++j) {
            const int o = officeId(c, j);
            line(QString("[OFFICE_%1_SEAT]").arg(o));
            line(QString("NUM=%1").arg(kSeatsPerOffice));
            for (int k = 1; k <= kSeatsPerOffice; ++k) {
                line(QString("[OFFICE_%1_SEAT_%2]").arg(o).arg(k));
                line(QString("OFFICE_ID=%1").arg(o));
                // The last part is the seat number, so kSeatsPerOffice must not go above 255 if
                // this is to stay a valid address.
                line(QString("SEAT_IP=10.%1.%2.%3").arg(c).arg(j).arg(k));
                line(QString::fromUtf8("DESC=座席%1").arg(k));
                // Lays the seats on a grid 20 wide with a step of 48. Seat 1 lands at (68, 20),
                // seat 19 at (932, 20), and seat 20 starts the next row at (20, 68).
                line(QString("POS_X=%1").arg(20 + (k % 20) * 48));
                line(QString("POS_Y=%1").arg(20 + (k / 20) * 48));
            }
        }
    }
    return t;
}

// What the configuration store reads, in its order and with its literal names; returns a checksum so
// nothing is optimised away.
qint64 readAllSeats(const platform::IniFile& ini)
{
    qint64 sum = ini.readInteger(u"VERSION"_s, u"VERSION"_s, 0);
    // Adding the length of each string makes the sum depend on every value read. A missing key
    // adds its default: nothing here, but 1 for DisType, whose default is one character long.
    sum += ini.readString(u"OPTIONS"_s, u"VALUES"_s).size() +
           ini.readString(u"DisType"_s, u"VALUES"_s, u"0"_s).size();
    const int cities = ini.readInteger(u"CITY_DEFINES"_s, u"NUM"_s, 0);
    for (int i = 1; i <= cities; ++i) {
        const QString s = u"CITY_%1"_s.arg(i);
        // The id read from the file, not the loop index, names the office sections below. In the
        // generated file the two are equal.
        const int c = ini.readInteger(s, u"CITY_ID"_s, 0);
        sum += c + ini.readString(s, u"NAME"_s).size() + ini.readString(s, u"DESC"_s).size() +
               ini.readString(s, u"MAPFILE"_s).size();
        // A missing NUM reads as 0, so the loop below is skipped and the sum merely comes out
        // smaller.
        const int offices = ini.readInteger(u"CITY_%1_OFFICE"_s.arg(c), u"NUM"_s, 0);
        for (int j = 1; j <= offices; ++j) {
            const QString os = u"CITY_%1_OFFICE_%2"_s.arg(c).arg(j);
            sum += ini.readInteger(os, u"OFFICE_ID"_s, 0) + ini.readString(os, u"NAME"_s).size() +
                   ini.readString(os, u"DESC"_s).size() + ini.readString(os, u"MAPFILE"_s).size() +
                   ini.readInteger(os, u"CITY_ID"_s, 0) + ini.readInteger(os, u"POS_X"_s, 0) +
                   ini.readInteger(os, u"POS_Y"_s, 0);
        }
    }
    // Here the loop index and kOfficesPerCity are used instead of ids and counts from the file, so
    // this part fits only a cache laid out by generateCache().
    for (int c = 1; c <= cities; ++c) {
        for (int j = 1; j <= kOfficesPerCity; ++j) {
            const int o = officeId(c, j);
            const int seats = ini.readInteger(u"OFFICE_%1_SEAT"_s.arg(o), u"NUM"_s, 0);
            // Five lookups for each seat, 50,000 in all, which outweigh the few hundred for cities
            // and offices.
            for (int k = 1; k <= seats; ++k) {
                const QString ss = u"OFFICE_%1_SEAT_%2"_s.arg(o).arg(k);
                sum += ini.readInteger(ss, u"OFFICE_ID"_s, 0) + ini.readString(ss, u"SEAT_IP"_s).size() +
                       ini.readString(ss, u"DESC"_s).size() + ini.readInteger(ss, u"POS_X"_s, 0) +
                       ini.readInteger(ss, u"POS_Y"_s, 0);
            }
        }
    }
    return sum;
}

void BM_IniFileLoadAndReadSeats(benchmark::State& state)
{
    qint64 expectedSeats = 0;
    for (auto _ : state) {
        // A new object in each iteration, so that every one pays for the full load and none finds
        // data from the one before.
        platform::IniFile ini;
        if (!ini.load(g_cachePath)) {
            state.SkipWithError("cache file missing");
            return;
        }
        benchmark::DoNotOptimize(readAllSeats(ini));
        // Takes the first office as the sample: 200 * 5 * 10 = 10,000. A counter of 0 in the
        // report shows that the seat sections were not found. It costs one more lookup on the
        // clock.
        expectedSeats = ini.readInteger("OFFICE_101_SEAT", "NUM", 0) * kCities * kOfficesPerCity;
    }
    state.counters["seats"] = double(expectedSeats);
}

void BM_IniFileLoadOnly(benchmark::State& state)
{
    for (auto _ : state) {
        platform::IniFile ini;
        ini.load(g_cachePath);
        // One lookup puts the loaded data to use. What the benchmark above takes beyond this one
        // is the cost of building names and reading keys.
        benchmark::DoNotOptimize(ini.hasSection("VERSION"));
    }
}

void BM_PlainReadAndSplitLines(benchmark::State& state)
{
    qsizetype lines = 0;
    for (auto _ : state) {
        QFile file(g_cachePath);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cache file missing");
            return;
        }
        const QString text = platform::Ansi::decode(file.readAll());
        // Reset in each iteration, so that the counter gives the lines of one file and not the sum
        // over all iterations.
        lines = 0;
        // The tokens are views into text and copy nothing, so text must outlive the loop. Skipping
        // empty parts drops the one after the final CRLF.
        for (const QStringView line : QStringView(text).tokenize(u"\r\n", Qt::SkipEmptyParts)) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
        }
    }
    state.counters["lines"] = double(lines);
}

// The share of the load-and-read figure that is the caller's own: the section names it builds for
// every seat, with no file behind them.
void BM_SeatSectionNamesOnly(benchmark::State& state)
{
    for (auto _ : state) {
        qint64 sum = 0;
        for (int c = 1; c <= kCities; ++c) {
            for (int j = 1; j <= kOfficesPerCity; ++j) {
                const int o = officeId(c, j);
                // Two names for each office and one for each seat: 100 + 10,000 strings in an
                // iteration.
                sum += u"CITY_%1_OFFICE_%2"_s.arg(c).arg(j).size() + u"OFFICE_%1_SEAT"_s.arg(o).size();
                for (int k = 1; k <= kSeatsPerOffice; ++k)
                    sum += u"OFFICE_%1_SEAT_%2"_s.arg(o).arg(k).size();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_IniFileLoadAndReadSeats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniFileLoadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadAndSplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeatSectionNamesOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must live until runAndReport() returns, since its destructor removes the directory with the
    // cache file in it.
    QTemporaryDir dir;
    g_cachePath = dir.path() + "/AgentFigure.ini";
    {
        // The inner block closes the file, and so flushes it, before the benchmarks open it by its
        // path.
        QFile file(g_cachePath);
        // The order matters: the write is tried only once the directory exists and the file is
        // open. A failed write returns -1.
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write(platform::Ansi::encode(generateCache())) < 0) {
            std::fprintf(stderr, "cannot write the cache file\n");
            return 1;
        }
        std::printf("seat-map cache: %lld bytes, %d seats\n", static_cast<long long>(file.size()),
                    kCities * kOfficesPerCity * kSeatsPerOffice);
    }
    return bench::runAndReport(argc, argv, [](const bench::BenchRecorder& recorder) {
        const double plain = recorder.ms("BM_PlainReadAndSplitLines");
        bench::printRatio("IniFile load + read all seats", recorder.ms("BM_IniFileLoadAndReadSeats"),
                          "plain read + split lines", plain);
        bench::printRatio("IniFile load only", recorder.ms("BM_IniFileLoadOnly"), "plain read + split lines",
                          plain);
        // Measured against the full load and read, not against the plain read, so this ratio is a
        // share of the first figure.
        bench::printRatio("of which the caller's own section names", recorder.ms("BM_SeatSectionNamesOnly"),
                          "IniFile load + read all seats", recorder.ms("BM_IniFileLoadAndReadSeats"));
    });
}
