#pragma once
// Forwards to another backend. Calls from the monitor's data thread (any thread other than the one
// that created this) note that thread's CPU clock and add up the CPU time it spends inside the
// backend, so a bench can split the data thread's cost into ours and the host's.

#include "bench/common/MeasuredBackend.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <time.h>

// Reads a CPU clock in milliseconds: 2 s and 500,000,000 ns give 2500. Only the difference of two
// readings of the same clock is of use.
inline double threadCpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class ThreadCpuBackend final : public MeasuredBackend
{
public:
    explicit ThreadCpuBackend(std::shared_ptr<host::OrvBackend> inner)
        : MeasuredBackend(std::move(inner)), m_owner(std::this_thread::get_id())
    {
    }

    // The data thread's CPU clock, once it has called; false before.
    bool dataThreadClock(clockid_t& clock) const
    {
        // The lock keeps the id and the flag a matching pair. The id can be read from another
        // thread, but only while the thread it belongs to is alive.
        std::lock_guard lock(m_mutex);
        clock = m_dataClock;
        return m_haveDataClock;
    }
    // Nanoseconds to milliseconds, so 2,500,000 gives 2.5. A call still running is not in the sum
    // until it returns.
    double insideMs() const { return double(m_insideNs.load()) / 1e6; }
    // Status passes started (one system-status query each).
    int passes() const { return m_passes.load(); }

    bool querySysStatus(TDBCCC_SYSTEM_INFO& o) override
    {
        if (std::this_thread::get_id() != m_owner)
            ++m_passes;
        return MeasuredBackend::querySysStatus(o);
    }

protected:
    // Only the data thread's calls count; the owner's give NaN and are left out.
    double begin() override
    {
        if (std::this_thread::get_id() == m_owner)
            return std::nan("");
        clockid_t clock{};
        pthread_getcpuclockid(pthread_self(), &clock);
        {
            std::lock_guard lock(m_mutex);
            m_dataClock = clock;
            m_haveDataClock = true;
        }
        return threadCpuMs(CLOCK_THREAD_CPUTIME_ID);
    }
    void end(double begun) override
    {
        if (!std::isnan(begun))
            m_insideNs += qint64((threadCpuMs(CLOCK_THREAD_CPUTIME_ID) - begun) * 1e6);
    }

private:
    std::thread::id m_owner;
    mutable std::mutex m_mutex;
    // Has a meaning only once m_haveDataClock is true; both are read and written under m_mutex.
    clockid_t m_dataClock{};
    bool m_haveDataClock = false;
    std::atomic<qint64> m_insideNs{0};
    std::atomic<int> m_passes{0};
};
