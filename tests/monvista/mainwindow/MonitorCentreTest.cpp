// The real monitor window on a desktop of a shared centre: its data passes and saves go through the
// remote backend to the centre, and what another desktop does there shows in this one.

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigDB.h"
#include "monvista/dialogs/untSetSeatImg.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "monvista/officemap/UnitOfficeMap.h"
#include "monvista/status/UnitDataThread.h"
#include "tests/support/CentreFixture.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempProgramDir.h"

#include <QPointer>
#include <QTest>

namespace {

// The process-wide backend is set to a desktop the fixture owns.
std::shared_ptr<host::OrvBackend> borrowed(host::RemoteOrvBackend& desk)
{
    // The deleter does nothing, so dropping the pointer leaves the desktop to its owner. In return
    // the backend must be reset before the fixture destroys its desktops.
    return std::shared_ptr<host::OrvBackend>(&desk, [](host::OrvBackend*) {});
}

class MonitorCentreTest : public CentreTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        CentreTest::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so the failure
        // has to be checked here before a desktop is used.
        if (HasFatalFailure())
            return;
        m_own = &desk(1000);
        QString error;
        // Fetches the centre's files into the temporary program directory before any test opens
        // the window.
        ASSERT_TRUE(m_own->syncFiles(m_program.path(), &error)) << error.toStdString();
        host::setOrvBackend(borrowed(*m_own));
        m_context->setOrvClient(&m_client);
    }
    void TearDown() override
    {
        // The order matters: the window goes first, while its client and backend are still set,
        // then both are detached, and the base class ends the centre last.
        if (m_window)
            m_window->close();
        // Handling events can schedule further deletions, so the two steps are repeated a few
        // times.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        // The guarded pointer is null if closing has already deleted the window, and deleting null
        // does nothing.
        delete m_window.data();
        m_context->setOrvClient(nullptr);
        host::setOrvBackend(nullptr);
        CentreTest::TearDown();
    }

    TfrmAgentFigure* open()
    {
        m_window = new TfrmAgentFigure(nullptr, m_context);
        m_context->setMonitorWindow(m_window);
        m_window->sUseType = QStringLiteral("1");
        m_window->InitMonitor();
        m_window->resize(1000, 700);
        // A long interval keeps the timer from adding passes of its own during a test, so a
        // counted pass is the initial one or one the test asked for.
        m_window->SetRefreshInterval(3600);
        // The window's own handler is wrapped and not replaced: the pass is counted and its data
        // still reaches the maps.
        const auto deliver = m_window->Refresh()->OnRefresh;
        m_window->Refresh()->OnRefresh = [this, deliver](TRefresh* r) {
            ++m_passes;
            deliver(r);
        };
        return m_window;
    }

    // Searches the current office map, so a map must be open; returns null when no figure there
    // has the work number.
    const TAgentImage* figureOf(quint16 workNo) const
    {
        for (const TAgentImage* figure : m_window->CurOfficeMap()->Agents()) {
            if (figure->Status().workNo() == workNo)
                return figure;
        }
        return nullptr;
    }

    // Reads the state from the centre's model itself, which gives the tests a value to compare
    // that did not pass through the window.
    quint16 centreStatus(quint16 workNo)
    {
        return model([workNo](sim::CallCentreModel& m) { return m.agent(m.agentIndexOf(workNo)).status; });
    }

    TempProgramDir m_program;
    const std::shared_ptr<host::MonvistaContext> m_context = std::make_shared<host::MonvistaContext>();
    TOrvClient m_client;
    testsupport::ScopedDialogRecorder m_dialogs;
    host::RemoteOrvBackend* m_own = nullptr;
    QPointer<TfrmAgentFigure> m_window;
    int m_passes = 0;
};

TEST_F(MonitorCentreTest, TheMapShowsTheCentresAgentsAndAStateForcedByAnotherDesktop)
{
    TfrmAgentFigure* w = open();
    // Waits for both the first pass and a current map, since the loop below needs the figures of
    // that map.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_passes >= 1 && w->CurOfficeMap() != nullptr; }, 10000));
    quint16 idle = 0;
    int shown = 0;
    for (const TAgentImage* figure : w->CurOfficeMap()->Agents()) {
        const quint16 workNo = figure->Status().workNo();
        // Figures without a work number have no agent to compare with the centre.
        if (workNo == 0)
            continue;
        ++shown;
        EXPECT_EQ(figure->Status().status(), centreStatus(workNo)) << workNo;
        // Keeps the first idle agent found, whom the other desktop then forces busy.
        if (!idle && figure->Status().status() == sim::StatusIdle)
            idle = workNo;
    }
    ASSERT_GT(shown, 0) << "the first site's signed-in agents are on the map";
    ASSERT_NE(idle, 0);

    auto& other = desk(supervisor(1));
    ASSERT_TRUE(other.doCcsForceBusy(QString::number(idle)));
    ASSERT_EQ(centreStatus(idle), sim::StatusBusy);
    nextPass();
    // The count is taken before the refresh is requested, so the wait ends with a new pass and not
    // with an earlier one.
    const int before = m_passes;
    w->Refresh()->Refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_passes > before; }, 10000));
    ASSERT_NE(figureOf(idle), nullptr);
    // The figure is looked up again after the pass, and its state can have come from the centre
    // alone, as this window never issued the command.
    EXPECT_EQ(figureOf(idle)->Status().status(), sim::StatusBusy);
}

TEST_F(MonitorCentreTest, RolePicturesSavedByOneDesktopAreReadByAnother)
{
    platform::NameValueList pictures;
    pictures.addPair(QStringLiteral("1"), QStringLiteral("2"));
    pictures.addPair(QStringLiteral("2"), QStringLiteral("0"));
    ASSERT_TRUE(SaveRoleImages(&m_client, pictures));

    // Switches the process-wide backend to another desktop, so the read below goes through that
    // connection and not the one that saved.
    host::setOrvBackend(borrowed(desk(supervisor(1))));
    platform::NameValueList read;
    ASSERT_TRUE(TConfigDB(m_context.get()).LoadRoleImages(read));
    EXPECT_EQ(read.count(), 2);
    EXPECT_EQ(read.value(QStringLiteral("1")), QStringLiteral("2"));
    // A picture value of 0 must come back as a stored entry and not be dropped as if it were
    // unset.
    EXPECT_EQ(read.value(QStringLiteral("2")), QStringLiteral("0"));
}

} // namespace
