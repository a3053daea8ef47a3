#pragma once

// How often a sign-in may be tried: per worker and per address, a growing pause after each failed
// try (doubling, up to a ceiling) and a cap on the tries of the last minute. A try that the
// throttle refuses checks no password and counts for nothing; a good password clears the
// failures of its worker and address. Used on the serving thread only.

#include <QHash>
#include <QHostAddress>
#include <QList>

#include <functional>

namespace sim {

struct SignInLimits
{
    int workerTriesPerMinute = 10;
    int addressTriesPerMinute = 30;
    int firstPauseMs = 500; // after the first failure; doubles with each further one
    int maxPauseMs = 30000;
};

class SignInThrottle final
{
public:
    using Clock = std::function<qint64()>; // milliseconds, never going back

    explicit SignInThrottle(SignInLimits limits = {}, Clock clock = {});

    // 0 when a try may go ahead now; else how many milliseconds are left to wait.
    qint64 waitBefore(quint16 workNo, const QHostAddress& address);
    // The outcome of a try that went ahead.
    void record(quint16 workNo, const QHostAddress& address, bool success);
    // Whether a refused try of this worker is worth a log line: the first in ten seconds is, so a
    // flood of tries does not flood the log.
    bool logRefusal(quint16 workNo);

private:
    struct Track
    {
        QList<qint64> tries; // of the last minute, oldest first
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 lastLogged = -1;
    };
    qint64 wait(Track& track, int perMinute, qint64 now) const;
    void note(Track& track, bool success, qint64 now);
    void prune(qint64 now);

    SignInLimits m_limits;
    Clock m_clock;
    QHash<quint16, Track> m_workers;
    QHash<QString, Track> m_addresses;
    qint64 m_lastPrune = 0;
};

} // namespace sim
