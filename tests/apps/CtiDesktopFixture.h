#pragma once

// A CTI desktop on a simulated call centre of its own: a temporary SQLite file, a hand-stepped
// clock, a CTI server on a free loopback port, and multicast groups and ports of this run (set in
// the centre's parameters before it starts, so the add-in and the centre agree on them).

#include "apps/monvista-cti-host/CtiDesktop.h"
#include "platform/controls/OcxMain.h"
#include "sim/model/SimClock.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class CtiDesktopTest : public ::testing::Test
{
public:
    static constexpr int kAgents = 40;
    static constexpr int kWaitMs = 10000;

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the desktop; library empty: the add-in's classes of this program.
    void startDesktop(const QString& library = {});

    // Moves the simulated time on a second at a time, sending what changed.
    void seconds(int n);
    template <typename F>
    auto model(F&& f)
    {
        return m_desktop->centre().backend()->withModel(std::forward<F>(f));
    }
    quint16 idleAgent();
    quint16 statusOf(quint16 workNo);
    QString extensionOf(quint16 workNo);

    // Waits until the agent grid shows this report for the extension.
    bool waitForReport(const QString& extension, int report);
    QString reportShown(const QString& extension) const;

    QTemporaryDir m_dir;
    QString m_previousProgramDir;
    std::shared_ptr<sim::ManualClock> m_clock;
    support::MessageBoxRecorder m_boxes;
    std::unique_ptr<host::CtiDesktop> m_desktop;
    platform::OcxMain* m_control = nullptr;
    QString m_dbUrl;

private:
    void seedCentre();
};
