/*
 * Checks the monitor window's edit mode: what switching it on and off does to the refresh, the
 * labels and the open office maps, and how changes are submitted, discarded, saved to the local
 * cache or exported. Tests open the window through the fixture, trigger its actions as a user
 * would, and then look at the window, the global ConfigFile() and the files on disk. The leave
 * question and the save dialog are answered by hooks, so neither needs a user. Database answers
 * come from the mock backend, where a later expectation takes precedence over an earlier, more
 * general one.
 */
#include "monvista/config/UnitConfigFile.h"
#include "monvista/dialogs/untSetSeatImg.h"
#include "monvista/mainwindow/UnitAgentFigureEdit.h"
#include "monvista/status/Misc.h"
#include "platform/core/ProgramDir.h"
#include "tests/monvista/mainwindow/MonitorFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <unistd.h>

namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::AtLeast;

// The export's fixed lines in code page 936: lines 1-3 and line 4 up to its date, then the rest of
// line 4 and line 5, then the two office blocks of the export test (city, office, rule, empty line,
// seats).
const QByteArray kHeadBeforeDate = QByteArray::fromHex(
    "2f2f2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d"
    "2d2d2d2d2d2d2d0d0a2f2fb4b4bda8a3ba4e6f7276616e65a3acd6cabceccfb5cdb3cebbd6c3cdbcc4a3bfe90d0a2f2fd3c3"
    "cdbea3bad7f9cfafb6a8d2e5cec4bcfe0d0a2f2fc8d5c6daa3bad6cabcecd4b15b305dd3da");
const QByteArray kHeadAfterDate = QByteArray::fromHex(
    "0d0a2f2fb8f1cabda3bad7f9cfafc3e8caf6a3bad7f9cfaf4950b5d8d6b7a3a8d7f9cfafc3e8caf6bfc9c4dcceaabfd5a3a9"
    "0d0a");
const QByteArray kOfficeWithSeats = QByteArray::fromHex(
    "2f2fb3c7cad0a3bad6d0d0c4410d0a2f2fb3a1cbf9a3bab3a1cbf941310d0a2f2f2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d"
    "2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d0d0a0d0ac7b0cca8203a2031"
    "302e302e302e310d0a203a203139322e3136382e312e32300d0a");
// An office without seats still gets its heading block, which ends after the empty line.
const QByteArray kOfficeWithoutSeats = QByteArray::fromHex(
    "2f2fb3c7cad0a3bad6d0d0c4410d0a2f2fb3a1cbf9a3babfd5b3a1cbf90d0a2f2f2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d"
    "2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d2d0d0a0d0a");

// A file that cannot be opened reads as empty, so a test that compares two reads has to make sure
// first that the original is not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a seat from a dotted address, converted to the number the configuration stores; the
// fields not set here keep their defaults.
AF_Seat seat(quint16 office, const char* ip, const QString& description = {})
{
    AF_Seat s;
    s.OfficeID = office;
    s.IP = StrToIP(QString::fromLatin1(ip));
    s.Description = description;
    return s;
}

// Flattens a configuration into strings, so that two can be compared in one step and a mismatch
// prints readably. The records stay in list order, so a changed order counts as a difference. The
// version is not part of it and has to be compared separately.
QStringList mapRecords(const TConfigFile& c)
{
    QStringList out{c.FormatOptions(), c.DisType};
    for (const AF_City& x : c.Cities())
        out << QString("C %1 %2 %3 %4").arg(x.ID).arg(x.Name, x.Description, x.MapFile);
    for (const AF_Office& x : c.Offices())
        out << QString("O %1 %2 %3 %4 %5 %6 %7")
                   .arg(x.CityID)
                   .arg(x.ID)
                   .arg(x.Name, x.Description, x.MapFile)
                   .arg(x.PosX)
                   .arg(x.PosY);
    for (const AF_Seat& x : c.Seats())
        out << QString("S %1 %2 %3 %4 %5")
                   .arg(x.OfficeID)
                   .arg(x.IP)
                   .arg(x.Description)
                   .arg(x.PosX)
                   .arg(x.PosY);
    return out;
}

// Adds scripted answers to the monitor fixture: m_answer replies to the question asked on leaving
// edit mode, m_saveTo to the save dialog. What the window asked is kept in m_prompts and m_dialog
// for the tests to check.
class EditModeTest : public MonitorTest
{
protected:
    EditModeTest()
    {
        // Setting a hook returns the one before it, which the destructor puts back. The lambdas
        // capture this, so they must not stay installed once the fixture is gone.
        m_previousPrompt =
            SetLeaveEditPromptHook([this](QWidget*, const QString& text, const QString& caption) {
                m_prompts << caption + u'|' + text;
                return m_answer;
            });
        m_previousSave = SetSeatListSaveHook([this](QWidget*, const TSeatListSaveDialog& dialog) {
            m_dialog = dialog;
            return m_saveTo;
        });
    }
    ~EditModeTest() override
    {
        SetLeaveEditPromptHook(m_previousPrompt);
        SetSeatListSaveHook(m_previousSave);
    }

    // A change as an editing command makes it: the first office renamed.
    static void renameFirstOffice(const QString& name)
    {
        // Works on a copy and hands it back through UpdateOffice, which returns the office's ID
        // when it succeeds. The assertion ends this helper but not the test that called it.
        AF_Office office;
        ConfigFile()->GetOffice(0, office);
        office.Name = name;
        ASSERT_EQ(ConfigFile()->UpdateOffice(office), office.ID);
    }
    QString cachedFirstOfficeName() const
    {
        // Loads the file afresh on each call, so the result is what was saved to disk and not what
        // ConfigFile() holds in memory.
        platform::IniFile ini;
        ini.load(m_dir.file("CFG/AgentFigure.ini"));
        return ini.readString("CITY_1_OFFICE_1", "NAME", {});
    }

    TLeaveEditPromptHook m_previousPrompt;
    TSeatListSaveHook m_previousSave;
    QStringList m_prompts;
    // With this default an unexpected question leaves the window in edit mode instead of
    // submitting or discarding anything.
    TLeaveEditAnswer m_answer = TLeaveEditAnswer::Cancel;
    std::optional<QString> m_saveTo;
    TSeatListSaveDialog m_dialog;
};

TEST_F(EditModeTest, CommandsCarryTheirCaptionsAndAreOfferedInTheOptionsMenu)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    // While browsing, the commands that change, save or submit the map are disabled; switching the
    // mode and exporting stay available.
    const struct
    {
        QAction* action;
        const char16_t* caption;
        bool enabledBrowsing;
    } commands[] = {{w->actEditMode, u"编辑", true},  {w->actSaveToIni, u"保存", false},
                    {w->actSaveToDB, u"提交", false}, {w->actExportAllSeats, u"导出", true},
                    {w->actAdd, u"增加", false},      {w->actEdit, u"编辑", false},
                    {w->actDel, u"删除", false},      {w->actImport, u"导入", false}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        EXPECT_EQ(c.action->text(), QString::fromUtf16(c.caption));
        EXPECT_EQ(c.action->isEnabled(), c.enabledBrowsing);
    }
    EXPECT_EQ(w->actDel->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(w->actEditMode->toolTip(), QStringLiteral("进入编辑态"));
    const QList<QAction*> menu = w->pmOptions->actions();
    for (QAction* a : {w->actEditMode, w->actSaveToIni, w->actExportAllSeats})
        EXPECT_TRUE(menu.contains(a)) << a->objectName().toStdString();
    EXPECT_TRUE(w->actEditMode->isVisible());
}

// The hint of "编辑" shows where the supervisor sees it: over the item of the open options menu.
TEST_F(EditModeTest, EditHintShowsOverTheOpenMenuItem)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    w->show();
    // The first round starts in browse mode and its trigger enters edit mode; the second sees the
    // other hint and leaves again, which is why the window is no longer editing at the end.
    for (const char16_t* hint : {u"进入编辑态", u"退出编辑态"}) {
        w->pmOptions->popup(w->mapToGlobal(QPoint(10, 10)));
        // The menu has to be on screen before its item is located and the tooltip is expected to
        // show.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w->pmOptions));
        const QPoint at = w->pmOptions->actionGeometry(w->actEditMode).center();
        // Sending the help event directly avoids waiting for the hover delay. It needs the
        // position twice, once relative to the menu and once on the screen.
        QHelpEvent help(QEvent::ToolTip, at, w->pmOptions->mapToGlobal(at));
        QCoreApplication::sendEvent(w->pmOptions, &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), QString::fromUtf16(hint));
        QToolTip::hideText();
        w->pmOptions->hide();
        w->actEditMode->trigger();
    }
    EXPECT_FALSE(w->Editing());
}

TEST_F(EditModeTest, EditingStopsTheRefreshAndShowsDescriptionsLeavingBringsTheStyleBack)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    w->ShowOfficeMap(1);
    TfrmOfficeMap* map = w->CurOfficeMap();
    ASSERT_TRUE(map);
    // Styles that show the agent's name or work number give way to the seat description while
    // editing. Address styles, no label and the description itself stay as they are. One window
    // runs through all the rows, so each round also starts from the state the last one left.
    const struct
    {
        TLabelStyle before;
        TLabelStyle editing;
    } cases[] = {{lsName, lsDescription},       {lsWorkNo, lsDescription}, {lsWorkNoAndName, lsDescription},
                 {lsIPAddress, lsIPAddress},    {lsShortIP, lsShortIP},    {lsNone, lsNone},
                 {lsDescription, lsDescription}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.before));
        w->SetSeatLabelStyle(c.before);
        w->actEditMode->trigger();
        ASSERT_TRUE(w->Editing());
        EXPECT_EQ(w->AgentLabelStyle(), c.editing);
        EXPECT_EQ(map->LabelStyle(), c.editing);
        // The refresh object is gone while editing, and the map's pointer to it must be cleared as
        // well or it would dangle.
        EXPECT_EQ(w->Refresh(), nullptr);
        EXPECT_EQ(map->RefreshData, nullptr);
        EXPECT_FALSE(w->RefreshTimer->isActive());
        EXPECT_TRUE(map->EditMode());
        EXPECT_TRUE(ConfigFile()->EditMode());
        for (QAction* a : {w->actSaveToIni, w->actAdd, w->actEdit, w->actDel})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_EQ(w->actEditMode->toolTip(), QStringLiteral("退出编辑态"));

        w->actEditMode->trigger();
        ASSERT_FALSE(w->Editing());
        EXPECT_EQ(w->AgentLabelStyle(), c.before);
        // Leaving provides a refresh object again, and the open map has to be connected to that
        // same object.
        ASSERT_NE(w->Refresh(), nullptr);
        EXPECT_EQ(map->RefreshData, w->Refresh());
        EXPECT_TRUE(w->RefreshTimer->isActive());
        EXPECT_FALSE(map->EditMode());
        EXPECT_FALSE(ConfigFile()->EditMode());
        EXPECT_FALSE(w->actSaveToIni->isEnabled());
        EXPECT_EQ(w->actEditMode->toolTip(), QStringLiteral("进入编辑态"));
    }
    EXPECT_TRUE(m_prompts.isEmpty()) << "leaving without changes asks nothing";
}

// The status-list option of the options file goes to the current office map at each switch of
// edit mode, and only to that one.
TEST_F(EditModeTest, TheStatusListOptionGoesToTheCurrentMap)
{
    // The file is in place before the window opens, so the option is there from the start.
    writeOptions("[OPTIONS]\r\nSTATUS_VISIBLE=0\r\n");
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    // Opening office 2 after office 1 leaves both maps in existence with the second as the current
    // one, which gives the test a map that must stay untouched.
    w->ShowOfficeMap(1);
    w->ShowOfficeMap(2);
    TfrmOfficeMap* other = w->OfficeMap(1);
    TfrmOfficeMap* current = w->CurOfficeMap();
    ASSERT_TRUE(other && current && other != current);
    // The first trigger enters edit mode and the second leaves it, so both directions are checked.
    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing);
        w->actEditMode->trigger();
        ASSERT_EQ(w->Editing(), editing);
        EXPECT_FALSE(current->StatusVisible);
        EXPECT_TRUE(other->StatusVisible) << "not the current map";
    }
}

TEST_F(EditModeTest, MapOpenedWhileEditingIsInItsEditState)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    // Makes sure the map does not exist yet; otherwise LocateSeat would not have to create it
    // during edit mode.
    ASSERT_EQ(w->OfficeMap(3), nullptr);
    w->SetEditMode(true);
    const AF_Seat s = seat(3, "10.0.0.4");
    w->LocateSeat(nullptr, &s);
    TfrmOfficeMap* map = w->OfficeMap(3);
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->EditMode());
    ASSERT_TRUE(map->SelectedAgent());
    EXPECT_EQ(map->SelectedAgent()->Seat().IP, s.IP);
    w->SetEditMode(false);
    // The map is brought up again before its state is checked, so it does not matter whether it
    // left edit mode with the window or on being shown.
    w->ShowOfficeMap(3);
    EXPECT_FALSE(map->EditMode());
}

TEST_F(EditModeTest, LeavingWithChangesAsksAndSubmitsDiscardsOrStays)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    // The hook joins caption and text with a bar, so the part before it is the dialog's caption.
    const QString question =
        QStringLiteral("提示|配置数据已经改变，不提交到数据库而退出编辑态将放弃所做的修改\r\n\r\n"
                       "是否提交到数据库？\r\n");
    // Lets through the queries this test does not care about. The narrower expectation further
    // down is newer and takes the options query, while the others still match this one.
    EXPECT_CALL(*m_backend, openBySql(_, _, _, _)).Times(AnyNumber());

    // One window goes through the three answers in turn: Cancel stays, Yes keeps the change, No
    // drops it.
    w->actEditMode->trigger();
    renameFirstOffice(QStringLiteral("改名一"));
    m_answer = TLeaveEditAnswer::Cancel;
    w->actEditMode->trigger();
    EXPECT_EQ(m_prompts, QStringList{question});
    EXPECT_TRUE(w->Editing());
    // Triggering a checkable action flips its check mark before the question is answered, so
    // cancelling has to set it back.
    EXPECT_TRUE(w->actEditMode->isChecked());
    EXPECT_TRUE(ConfigFile()->Changed) << "cancel keeps the changes";
    EXPECT_EQ(cachedFirstOfficeName(), QStringLiteral("场所A1"));

    // Submitting keeps the changes in the local cache (there is no write to the database).
    m_answer = TLeaveEditAnswer::Yes;
    w->actEditMode->trigger();
    EXPECT_EQ(m_prompts.size(), 2);
    EXPECT_FALSE(w->Editing());
    EXPECT_EQ(cachedFirstOfficeName(), QStringLiteral("改名一"));

    // Discarding reloads from the database and leaves even when that load fails.
    w->actEditMode->trigger();
    // This second change starts from the submitted name, so the cache must still show the first
    // new name after the discard.
    renameFirstOffice(QStringLiteral("改名二"));
    EXPECT_CALL(*m_backend, openBySql(_, QString("select Options from Evaluat_AgentFigureControl"), _, _))
        .Times(AtLeast(1));
    m_answer = TLeaveEditAnswer::No;
    w->actEditMode->trigger();
    EXPECT_EQ(m_prompts.size(), 3);
    EXPECT_FALSE(w->Editing());
    EXPECT_FALSE(ConfigFile()->Changed);
    EXPECT_FALSE(ConfigFile()->LastError.isEmpty());
    EXPECT_EQ(m_dialogs->texts(), QStringList{ConfigFile()->LastError}) << "the supervisor learns why";
    EXPECT_EQ(cachedFirstOfficeName(), QStringLiteral("改名一")) << "the failed load leaves the cache alone";
}

// Database options whose sizes are no numbers: discarding shows the reason and logs it instead of
// letting the conversion error end the process; the map stays as it was.
TEST_F(EditModeTest, DiscardingWithOptionsThatAreNoNumbersShowsWhyAndKeepsTheMap)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    EXPECT_CALL(*m_backend, openBySql(_, _, _, _)).Times(AnyNumber());
    // Gives the answer for the options query. The expectation above has no action of its own, so
    // its calls fall through to this default.
    ON_CALL(*m_backend, openBySql(_, QString("select Options from Evaluat_AgentFigureControl"), _, _))
        .WillByDefault([](const QString&, const QString&, const QVariantList&, platform::DataPacket& out) {
            out.fieldNames = QStringList{"Options"};
            // The first size is not a number, and the message below quotes that very piece of the
            // text.
            out.rows = {{QStringLiteral("1x,48,")}};
            return true;
        });
    const QString reason = QStringLiteral("从数据库读取选项信息失败。'1x' 不是有效的整数值");
    EXPECT_CALL(*m_backend, writeLog(_, _)).Times(AnyNumber());
    // Being newer, this expectation takes the log line with the reason and requires it exactly
    // once; other log lines match the general one above.
    EXPECT_CALL(*m_backend, writeLog(reason, _)).Times(1);
    // Renaming an office does not change these counts, so a difference at the end would mean that
    // the failed load had cleared or replaced the map.
    const int offices = ConfigFile()->OfficeCount();
    const int listed = w->cbOffices->count();
    w->actEditMode->trigger();
    renameFirstOffice(QStringLiteral("改名"));
    m_answer = TLeaveEditAnswer::No;
    w->actEditMode->trigger();
    EXPECT_FALSE(w->Editing());
    EXPECT_EQ(m_dialogs->texts(), QStringList{reason});
    EXPECT_EQ(ConfigFile()->OfficeCount(), offices);
    EXPECT_EQ(w->cbOffices->count(), listed) << "the combos keep the map";
}

// Closing while editing stores the label style the supervisor chose, not the forced descriptions.
TEST_F(EditModeTest, ClosingWhileEditingKeepsTheChosenLabelStyle)
{
    // Work number and name are replaced by descriptions during editing, so their rows would fail
    // if the style on screen were stored. The address style is not replaced, and the last row
    // closes without editing for comparison.
    const struct
    {
        TLabelStyle chosen;
        bool editing;
    } cases[] = {{lsWorkNo, true}, {lsName, true}, {lsIPAddress, true}, {lsWorkNo, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.chosen));
        TfrmAgentFigure* w = open();
        ASSERT_TRUE(w);
        w->SetSeatLabelStyle(c.chosen);
        if (c.editing)
            w->actEditMode->trigger();
        ASSERT_EQ(w->Editing(), c.editing);
        closeWindow();
        // The default of -1 marks a missing key, so a window that stored nothing is not taken for
        // one that stored a style.
        EXPECT_EQ(readOptions().readInteger("OPTIONS", "AGENT_LABEL", -1), int(c.chosen));
    }
}

TEST_F(EditModeTest, SaveReplacesTheCacheWholeAndItReloadsIdentically)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    const QString ini = m_dir.file("CFG/AgentFigure.ini");
    const QByteArray original = readAll(ini);
    ASSERT_FALSE(original.isEmpty());
    // A second name for the old file: written in place it would change, replaced it stays as it was.
    ASSERT_EQ(::link(QFile::encodeName(ini).constData(), QFile::encodeName(ini + ".old").constData()), 0);

    ConfigFile()->SetModified(true);
    // The handler is called directly because the action is disabled while browsing and triggering
    // it would do nothing. This way the handler's own check of the mode is tested.
    w->tbtnSaveToIniClick();
    EXPECT_EQ(readAll(ini), original) << "browse mode saves nothing";

    w->SetEditMode(true);
    // The modified flag was set above while browsing, and this save must still write nothing, so
    // the flag must not carry over into edit mode.
    w->actSaveToIni->trigger();
    EXPECT_EQ(readAll(ini), original) << "nothing modified, nothing saved";

    renameFirstOffice(QStringLiteral("场所 改"));
    // This writes straight into the seat list and not through an update call, so the test sets the
    // modified flag itself. The space in the office name and the full-width comma here have to
    // survive the round trip.
    ConfigFile()->SeatsForEdit()[1].Description = QStringLiteral("前台，二号");
    ConfigFile()->SetModified(true);
    w->actSaveToIni->trigger();
    EXPECT_FALSE(ConfigFile()->Modified);
    EXPECT_TRUE(m_dialogs->texts().isEmpty());
    EXPECT_NE(readAll(ini), original);
    EXPECT_EQ(readAll(ini + ".old"), original);
    // The pattern would also catch a leftover whose name merely begins with that of the cache
    // file.
    EXPECT_EQ(QDir(m_dir.file("CFG")).entryList({"AgentFigure.ini*"}, QDir::Files),
              QStringList({"AgentFigure.ini", "AgentFigure.ini.old"}))
        << "no temporary file is left";

    // A second configuration object reads the cache from disk, so the comparison does not depend
    // on anything the first one holds in memory.
    TConfigFile reloaded;
    ASSERT_TRUE(reloaded.LoadConfig());
    EXPECT_EQ(mapRecords(reloaded), mapRecords(*ConfigFile()));
    EXPECT_EQ(reloaded.Version(), ConfigFile()->Version());
}

TEST_F(EditModeTest, ExportWritesEveryOfficeAndTheCombinedListInTheCodePage)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    TConfigFile* c = ConfigFile();
    // The map is replaced by a small known one: a city with two offices, one with a described and
    // an undescribed seat, the other empty.
    c->ClearMap();
    c->AddCity({1, QStringLiteral("中心A"), {}, {}});
    c->AddOffice({1, 1, QStringLiteral("场所A1"), {}, {}, 0, 0});
    c->AddOffice({1, 2, QStringLiteral("空场所"), {}, {}, 0, 0});
    c->AddSeat(seat(1, "10.0.0.1", QStringLiteral("前台")));
    c->AddSeat(seat(1, "192.168.1.20"));
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    m_saveTo = out.filePath("SeatList.txt");

    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    w->actExportAllSeats->trigger();
    const QDateTime after = QDateTime::currentDateTime();

    EXPECT_EQ(m_dialog.Title, QStringLiteral("把所有场所的座席定义信息保存到..."));
    EXPECT_EQ(m_dialog.Filter, QStringLiteral("文本文件(*.txt)|*.txt"));
    EXPECT_EQ(m_dialog.DefaultExt, QStringLiteral("txt"));
    EXPECT_EQ(m_dialog.FileName, QStringLiteral("SeatList.txt"));
    EXPECT_EQ(QDir(m_dialog.InitialDir), QDir(platform::programDir()));

    const QByteArray combined = readAll(out.filePath("SeatList.txt"));
    // Makes sure the 19 characters of the date are really there before they are cut out.
    ASSERT_GT(combined.size(), kHeadBeforeDate.size() + 19);
    const QByteArray stamp = combined.mid(kHeadBeforeDate.size(), 19);
    const QDateTime printed = QDateTime::fromString(QString::fromLatin1(stamp), "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(printed.isValid()) << stamp.constData();
    // The printed time has whole seconds, so the lower bound loses its milliseconds too. An export
    // started at 12:00:05.700 gives 12:00:04.700 after the second taken off above, and the bound
    // becomes 12:00:04.000.
    EXPECT_GE(printed, before.addMSecs(-before.time().msec()));
    EXPECT_LE(printed, after);
    // The date read from the combined file is used for the office files too, so the whole export
    // has to carry one and the same time.
    const QByteArray head = kHeadBeforeDate + stamp + kHeadAfterDate;
    EXPECT_EQ(readAll(out.filePath("SeatList-中心A-场所A1.txt")), head + kOfficeWithSeats);
    EXPECT_EQ(readAll(out.filePath("SeatList-中心A-空场所.txt")), head + kOfficeWithoutSeats);
    // The combined list is the office files one after the other, each with its own heading, in the
    // order the offices were added.
    EXPECT_EQ(combined, head + kOfficeWithSeats + head + kOfficeWithoutSeats);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(EditModeTest, ExportNamesOneFilePerOfficeBesideTheChosenOne)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    // City and office names go between the base name and the extension, or at the end when the
    // chosen name has none. Colons and both kinds of slash become underscores while dots stay, so
    // "../A/B\C" turns into ".._A_B_C". An office whose city ID 7 does not exist gets an empty
    // city name, hence the two dashes in a row.
    const struct
    {
        const char16_t* city;
        quint8 officeCity;
        const char16_t* office;
        const char16_t* chosen;
        const char16_t* perOffice;
    } cases[] = {
        {u"C1", 1, u"O1", u"SeatList.txt", u"SeatList-C1-O1.txt"},
        {u"C1", 1, u"O1", u"list", u"list-C1-O1"},
        // Names from the database cannot lead the file out of the folder.
        {u"C:1", 1, u"../A/B\\C", u"SeatList.txt", u"SeatList-C_1-.._A_B_C.txt"},
        {u"C1", 7, u"O1", u"SeatList.txt", u"SeatList--O1.txt"}, // the office's city is missing
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(QString::fromUtf16(k.perOffice).toStdString());
        TConfigFile* c = ConfigFile();
        c->ClearMap();
        c->AddCity({1, QString::fromUtf16(k.city), {}, {}});
        c->AddOffice({k.officeCity, 1, QString::fromUtf16(k.office), {}, {}, 0, 0});
        c->AddSeat(seat(1, "10.1.2.3", QStringLiteral("甲")));
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        m_saveTo = out.filePath(QString::fromUtf16(k.chosen));
        w->actExportAllSeats->trigger();
        QStringList expected{QString::fromUtf16(k.chosen), QString::fromUtf16(k.perOffice)};
        // The directory listing comes sorted by name, so the expected names are sorted as well.
        expected.sort();
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), expected);
        const QByteArray block = readAll(out.filePath(QString::fromUtf16(k.perOffice)));
        EXPECT_TRUE(block.endsWith(QByteArray(QByteArray::fromHex("bcd7") + " : 10.1.2.3\r\n")));
        // With a single office the combined file and the office's file have the same content.
        EXPECT_EQ(readAll(out.filePath(QString::fromUtf16(k.chosen))), block);
    }
}

TEST_F(EditModeTest, RolePicturesAreStoredAsOneBatchOnlyWhenConfirmed)
{
    TfrmAgentFigure* w = open();
    ASSERT_TRUE(w);
    TConfigFile* c = ConfigFile();
    // One role name contains a quote character. The statements are checked by their parameters,
    // which hold the role's key and its picture.
    c->RoleNames.setValue(QStringLiteral("7"), QStringLiteral("组长"));
    c->RoleNames.setValue(QStringLiteral("8"), QStringLiteral("质检'员"));
    c->RoleImages.setValue(QStringLiteral("7"), QStringLiteral("1"));
    c->RoleImages.setValue(QStringLiteral("8"), QStringLiteral("2"));
    QList<QList<host::SqlStatement>> batches;
    EXPECT_CALL(*m_backend, commonMultiSql(QString("ORVSC_SELFSQL"), _, _))
        .WillRepeatedly([&](const QString&, const QList<host::SqlStatement>& batch, bool) {
            batches.append(batch);
            return true;
        });
    for (const bool confirm : {false, true}) {
        // The click is queued before the dialog opens, because triggering the command does not
        // return until the dialog is closed; the dialog's own event loop then runs it.
        QTimer::singleShot(0, w, [w, confirm] {
            auto* dialog = w->findChild<TfrmSetRoleImage*>();
            ASSERT_TRUE(dialog);
            (confirm ? dialog->btnOK : dialog->btnCancel)->click();
        });
        w->pmiRole->trigger();
        EXPECT_EQ(w->findChild<TfrmSetRoleImage*>(), nullptr) << "the dialog is freed after use";
    }
    ASSERT_EQ(batches.size(), 1) << "cancel stores nothing";
    const QList<host::SqlStatement>& batch = batches.first();
    // One delete and then one statement per role, all in a single batch, so the stored pictures
    // are replaced as a whole.
    ASSERT_EQ(batch.size(), 3);
    EXPECT_EQ(batch[0].sql, QStringLiteral("DELETE FROM EVALUAT_ROLEIMAGE"));
    EXPECT_EQ(batch[1].params, QVariantList({QStringLiteral("7"), QStringLiteral("1")}));
    EXPECT_EQ(batch[2].params, QVariantList({QStringLiteral("8"), QStringLiteral("2")}));
}

} // namespace
