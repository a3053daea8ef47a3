#include "sim/CallCentreModel.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

qint64 morning()
{
    return QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch();
}

TEST(CallCentreModel, SameSeedSameHistory)
{
    sim::SimConfig config;
    config.seed = 42;
    sim::CallCentreModel a(config, morning());
    sim::CallCentreModel b(config, morning());
    EXPECT_EQ(a.stateDigest(), b.stateDigest());
    for (int i = 0; i < 600; ++i) {
        a.step();
        b.step();
    }
    EXPECT_EQ(a.stateDigest(), b.stateDigest());
    config.seed = 43;
    sim::CallCentreModel c(config, morning());
    c.advanceTo(morning() + 600 * 1000);
    EXPECT_NE(a.stateDigest(), c.stateDigest());
}

} // namespace
