#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <atomic>

namespace sim {

// Where the model takes its time from: milliseconds since the epoch, in the model's local time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
};

// Wall-clock time.
class RealClock final : public Clock
{
public:
    qint64 nowMs() const override;
};

// Wall-clock elapsed time multiplied by a factor, from a given start.
class AcceleratedClock final : public Clock
{
public:
    explicit AcceleratedClock(double factor, qint64 startMs = -1);
    qint64 nowMs() const override;

private:
    double m_factor;
    qint64 m_startMs;
    QElapsedTimer m_elapsed;
};

// Time that moves only when told to (tests, benchmarks, scripted runs).
class ManualClock final : public Clock
{
public:
    explicit ManualClock(qint64 startMs) : m_nowMs(startMs) {}
    qint64 nowMs() const override { return m_nowMs.load(); }
    void advance(qint64 ms) { m_nowMs.fetch_add(ms); }
    void set(qint64 ms) { m_nowMs.store(ms); }

private:
    std::atomic<qint64> m_nowMs;
};

} // namespace sim
