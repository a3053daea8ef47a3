#pragma once
// Shared by the benchmark programs: keeps each benchmark's real time per iteration while the usual
// table prints, so a program can print each figure beside its reference and the ratio afterwards.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <unistd.h>

namespace bench {

class BenchRecorder final : public benchmark::ConsoleReporter
{
public:
    // No colour codes when the output goes to a file or a pipe.
    BenchRecorder() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_last[key(run)] = toMs(run);
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[key(run)] = toMs(run);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Milliseconds per iteration of "BM_Name" or "BM_Name/arg": the median when the run has
    // repetitions, else the last run; 0 when the benchmark did not run.
    double ms(const std::string& name) const
    {
        if (const auto it = m_median.find(name); it != m_median.end())
            return it->second;
        const auto it = m_last.find(name);
        return it == m_last.end() ? 0.0 : it->second;
    }

private:
    // The name without the options (min_time, iterations, repeats) so callers need not repeat them.
    static std::string key(const Run& run)
    {
        const auto& name = run.run_name;
        return name.args.empty() ? name.function_name : name.function_name + '/' + name.args;
    }
    static double toMs(const Run& run)
    {
        return run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }

    std::map<std::string, double> m_last;
    std::map<std::string, double> m_median;
};

// The value below which the fraction p of the values lie (0 for none).
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// User and system CPU of a process so far, in seconds (0 when it cannot be read): the fields after
// the command's closing parenthesis in /proc/PID/stat, utime and stime.
inline double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13)
        return 0;
    return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// A time in the unit that keeps it readable: ns, us, ms or s.
inline std::string formatMs(double ms)
{
    char text[32];
    if (ms < 1e-3)
        std::snprintf(text, sizeof text, "%.1f ns", ms * 1e6);
    else if (ms < 1.0)
        std::snprintf(text, sizeof text, "%.2f us", ms * 1e3);
    else if (ms < 1e3)
        std::snprintf(text, sizeof text, "%.3f ms", ms);
    else
        std::snprintf(text, sizeof text, "%.3f s", ms / 1e3);
    return text;
}

// One line: the figure, its reference, figure / reference and, when given, the target. Nothing is
// printed when either time is missing (a filtered run).
inline void printRatio(const char* what, double figureMs, const char* reference, double referenceMs,
                       const char* target = nullptr)
{
    if (figureMs <= 0 || referenceMs <= 0)
        return;
    const double ratio = figureMs / referenceMs;
    std::printf("%s: %s | reference %s: %s | ratio %.3g", what, formatMs(figureMs).c_str(), reference,
                formatMs(referenceMs).c_str(), ratio);
    if (ratio < 1.0)
        std::printf(" (%.3gx faster than the reference)", 1.0 / ratio);
    if (target)
        std::printf(" | target %s", target);
    std::printf("\n");
}

// Widget benchmarks draw without a display unless one was asked for.
inline void useOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The body of every benchmark main(): runs the registered benchmarks through a recorder, then
// hands it to report (which may return the exit code).
template <typename Report>
int runAndReport(int& argc, char** argv, Report report)
{
    benchmark::Initialize(&argc, argv);
    BenchRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    int code = 0;
    if constexpr (std::is_same_v<std::invoke_result_t<Report, const BenchRecorder&>, int>)
        code = report(std::as_const(recorder));
    else
        report(std::as_const(recorder));
    std::fflush(stdout);
    benchmark::Shutdown();
    return code;
}

inline int runAndReport(int& argc, char** argv)
{
    return runAndReport(argc, argv, [](const BenchRecorder&) {});
}

} // namespace bench
