#pragma once
// Collects the real time of every benchmark run so the program can print each figure beside its
// reference and the ratio between them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

class BenchRecorder final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime() * unitToMs(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Milliseconds per iteration; 0 when the benchmark did not run.
    double ms(const std::string& name) const
    {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0.0 : it->second;
    }

private:
    static double unitToMs(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1.0;
        default:
            return 1e3;
        }
    }

    std::map<std::string, double> m_times;
};

inline void printRatio(const char* what, double figureMs, const char* reference, double referenceMs,
                       const char* target)
{
    const double ratio = referenceMs > 0 ? figureMs / referenceMs : 0.0;
    std::printf("%s: %.3f ms | reference %s: %.3f ms | ratio %.2f | target %s\n", what, figureMs, reference,
                referenceMs, ratio, target);
}
