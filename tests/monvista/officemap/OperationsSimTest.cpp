// A supervisor operation against the simulated call centre: the model takes it, and the map shows
// it with the next refresh pass.
#include "OfficeMapFixture.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/Misc.h"
#include "sim/servers/SimOrvBackend.h"
#include "tests/support/HeldSimBackend.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

class OperationsSimTest : public OfficeMapTest
{
protected:
    void SetUp() override
    {
        OfficeMapTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // Agents change status only through the operations.
        m_backend = testsupport::heldSimBackend(m_dir.filePath(QStringLiteral("centre.db")));
        ASSERT_TRUE(m_backend->isReady()) << m_backend->lastError().toStdString();
        host::setOrvBackend(m_backend);
        context->setOrvClient(&m_client);
    }
    void TearDown() override
    {
        refresh.OnRefresh = nullptr;
        refresh.StopThread();
        context->setOrvClient(nullptr);
        host::setOrvBackend(nullptr);
        OfficeMapTest::TearDown();
    }

    // An idle agent of the centre and the address of the seat it is signed in at.
    std::pair<quint16, QString> idleAgent()
    {
        return m_backend->withModel([](sim::CallCentreModel& m) -> std::pair<quint16, QString> {
            for (const sim::SimSeat& seat : m.topology().seats)
                if (seat.agent >= 0 && m.agent(seat.agent).status == sim::StatusIdle)
                    return {m.topology().agents[seat.agent].workNo, seat.ip};
            return {0, QString()};
        });
    }

    QTemporaryDir m_dir;
    std::shared_ptr<sim::SimOrvBackend> m_backend;
    TOrvClient m_client;
    int m_passes = 0;
};

TEST_F(OperationsSimTest, ForcedBusyAgentTurnsBusyWithTheNextPass)
{
    const auto [workNo, ip] = idleAgent();
    ASSERT_NE(workNo, 0);
    store.AddSeat(MakeSeat(1, StrToIP(ip), 40, 40));
    map->LoadOffice(office(1));
    refresh.OnRefresh = [this](TRefresh*) {
        ++m_passes;
        map->RefreshOffice();
    };
    refresh.SetWorkNos(1, &workNo); // starts the first pass
    QTRY_COMPARE_WITH_TIMEOUT(m_passes, 1, 20000);
    ASSERT_EQ(figure(0)->Status().workNo(), workNo);
    ASSERT_EQ(figure(0)->Status().status(), 1);

    map->popAgent()->setProperty("Tag", int(workNo));
    Q_EMIT map->popAgent()->aboutToShow();
    QAction* forceBusy = map->popAgent()->findChild<QAction*>(QStringLiteral("pmiForceBusy_old"));
    ASSERT_TRUE(forceBusy && forceBusy->isEnabled());
    forceBusy->trigger();
    // The centre has taken it; the map still shows the pass it has.
    EXPECT_EQ(m_backend->withModel([&, workNo = workNo](sim::CallCentreModel& m) {
        return m.agent(m.agentIndexOf(workNo)).status;
    }),
              sim::StatusBusy);
    EXPECT_EQ(figure(0)->Status().status(), 1);

    refresh.Refresh();
    QTRY_COMPARE_WITH_TIMEOUT(m_passes, 2, 20000);
    EXPECT_EQ(figure(0)->Status().status(), sim::StatusBusy);
}

} // namespace
