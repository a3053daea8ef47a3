/*
 * One clock returns system time; the other scales elapsed time, so at factor 60 a real second
 * moves it by a minute.
 */
#include "sim/model/SimClock.h"

#include <QDateTime>

namespace sim {

qint64 RealClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A factor of zero or less becomes 1; a negative start means now.
AcceleratedClock::AcceleratedClock(double factor, qint64 startMs)
    : m_factor(factor > 0.0 ? factor : 1.0),
      m_startMs(startMs >= 0 ? startMs : QDateTime::currentMSecsSinceEpoch())
{
    m_elapsed.start();
}

qint64 AcceleratedClock::nowMs() const
{
    return m_startMs + qint64(double(m_elapsed.elapsed()) * m_factor);
}

} // namespace sim
