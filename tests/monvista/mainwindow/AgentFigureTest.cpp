/*
 * Drives the monitor window through its menus, combos, timers and delivered passes, and checks
 * which site maps open, which controls are enabled and what is kept in the options file. A choice
 * in a combo starts TimerDelayChange, and the map opens when that delay runs out; ShowOfficeMap
 * opens one at once, and the first delivered pass opens the start-up site early. Start-up leaves a
 * choice pending as well, so tests that open maps themselves stop the timer first. The fixture
 * supplies the mocked backend, recorded dialogs and configuration files, and what a window reads
 * at start must be written before open().
 */
#include "monvista/config/UnitConfigFile.h"
#include "monvista/status/Misc.h"
#include "monvista/status/UnitDataThread.h"
#include "platform/core/VariantArray.h"
#include "tests/monvista/mainwindow/MonitorFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <memory>
#include <mutex>

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::Return;

namespace {

// Gives the entries in combo order, so one comparison covers their number, order and wording.
QStringList texts(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

} // namespace

TEST_F(MonitorTest, LayoutMenuIndexesAndEnabledCommands)
{
    TfrmAgentFigure* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("座席监控"));
    const QList<QAction*> items = w->pmOptions->actions();
    ASSERT_EQ(items.size(), 15);
    // An empty caption marks a separator. Other tests reach entries by these positions, for
    // example 7 for the window styles, so a new entry shifts their indexes too.
    const QStringList captions = {"座席标签样式", "",         "中心",     "", "设置", "地市/技能队列设置",
                                  "角色设置",     "监控窗口", "循环播放", "", "平铺", "",
                                  "编辑",         "保存",     "导出"};
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->text(), captions[i]) << i;
        EXPECT_EQ(items[i]->isSeparator(), captions[i].isEmpty()) << i;
    }
    EXPECT_EQ(items[0]->menu()->actions().size(), 7);
    EXPECT_EQ(items[0]->menu()->actions()[6]->text(), QStringLiteral("座席描述  "));
    EXPECT_EQ(items[7]->menu()->actions()[1]->text(), QStringLiteral("系统窗口"));
    // These two entries stay in the menu though hidden, which keeps the positions after them
    // unchanged.
    EXPECT_FALSE(items[9]->isVisible());
    EXPECT_FALSE(items[10]->isVisible());
    for (QAction* command :
         {w->pmiSetting, w->pmiRole, w->Action_Debug, w->actEditMode, w->actExportAllSeats})
        EXPECT_TRUE(command->isEnabled()) << command->objectName().toStdString();
    // The twins carry IDs, the visible combos names.
    EXPECT_EQ(texts(w->cbCitys), QStringList({"所有中心", "中心A", "中心B"}));
    EXPECT_EQ(texts(w->cbCitysAid), QStringList({"所有中心", "1", "2"}));
    // Entry 0 holds the "all" text here as well, so an entry has the same index in both lists:
    // site 2 is entry 2 of each.
    EXPECT_EQ(texts(w->cbOfficesAid), QStringList({"本中心所有场所", "1", "2"}));
    EXPECT_EQ(w->pcChart->tabText(0), QStringLiteral("中心"));
    EXPECT_EQ(w->pcChart->tabText(1), QStringLiteral("班组"));
    EXPECT_EQ(w->pcChart->tabPosition(), QTabWidget::South);
}

TEST_F(MonitorTest, PreselectionUsesSavedNamesAndFallsBackToTheFirstCentreAndSite)
{
    const struct
    {
        QString options;
        QString city;
        QString office;
        // The site ID behind the expected name: 场所A1 is 1, 场所A2 is 2 and 场所B1 is 3.
        quint16 opened;
    } cases[] = {
        {"", "中心A", "场所A1", 1},
        {"[9001]\r\nCityName=中心B\r\nOfficeName=场所B1\r\n", "中心B", "场所B1", 3},
        {"[9001]\r\nCityName=中心A\r\nOfficeName=场所A2\r\n", "中心A", "场所A2", 2},
        // Another worker's choice is not ours; an unknown name falls back.
        {"[7777]\r\nCityName=中心B\r\n[9001]\r\nOfficeName=无此场所\r\n", "中心A", "场所A1", 1},
    };
    for (const auto& c : cases) {
        writeOptions(c.options);
        TfrmAgentFigure* w = open();
        EXPECT_EQ(w->cbCitys->currentText(), c.city) << c.options.toStdString();
        EXPECT_EQ(w->cbOffices->currentText(), c.office) << c.options.toStdString();
        // The combos already show the choice at this point; the map itself waits for the delay.
        EXPECT_TRUE(visibleOffices().isEmpty()) << "opened before the delay";
        elapseDelay();
        EXPECT_EQ(visibleOffices(), QList<quint16>{c.opened}) << c.options.toStdString();
        // The map's title is the site name with one space in front.
        EXPECT_EQ(w->OfficeMap(c.opened)->windowTitle(), QStringLiteral(" ") + c.office);
        EXPECT_EQ(w->OfficeMap(c.opened)->Agents().size(), c.opened == 1 ? 2 : 1);
        EXPECT_EQ(w->OfficeMap(c.opened)->StatusLine, static_cast<OperationStatusLine*>(w))
            << "the map announces its operations in this window";
        closeWindow();
    }
}

// The start-up site opens as soon as the first pass is delivered, not a second later; what the
// supervisor chooses afterwards still waits for the delay.
TEST_F(MonitorTest, StartUpSiteOpensWithTheFirstPass)
{
    TfrmAgentFigure* w = open();
    EXPECT_TRUE(visibleOffices().isEmpty()) << "no pass yet";
    w->Refresh()->DeliverData(TPassData{});
    EXPECT_EQ(visibleOffices(), QList<quint16>{1});
    EXPECT_FALSE(w->TimerDelayChange->isActive()) << "nothing left for the delay";

    // The argument is a position in the combo, where 0 means all sites, so 2 is the second site of
    // the centre, with ID 2.
    chooseOffice(2);
    w->Refresh()->DeliverData(TPassData{});
    EXPECT_EQ(w->OfficeMap(2), nullptr) << "a choice is not hurried by a pass";
    elapseDelay();
    ASSERT_NE(w->OfficeMap(2), nullptr);
    EXPECT_FALSE(w->OfficeMap(2)->isHidden());
    closeWindow();

    // A map opened another way before the first pass (a located seat) is not covered up by it.
    w = open();
    // Opening a map directly also cancels the pending start-up choice; otherwise the pass below
    // would open site 1 too.
    w->ShowOfficeMap(3);
    EXPECT_FALSE(w->TimerDelayChange->isActive());
    w->Refresh()->DeliverData(TPassData{});
    EXPECT_EQ(visibleOffices(), QList<quint16>{3});
}

TEST_F(MonitorTest, AllCentresEmptiesAndDisablesTheSiteComboAndHidesTheMaps)
{
    TfrmAgentFigure* w = open();
    elapseDelay();
    ASSERT_EQ(visibleOffices(), QList<quint16>{1});
    // Leaves a site change pending when the centre is switched to "all" on the next line.
    chooseOffice(2);
    chooseCity(0);
    EXPECT_EQ(w->cbOffices->count(), 0);
    EXPECT_EQ(w->cbOfficesAid->count(), 0);
    EXPECT_FALSE(w->cbOffices->isEnabled());
    EXPECT_TRUE(visibleOffices().isEmpty());
    // The site change still pending finds "所有中心" and opens nothing.
    elapseDelay();
    EXPECT_TRUE(visibleOffices().isEmpty());
    // Another centre brings its sites back, with none chosen.
    chooseCity(2);
    EXPECT_TRUE(w->cbOffices->isEnabled());
    EXPECT_EQ(texts(w->cbOffices), QStringList({"本中心所有场所", "场所B1"}));
    // Unlike at start-up, a change of centre preselects no site, so no map follows until the user
    // picks one.
    EXPECT_EQ(w->cbOffices->currentIndex(), -1);
    EXPECT_TRUE(visibleOffices().isEmpty());
}

TEST_F(MonitorTest, SiteAndWorkGroupChoicesTakeEffectOneSecondLate)
{
    TfrmAgentFigure* w = open();
    // Drops the start-up choice; it would open site 1 and spoil the check that the first quick
    // choice is never opened.
    w->TimerDelayChange->stop();
    // Two quick site changes: only the last is opened.
    chooseOffice(1);
    chooseOffice(2);
    elapseDelay();
    EXPECT_EQ(visibleOffices(), QList<quint16>{2});
    EXPECT_EQ(w->OfficeMap(1), nullptr) << "the first choice was opened";
    // "本中心所有场所" opens every site of the centre.
    chooseOffice(0);
    elapseDelay();
    EXPECT_EQ(visibleOffices(), QList<quint16>({1, 2}));
    // Site 2 already had its map from the step before, so site 1 was the one created here.
    EXPECT_EQ(w->CurOfficeMap(), w->OfficeMap(1)) << "the map created last";
    // A site and then a work group within the second: only the work group applies.
    w->HideOfficeMaps();
    // Filled by hand, in the window's list and in the combo alike, so that there is a work group
    // to choose.
    w->FWorkGroups = {QStringLiteral("一组")};
    w->cbWorkGroups->addItem(QStringLiteral("一组"));
    // Starts from the first tab, so the move to the work group tab checked below can be seen.
    w->pcChart->setCurrentIndex(0);
    chooseCity(2);
    // First site of the second centre, which has ID 3; its map must not exist at the end.
    chooseOffice(1);
    w->cbWorkGroups->setCurrentIndex(0);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is raised
    // by hand.
    w->cbWorkGroups->activated(0);
    elapseDelay();
    EXPECT_TRUE(visibleOffices().isEmpty());
    EXPECT_EQ(w->OfficeMap(3), nullptr);
    EXPECT_EQ(w->pcChart->currentIndex(), 1);
    EXPECT_FALSE(w->TimerDelayChange->isActive());
}

TEST_F(MonitorTest, UnconfiguredOfficeIdsOpenNothingAndAnOpenedMapIsReused)
{
    TfrmAgentFigure* w = open();
    ASSERT_EQ(w->OfficeCount(), 3);
    w->TimerDelayChange->stop();
    // Three offices are configured, with IDs 1 to 3: 4 lies just above them and 0 just below.
    w->ShowOfficeMap(4);
    w->ShowOfficeMap(0);
    EXPECT_EQ(w->OfficeMap(4), nullptr);
    EXPECT_EQ(w->OfficeMap(0), nullptr);
    EXPECT_EQ(w->CurOfficeMap(), nullptr);
    w->ShowOfficeMap(3);
    TfrmOfficeMap* first = w->OfficeMap(3);
    ASSERT_NE(first, nullptr);
    w->HideOfficeMaps();
    EXPECT_TRUE(first->isHidden());
    w->ShowOfficeMap(3);
    // The same object comes back: hiding keeps a map alive, and showing it again must not build a
    // second one.
    EXPECT_EQ(w->OfficeMap(3), first);
    EXPECT_FALSE(first->isHidden());
    // A map depends on the window for its refresh object, use type and number of role images.
    EXPECT_EQ(first->RefreshData, w->Refresh());
    EXPECT_EQ(first->UseType, QStringLiteral("1"));
    EXPECT_EQ(first->RoleImageCount, 3);
}

// Office IDs are the database's and need not run from 1 to the office count: a configured office
// above the count opens like any other (the seat maps of the simulated centre number them 101...).
TEST_F(MonitorTest, AConfiguredOfficeWithAnIdAboveTheCountOpens)
{
    // Must be set before the seat map is written, and that before open(), because the window takes
    // its offices from the file.
    m_thirdOfficeId = 120;
    writeSeatMap();
    TfrmAgentFigure* w = open();
    w->TimerDelayChange->stop();
    chooseCity(2);
    chooseOffice(1);
    elapseDelay();
    EXPECT_EQ(visibleOffices(), QList<quint16>{120});
    EXPECT_EQ(w->OfficeMap(120)->Agents().size(), 1);
    // The ID has to be configured; lying near the count of 3 is not enough, and 4 still opens
    // nothing.
    w->ShowOfficeMap(4);
    EXPECT_EQ(w->OfficeMap(4), nullptr);
}

TEST_F(MonitorTest, WindowStylesSwitchTheAreasAndCommands)
{
    TfrmAgentFigure* w = open();
    struct Expect
    {
        bool charts, maps;
    };
    // Indexed by window style: 0 shows the maps, 1 the charts, 2 both.
    const Expect styles[] = {{false, true}, {true, false}, {true, true}};
    // Ends on 1 because the timer and menu checks after the loop start from the chart style.
    for (int style : {1, 2, 0, 1}) {
        w->pmOptions->actions()[7]->menu()->actions()[style]->trigger();
        const Expect& e = styles[style];
        EXPECT_EQ(w->WindowStyle(), style);
        // The style is held by the window, a global function and the refresh object; the three
        // must agree after a switch.
        EXPECT_EQ(AgentFigureWindowStyle(), style);
        EXPECT_EQ(w->Refresh()->WindowStyle(), style);
        EXPECT_EQ(!w->PanelMid->isHidden(), e.charts) << style;
        EXPECT_EQ(!w->sbVessel->isHidden(), e.maps) << style;
        EXPECT_EQ(w->cbCitys->isEnabled(), e.maps) << style;
        EXPECT_EQ(w->cbOffices->isEnabled(), e.maps) << style;
        EXPECT_EQ(w->Label2->isEnabled(), e.maps) << style;
        EXPECT_EQ(w->nSearch->isEnabled(), e.maps) << style;
        EXPECT_EQ(w->cbWorkGroups->isEnabled(), e.charts) << style;
        EXPECT_EQ(w->nLoopPlay->isEnabled(), e.charts) << style;
        EXPECT_EQ(w->spdLoopPlay->isEnabled(), e.charts) << style;
        const QList<QAction*> items = w->pmOptions->actions();
        EXPECT_EQ(items[2]->isEnabled(), e.charts) << style;
        EXPECT_EQ(items[5]->isEnabled(), e.charts) << style;
        EXPECT_EQ(items[0]->isEnabled(), e.maps) << style;
        EXPECT_EQ(items[6]->isEnabled(), e.maps) << style;
        // The hotline chart is asked one second after the switch, then every four minutes.
        EXPECT_EQ(w->TimerOrv3->isActive(), e.charts) << style;
        EXPECT_EQ(w->TimerOrv3->interval(), 1000) << style;
    }
    // Calls the timeout handler directly instead of waiting a second; it stretches the interval to
    // 4 x 60 x 1000 ms.
    w->TimerOrv3Timer();
    EXPECT_EQ(w->TimerOrv3->interval(), 240000);
    // The popup checks the current style and label style.
    w->pmOptionsPopup();
    // Style 1 was the last one triggered in the loop, so entry 1 carries the mark and entry 0 does
    // not.
    EXPECT_TRUE(w->N8->actions()[1]->isChecked());
    EXPECT_FALSE(w->N8->actions()[0]->isChecked());
    EXPECT_TRUE(w->miSetAgentLabelStyle1->actions()[lsName]->isChecked());
    // "中心" brings the charts back in the seat-window style.
    w->OnSetWindowsStyle(0);
    w->pmiShowCenterClick();
    EXPECT_FALSE(w->PanelMid->isHidden());
}

TEST_F(MonitorTest, QcParameterDecidesTheCentreFeatures)
{
    for (const char* value : {"Y", "N"}) {
        // Set before open(), because the window decides on these features while it starts.
        ON_CALL(*m_backend, getSysParam(QString("QC"), QString("6"))).WillByDefault(Return(QString(value)));
        TfrmAgentFigure* w = open();
        const bool on = QString(value) == "Y";
        EXPECT_EQ(w->CentreFeature(), on);
        EXPECT_EQ(w->nLoopPlay->isVisible(), on);
        // A child widget counts as visible only once its window is shown, so the widget checks
        // have to come after this call.
        w->show();
        EXPECT_EQ(w->cbWorkGroups->isVisible(), on);
        EXPECT_EQ(w->spdLoopPlay->isVisible(), on);
        EXPECT_TRUE(w->cbCitys->isVisible());
        EXPECT_EQ(w->N8->menuAction()->isVisible(), on);
        EXPECT_EQ(w->pmiSelect->isVisible(), on);
        closeWindow();
    }
}

TEST_F(MonitorTest, OptionsFileRoundTripKeepsOtherWorkersSections)
{
    // The label numbers are positions in the style menu: 4 is the full address, 5 the short one
    // and 6 the description.
    writeOptions("; shared by every user of this PC\r\n[OPTIONS]\r\nAGENT_LABEL=4\r\nOFFICE_LABEL=5\r\n"
                 "STATUS_VISIBLE=0\r\n\r\n; a colleague\r\n[7777]\r\nCityName=中心B\r\n");
    TfrmAgentFigure* w = open();
    EXPECT_EQ(w->AgentLabelStyle(), lsIPAddress);
    EXPECT_EQ(w->OfficeLabelStyle(), lsShortIP);
    EXPECT_FALSE(w->StatusVisible());
    elapseDelay();
    EXPECT_EQ(w->OfficeMap(1)->LabelStyle(), lsIPAddress);
    // The menu changes the open map at once and the agent label alone: AGENT_LABEL is saved as 6
    // while OFFICE_LABEL stays 5.
    w->miSetAgentLabelStyle1->actions()[lsDescription]->trigger();
    EXPECT_EQ(w->OfficeMap(1)->LabelStyle(), lsDescription);
    chooseCity(2);
    chooseOffice(1);
    // Closed without waiting for the delay: the centre and site just chosen are saved even though
    // their map was not opened.
    closeWindow();

    const platform::IniFile ini = readOptions();
    EXPECT_EQ(ini.readInteger("OPTIONS", "AGENT_LABEL", -1), 6);
    EXPECT_EQ(ini.readInteger("OPTIONS", "OFFICE_LABEL", -1), 5);
    EXPECT_EQ(ini.readString("OPTIONS", "STATUS_VISIBLE"), QStringLiteral("0"));
    EXPECT_EQ(ini.readString("9001", "CityName"), QStringLiteral("中心B"));
    EXPECT_EQ(ini.readString("9001", "OfficeName"), QStringLiteral("场所B1"));
    EXPECT_TRUE(ini.hasKey("9001", "WorkGroupName"));
    EXPECT_EQ(ini.readString("7777", "CityName"), QStringLiteral("中心B"));
    EXPECT_TRUE(ini.toData().startsWith("; shared by every user of this PC\r\n[OPTIONS]\r\n"));
    EXPECT_TRUE(ini.toData().contains("\r\n\r\n; a colleague\r\n[7777]\r\n")) << "notes and blank lines stay";
    // No temporary file may be left beside the options after a save.
    EXPECT_FALSE(QFile::exists(m_dir.file("CFG/AgentFigureOptions.ini.tmp")));

    // A label style the menu cannot show reads as the default.
    writeOptions("[OPTIONS]\r\nAGENT_LABEL=9\r\n");
    // The menu has seven entries, 0 to 6, so 9 names none of them.
    EXPECT_EQ(open()->AgentLabelStyle(), lsName);
}

// A cached options text whose figure size is no number: the monitor opens and says why.
TEST_F(MonitorTest, StartUpWithOptionsThatAreNoNumbersOpensAndSaysWhy)
{
    platform::IniFile ini;
    ini.load(m_dir.file("CFG/AgentFigure.ini"));
    // The first field is the one that cannot be read as a number; its text appears in the expected
    // message.
    ini.writeString("OPTIONS", "VALUES", "big,48,");
    ASSERT_TRUE(ini.save(m_dir.file("CFG/AgentFigure.ini")));
    const QString reason = QStringLiteral("读取INI配置文件失败：'big' 不是有效的整数值");
    // gMock tries the newest expectation first, so this catch-all must stand before the specific
    // one. In the other order it would take the expected message as well.
    EXPECT_CALL(*m_backend, writeLog(_, _)).Times(AnyNumber());
    EXPECT_CALL(*m_backend, writeLog(reason, _)).Times(1);
    // Declared outside the macro so that it can be used afterwards; it stays null if open()
    // throws.
    TfrmAgentFigure* w = nullptr;
    EXPECT_NO_THROW(w = open());
    ASSERT_TRUE(w);
    EXPECT_EQ(m_dialogs->texts(), QStringList{reason});
}

// An options file that cannot be written is logged at close, and what was there stays.
TEST_F(MonitorTest, OptionsThatCannotBeSavedAreLogged)
{
    // A directory under the file's name makes writing fail without touching any permissions.
    ASSERT_TRUE(QDir().mkpath(m_dir.file("CFG/AgentFigureOptions.ini")));
    EXPECT_CALL(*m_backend, writeLog(_, _)).Times(AnyNumber());
    // Matches the start of the text alone, so the rest of the message is left open.
    const auto saveFailure =
        ::testing::Truly([](const QString& text) { return text.startsWith("写入INI配置文件失败："); });
    EXPECT_CALL(*m_backend, writeLog(saveFailure, _)).Times(1);
    ASSERT_TRUE(open());
    closeWindow();
    EXPECT_TRUE(QFileInfo(m_dir.file("CFG/AgentFigureOptions.ini")).isDir());
}

TEST_F(MonitorTest, WithoutAHostNothingIsLoadedOrSaved)
{
    m_context->setOrvClient(nullptr);
    // Built directly because the host must be gone before the constructor runs, which would
    // otherwise fill the combos.
    m_window = new TfrmAgentFigure(nullptr, m_context);
    EXPECT_EQ(m_window->cbCitys->count(), 0);
    EXPECT_EQ(m_window->OfficeCount(), 0);
    m_window->InitMonitor();
    EXPECT_TRUE(m_window->WorkNos().empty());
    closeWindow();
    // Closing normally saves the options; without a host it must not even create the file.
    EXPECT_FALSE(QFile::exists(m_dir.file("CFG/AgentFigureOptions.ini")));
}

TEST_F(MonitorTest, ClosingIsRefusedWhileLoopPlayRuns)
{
    TfrmAgentFigure* w = open();
    // A running timer is what counts as loop play; the refusal needs no real playback.
    w->TimerLoopPlay->start();
    EXPECT_FALSE(w->close());
    // Lets pending events run, so a window wrongly marked for deletion would be gone before the
    // next check.
    settle();
    ASSERT_TRUE(m_window);
    EXPECT_EQ(m_dialogs->texts(), QStringList{"请首先停止循环播放，然后再关闭窗口"});
    // A refused close must leave the shared context as it was, because the window goes on using
    // it.
    EXPECT_EQ(m_context->orvClient(), m_client.get());
    w->TimerLoopPlay->stop();
    EXPECT_TRUE(w->close());
    settle();
    EXPECT_TRUE(m_window.isNull());
    // An accepted close clears the host, the registered window and the configuration file, so none
    // of them outlives the window.
    EXPECT_EQ(m_context->orvClient(), nullptr);
    EXPECT_EQ(m_context->monitorWindow(), nullptr);
    EXPECT_EQ(ConfigFile(), nullptr);
}

TEST_F(MonitorTest, MonitoredWorkNumbersFollowTheUseTypeAndThePermissions)
{
    m_agents = {1003, 1001, 1002};
    // Holds for the first window, until the expectations are verified and cleared: use type 1
    // takes the host's list without asking for permissions.
    EXPECT_CALL(*m_backend, storeProcedure(_, _, _)).Times(0);
    TfrmAgentFigure* w = open("1");
    // The host's list comes in as 1003, 1001, 1002 and is kept in ascending order.
    EXPECT_EQ(w->WorkNos(), (std::vector<quint16>{1001, 1002, 1003}));
    EXPECT_TRUE(w->RefreshTimer->isActive());
    EXPECT_EQ(w->RefreshTimer->interval(), 12000);
    closeWindow();
    ::testing::Mock::VerifyAndClearExpectations(&*m_backend);

    // The QC desk monitors the permitted agents of the host's list only.
    EXPECT_CALL(*m_backend, storeProcedure(QString("ORVSC_P_QC_GETCANEVTSTAFF"), QString("9001"), _))
        .WillOnce([](const QString&, const QString&, QVariant& result) {
            platform::DataPacket staff;
            staff.fieldNames = {"CCSWorkNo"};
            staff.rows = {{1003}, {1001}, {4444}};
            // The staff table travels as the fourth element of the result array, after three plain
            // values.
            result = platform::varArrayOf({"p", "9001", "0", platform::toVariant(staff)});
            return true;
        });
    w = open("0");
    // Both lists must name an agent: 1002 is not permitted and 4444 is unknown to the host, so
    // 1001 and 1003 remain.
    EXPECT_EQ(w->WorkNos(), (std::vector<quint16>{1001, 1003}));
    EXPECT_FALSE(w->PanelCheckMsg->isHidden());
    closeWindow();
}

TEST_F(MonitorTest, NoPermittedStaffClosesTheWindow)
{
    // An empty list from a successful call and a failed call must end the same way.
    for (bool callSucceeds : {true, false}) {
        // The check below compares the full list of dialogs, so the message of the previous round
        // has to go.
        m_dialogs->clear();
        EXPECT_CALL(*m_backend, storeProcedure(_, _, _))
            .WillOnce([callSucceeds](const QString&, const QString&, QVariant& result) {
                platform::DataPacket none;
                none.fieldNames = {"CCSWorkNo"};
                result = platform::varArrayOf({"p", "9001", "0", platform::toVariant(none)});
                return callSucceeds;
            });
        open("0");
        EXPECT_EQ(m_dialogs->texts(), QStringList{"您没有监控任何工号的权限！"});
        // The window closes itself during start-up; its deletion is complete once the pending
        // events have run.
        settle();
        EXPECT_TRUE(m_window.isNull());
        EXPECT_EQ(m_context->orvClient(), nullptr);
    }
}

TEST_F(MonitorTest, RefreshDoneRefreshesEveryOpenOfficeMap)
{
    TfrmAgentFigure* w = open();
    w->TimerDelayChange->stop();
    w->ShowOfficeMap(1);
    w->ShowOfficeMap(3);
    w->HideOfficeMaps(); // hidden maps are refreshed too
    TPassData pass;
    pass.Count = 2;
    pass.WorkNos = {1001, 1002};
    pass.IPs = {StrToIP("10.0.0.2"), StrToIP("10.0.0.4")};
    pass.Statuses.resize(2);
    pass.Statuses[0].setWorkNo(1001);
    pass.Statuses[0].setStatus(5);
    pass.Statuses[1].setWorkNo(1002);
    pass.Statuses[1].setStatus(7);
    w->Refresh()->DeliverData(pass);
    // The first seat of site 1 gets no agent from this pass and keeps status 0.
    EXPECT_EQ(w->OfficeMap(1)->Agents()[0]->Status().status(), 0);
    EXPECT_EQ(w->OfficeMap(1)->Agents()[1]->Status().status(), 5);
    EXPECT_EQ(w->OfficeMap(3)->Agents()[0]->Status().workNo(), 1002);

    // In the chart styles a pass without a chosen work group ends before the maps.
    w->OnSetWindowsStyle(2);
    // Differs from the 5 already shown, so a map refreshed against the rule would give itself away
    // below.
    pass.Statuses[0].setStatus(1);
    w->Refresh()->DeliverData(pass);
    EXPECT_EQ(w->OfficeMap(1)->Agents()[1]->Status().status(), 5);
}

TEST_F(MonitorTest, RefreshTimerAsksForAPassOnlyWhileSignedIn)
{
    // The data thread calls the backend meanwhile, so the mock's actions are all set before the
    // window opens; the test then changes only what they read, under their own guards.
    struct Desk
    {
        // Read on the data thread while the test changes it, hence atomic.
        std::atomic<bool> signedIn{true};
        std::mutex lock;
        QStringList traceLines;
    };
    const auto desk = std::make_shared<Desk>(); // shared: the data thread may outlive this scope
    const QString trace = QStringLiteral("C:\\MonitorDebug.txt");
    ON_CALL(*m_backend, getIsSignin()).WillByDefault([desk] { return desk->signedIn.load(); });
    // Catches the lines meant for the trace path; log calls with another target are not recorded.
    ON_CALL(*m_backend, writeLog(_, trace)).WillByDefault([desk](const QString& text, const QString&) {
        const std::lock_guard guard(desk->lock);
        desk->traceLines << text;
    });
    TfrmAgentFigure* w = open();
    for (bool signedIn : {false, true}) {
        desk->signedIn = signedIn;
        {
            // The guard needs its own block: the handler called next logs through writeLog, which
            // takes this lock, and holding it on the same thread would deadlock.
            const std::lock_guard guard(desk->lock);
            desk->traceLines.clear();
        }
        w->RefreshTimerTimer();
        // The timer must run on in both cases, or a signed-out monitor would not notice a later
        // sign-in.
        EXPECT_TRUE(w->RefreshTimer->isActive());
        // Held while the lines are read, because the data thread may still be adding to them.
        const std::lock_guard guard(desk->lock);
        EXPECT_EQ(desk->traceLines.count(signedIn ? QString("-RefreshTimer Doing & SignIn ------------->>>")
                                                  : QString("-RefreshTimer Time & SignOut-")),
                  1)
            << desk->traceLines.join(u'\n').toStdString();
    }
}
