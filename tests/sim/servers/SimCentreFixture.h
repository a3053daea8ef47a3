#pragma once

#include "sim/servers/SimCallCentre.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A simulated centre on a temporary SQLite file, a hand-stepped clock and loopback feeds.
class SimCentreTest : public ::testing::Test
{
protected:
    static qint64 morning() { return QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch(); }

    // A multicast port of this test run, so parallel runs on one machine do not hear each other.
    static int multicastPort(int slot)
    {
        return 30000 + int(QCoreApplication::applicationPid() % 8000) * 4 + slot;
    }

    sim::SimCallCentreOptions baseOptions()
    {
        sim::SimCallCentreOptions o;
        o.backend.dbUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("centre.db"));
        o.backend.clock = m_clock;
        o.backend.tickMs = 0;
        o.stepThread = m_stepThread;
        return o;
    }

    void start(const sim::SimCallCentreOptions& options)
    {
        ASSERT_TRUE(m_dir.isValid());
        m_centre = std::make_unique<sim::SimCallCentre>(options);
        ASSERT_TRUE(m_centre->start()) << m_centre->errorText().toStdString();
    }

    void seconds(int n)
    {
        m_clock->advance(qint64(n) * 1000);
        m_centre->advance();
    }

    template <typename F>
    auto model(F&& f)
    {
        return m_centre->backend()->withModel(std::forward<F>(f));
    }

    // First agent whose state satisfies pred; 0 when none does.
    quint16 findAgent(const std::function<bool(const sim::AgentState&)>& pred)
    {
        return model([&](sim::CallCentreModel& m) -> quint16 {
            for (int i = 0; i < m.agentCount(); ++i) {
                if (pred(m.agent(i)))
                    return m.topology().agents[i].workNo;
            }
            return 0;
        });
    }

    quint16 statusOf(quint16 workNo)
    {
        return model([&](sim::CallCentreModel& m) { return m.agent(m.agentIndexOf(workNo)).status; });
    }

    QString extensionOf(quint16 workNo)
    {
        return model(
            [&](sim::CallCentreModel& m) { return m.topology().agents[m.agentIndexOf(workNo)].extension; });
    }

    QString staffIdOf(quint16 workNo)
    {
        return model(
            [&](sim::CallCentreModel& m) { return m.topology().agents[m.agentIndexOf(workNo)].staffId; });
    }

    bool m_stepThread = false; // the centre steps and sends on a thread of its own
    QTemporaryDir m_dir;
    std::shared_ptr<sim::ManualClock> m_clock = std::make_shared<sim::ManualClock>(morning());
    std::unique_ptr<sim::SimCallCentre> m_centre;
};
