#pragma once
// The simulated call centre in a database file on a clock that moves only when a test moves it, so
// that agents change only through what the test does.

#include "sim/model/SimClock.h"
#include "sim/servers/SimOrvBackend.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <memory>

namespace testsupport {

inline std::shared_ptr<sim::ManualClock> heldClock(const QDate& day = QDate(2026, 3, 10))
{
    return std::make_shared<sim::ManualClock>(QDateTime(day, QTime(10, 0)).toMSecsSinceEpoch());
}

inline std::shared_ptr<sim::SimOrvBackend>
heldSimBackend(const QString& dbFile, std::shared_ptr<sim::ManualClock> clock = heldClock())
{
    sim::SimBackendOptions options;
    options.dbUrl = QStringLiteral("sqlite:") + dbFile;
    options.clock = std::move(clock);
    options.tickMs = 0;
    return std::make_shared<sim::SimOrvBackend>(options);
}

} // namespace testsupport
