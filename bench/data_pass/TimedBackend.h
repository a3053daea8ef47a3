#pragma once
// Forwards to another backend and adds up the wall time the reads spend inside it.

#include "bench/common/MeasuredBackend.h"

#include <atomic>
#include <chrono>

class TimedBackend final : public MeasuredBackend
{
public:
    using MeasuredBackend::MeasuredBackend;

    // Converts the nanosecond total, so 2,500,000 becomes 2.5. A call still running is not in it
    // yet, because its time is added at the end.
    double insideMs() const { return double(m_insideNs.load()) / 1e6; }
    // Best called while no call is under way: one that began earlier adds its whole duration to
    // the new total when it returns.
    void reset() { m_insideNs = 0; }

protected:
    double begin() override { return nowNs(); }
    void end(double begun) override { m_insideNs += static_cast<long long>(nowNs() - begun); }

private:
    static double nowNs()
    {
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    }

    // Nanoseconds as an integer, so many short calls add up without rounding.
    std::atomic<long long> m_insideNs{0};
};
