// FrmMain's load sequence, layout, keys and unload, driven through cInClass as the host does.

#include "monvista_cti/entry/FrmMain.h"
#include "monvista_cti/dialogs/FrmFind.h"
#include "monvista_cti/entry/cInClass.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/component/RunningObjectTable.h"
#include "platform/controls/OcxMain.h"
#include "platform/controls/VantrelQueue.h"
#include "platform/widgets/WindowHandle.h"
#include "tests/monvista_cti/entry/CtiTestHost.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// What the form asked of its parts. It is shared with them because the form and its parts can be
// gone before a test reads the counts.
struct PartsLog
{
    QStringList pushes;
    QStringList aux;
    int sessions = 0;
    int logouts = 0;
    // Not owned: the form holds the window, so the pointer is valid only as long as the form is.
    QWidget* auxWindow = nullptr;
};

class FakeSession final : public CtiSession
{
public:
    explicit FakeSession(std::shared_ptr<PartsLog> log) : m_log(std::move(log)) {}
    qint32 Logout() override { return ++m_log->logouts, 1; }

private:
    std::shared_ptr<PartsLog> m_log;
};

// Takes the place of the form's real parts, so a load opens no CTI session and no real auxiliary
// window; each request is written to the log instead.
class RecordingParts final : public FrmMainParts
{
public:
    explicit RecordingParts(std::shared_ptr<PartsLog> log) : m_log(std::move(log)) {}
    void changeAgentID(FrmMainState&, const QString& agentId, const QString& extension, const QString& ani,
                       const QString& dnis, qint16 reportId) override
    {
        // The fields keep their places when empty: "1001|6001|||100" is agent 1001 on extension
        // 6001 with no ani or dnis and report 100.
        m_log->pushes << QStringList{agentId, extension, ani, dnis, QString::number(reportId)}.join(u'|');
    }
    std::unique_ptr<CtiSession> createCtiSession(FrmMainState&) override
    {
        ++m_log->sessions;
        return std::make_unique<FakeSession>(m_log);
    }
    std::unique_ptr<QWidget> openAuxWindow(FrmMainState&, const QString& ip, qint32 port,
                                           qint32 local) override
    {
        m_log->aux << QStringLiteral("%1|%2|%3").arg(ip).arg(port).arg(local);
        auto window = std::make_unique<QWidget>();
        window->show(); // the caller must hide it
        // Noted before the return hands the ownership to the form.
        m_log->auxWindow = window.get();
        return window;
    }

private:
    std::shared_ptr<PartsLog> m_log;
};

class FrmMainTest : public ::testing::Test
{
protected:
    FrmMainTest()
    {
        Module1::setUiLanguage(Module1::UiLanguage::English);
        m_host.setParameter(QStringLiteral("QUEIP"), QStringLiteral("127.0.0.1"));
        m_host.setParameter(QStringLiteral("QUEUE"), QStringLiteral("6581,6582"));
        m_host.addStaff(QStringLiteral("1001"), QStringLiteral("6001"), QStringLiteral("Ann"));
        m_host.addStaff(QStringLiteral("1002"), QStringLiteral("6002"), QStringLiteral("Bob"));
    }
    ~FrmMainTest() override
    {
        delete m_component.loadedForm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Module1::setUiLanguage(std::nullopt);
    }

    FrmMain& start()
    {
        QString name = QStringLiteral("Monvista");
        QVariant hostObject = QVariant::fromValue<QObject*>(&m_host.hostInterface());
        QVariant para;
        EXPECT_EQ(m_component.StartMe(name, hostObject, para), 0) << m_component.LastError().toStdString();
        FrmMain* form = m_component.loadedForm();
        EXPECT_NE(form, nullptr);
        return *form;
    }
    QStringList loadErrors() const { return m_boxes.texts().filter(QStringLiteral("FormLoad Error")); }
    static QTableWidget* grid(FrmMain& form) { return form.state().OcxMain1->findChild<QTableWidget*>(); }

    support::MessageBoxRecorder m_boxes;
    std::shared_ptr<PartsLog> m_log = std::make_shared<PartsLog>();
    CtiTestHost m_host;
    cInClass m_component{[log = m_log] { return std::make_unique<RecordingParts>(log); }};
};

TEST_F(FrmMainTest, LoadFillsTheAgentGridAndStartsEveryPart)
{
    m_host.setParameter(QStringLiteral("SHOWMS"), QStringLiteral("2"));
    FrmMain& form = start();
    EXPECT_TRUE(loadErrors().isEmpty()) << loadErrors().join(u'\n').toStdString();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Monvista"));
    EXPECT_FALSE(form.isVisible()) << "the host shows the window, not the component";
    platform::OcxMain& agents = *form.state().OcxMain1;
    EXPECT_EQ(agents.DisplayOption(), 2);
    EXPECT_TRUE(agents.isActive());
    EXPECT_EQ(agents.userKey(), QStringLiteral("KEY1000"));
    // One row for each of the two staff members the fixture adds.
    EXPECT_EQ(grid(form)->rowCount(), 2);
    EXPECT_NE(form.state().mMonitorClassAgent, nullptr);
    EXPECT_EQ(m_log->sessions, 1);
    EXPECT_EQ(form.stepMarker(), FrmMain::kMarkerLayout);
    EXPECT_EQ(m_component.GetFormHwnd(), platform::handleOf(&form));
}

// The controls' headers, menu and status line follow the interface language of the resource texts.
class FrmMainLanguageTest : public FrmMainTest, public ::testing::WithParamInterface<Module1::UiLanguage>
{
};

TEST_P(FrmMainLanguageTest, ControlsShowTheInterfaceLanguageOnly)
{
    const bool chinese = GetParam() == Module1::UiLanguage::Chinese;
    // Replaces the English set by the fixture; it must come before start(), which loads the texts.
    Module1::setUiLanguage(GetParam());
    FrmMain& form = start();
    QStringList texts{form.windowTitle(),
                      form.state().OcxMain1->findChild<QLabel*>(QStringLiteral("StatusLine"))->text()};
    for (QTableWidget* table : form.findChildren<QTableWidget*>()) {
        for (int col = 0; col < table->columnCount(); ++col)
            texts << table->horizontalHeaderItem(col)->text();
    }
    for (QAction* action : form.state().OcxMain1->contextMenu()->actions()) {
        // A separator has no text to show and would fail the Chinese run, where each text must
        // contain a Han character.
        if (!action->isSeparator())
            texts << action->text();
    }
    // At least 26 texts: the title and the status line, 12 column headers and 12 menu entries.
    // Without this lower bound the loop below would also pass if the searches found next to
    // nothing.
    ASSERT_GE(texts.size(), 2 + 9 + 3 + 12);
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    // Works in both directions: in Chinese each text needs a Han character, in English none may
    // have one.
    for (const QString& text : texts)
        EXPECT_EQ(text.contains(han), chinese) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, FrmMainLanguageTest,
                         ::testing::Values(Module1::UiLanguage::Chinese, Module1::UiLanguage::English));

// QUEHEI is a height in twips, taken from the leading number: " 800x" gives 800. "x800" has no
// leading number and falls back to 1605, as do a missing row, zero and a negative value.
TEST_F(FrmMainTest, QueueHeightFromQuehei)
{
    const struct
    {
        const char* value; // nullptr: no row
        qint32 twips;
    } cases[] = {{nullptr, 1605}, {"0", 1605}, {"-20", 1605}, {"800", 800}, {" 800x", 800}, {"x800", 1605}};
    for (const auto& c : cases) {
        if (c.value)
            m_host.setParameter(QStringLiteral("QUEHEI"), QString::fromLatin1(c.value));
        else
            m_host.removeParameter(QStringLiteral("QUEHEI"));
        FrmMain& form = start();
        EXPECT_EQ(form.state().QueueHeight, c.twips) << (c.value ? c.value : "(missing)");
        EXPECT_EQ(form.state().VantrelQueue1->height(), FrmMain::twipsToPixels(c.twips));
        // Closing alone leaves the form waiting for its deferred deletion. Sending those events
        // removes it, so the next pass loads a new form that reads the changed parameter.
        form.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmMainTest, LayoutStacksTheControlsOrLetsTheAgentsFillTheWindow)
{
    m_host.setParameter(QStringLiteral("QUEHEI"), QStringLiteral("1500")); // 100 px
    FrmMain& form = start();
    form.resize(640, 480);
    // Called directly because the form is hidden, and Qt holds back the resize event of a hidden
    // window until it is shown.
    form.Form_Resize();
    EXPECT_EQ(form.state().VantrelQueue1->geometry(), QRect(0, 0, 640, 100));
    // The agents get what the queue leaves: 480 - 100 = 380 pixels, starting at 100.
    EXPECT_EQ(form.state().OcxMain1->geometry(), QRect(0, 100, 640, 380));

    // Lower than the queue: the queue keeps its height, the agents keep theirs and end at the bottom.
    form.resize(300, 60);
    form.Form_Resize();
    EXPECT_EQ(form.state().VantrelQueue1->geometry(), QRect(0, 0, 300, 100));
    EXPECT_EQ(form.state().OcxMain1->height(), 380);
    // Qt's bottom() is top + height - 1, hence the + 1. With the height still 380 and the end at
    // 60, the top lies at -320, behind the queue.
    EXPECT_EQ(form.state().OcxMain1->geometry().bottom() + 1, 60);
}

TEST_F(FrmMainTest, BlankQueueServerHidesTheQueueMonitor)
{
    // Only blanks, which count as no server just as an empty text would. The agents then start at
    // 0 instead of below the queue.
    m_host.setParameter(QStringLiteral("QUEIP"), QStringLiteral("   "));
    FrmMain& form = start();
    form.resize(500, 300);
    form.Form_Resize();
    EXPECT_TRUE(form.state().VantrelQueue1->isHidden());
    EXPECT_EQ(form.state().OcxMain1->geometry(), QRect(0, 0, 500, 300));
}

// Only "1" hides idle queues; "2" and an empty value do not. The queue names are the same in all
// three cases, so the mark put in front of the list does not end up in the first name.
TEST_F(FrmMainTest, NotsquPutsTheNotShowMarkInFrontOfTheQueueList)
{
    for (const auto& [notShow, hides] : {std::pair{"1", true}, std::pair{"2", false}, std::pair{"", false}}) {
        m_host.setParameter(QStringLiteral("NOTSQU"), QString::fromLatin1(notShow));
        FrmMain& form = start();
        EXPECT_EQ(form.state().VantrelQueue1->hidesIdleQueues(), hides) << notShow;
        EXPECT_EQ(form.state().VantrelQueue1->queues(),
                  (QStringList{QStringLiteral("6581"), QStringLiteral("6582")}));
        form.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrmMainTest, AgentMapKeepsTheFirstRowOfAnExtensionAndAgentf2PushesIt)
{
    // Trimmed, this is extension 6001 again, which agent 1001 already has; the earlier row wins.
    // Agent 1004 is not ONLINE and is left out. Four staff rows therefore give a map of two.
    m_host.addStaff(QStringLiteral("1003"), QStringLiteral(" 6001 "), QStringLiteral("Cid"));
    m_host.addStaff(QStringLiteral("1004"), QStringLiteral("6004"), QStringLiteral("Dan"),
                    QStringLiteral("OFFLINE"));

    m_host.setParameter(QStringLiteral("AGENTF"), QStringLiteral("1"));
    FrmMain& first = start();
    EXPECT_EQ(first.state().AgentIdMode, 1);
    EXPECT_EQ(first.state().AgentMap.size(), 2);
    EXPECT_EQ(first.state().AgentMap.value(QStringLiteral("6001")), QStringLiteral("1001"));
    EXPECT_FALSE(first.state().AgentMap.contains(QStringLiteral("6004")));
    // Mode 1 fills the map but reports nothing to the parts; mode 2 below also sends one
    // changeAgentID for each entry.
    EXPECT_TRUE(m_log->pushes.isEmpty());
    first.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    m_host.setParameter(QStringLiteral("AGENTF"), QStringLiteral("2"));
    start();
    EXPECT_EQ(m_log->pushes,
              (QStringList{QStringLiteral("1001|6001|||100"), QStringLiteral("1002|6002|||100")}));
}

// The fixture's two agents are in the table, so the empty map comes from mode 0 and not from a
// lack of staff.
TEST_F(FrmMainTest, AgentfMissingLeavesTheMapEmpty)
{
    FrmMain& form = start();
    EXPECT_EQ(form.state().AgentIdMode, 0);
    EXPECT_EQ(form.state().AgentMap.size(), 0);
}

TEST_F(FrmMainTest, AuxiliaryWindowOnlyForAuxlmt1)
{
    m_host.setParameter(QStringLiteral("AUXIP"), QStringLiteral("239.1.1.1"));
    m_host.setParameter(QStringLiteral("AUXPOR"), QStringLiteral("9001"));
    m_host.setParameter(QStringLiteral("AUXLOC"), QStringLiteral("9002"));
    // The case that opens the window comes last because the log is not cleared between passes: one
    // entry is expected then, and none before.
    for (const char* limit : std::initializer_list<const char*>{"2", nullptr, "1"}) {
        if (limit)
            m_host.setParameter(QStringLiteral("AUXLMT"), QString::fromLatin1(limit));
        FrmMain& form = start();
        EXPECT_EQ(m_log->aux.size(), limit && QByteArray(limit) == "1" ? 1 : 0)
            << (limit ? limit : "(missing)");
        if (!m_log->aux.isEmpty()) {
            EXPECT_EQ(m_log->aux.first(), QStringLiteral("239.1.1.1|9001|9002"));
            EXPECT_EQ(form.state().FrmAux.get(), m_log->auxWindow);
            // The part returned the window already shown, so it is the form that hid it.
            EXPECT_TRUE(m_log->auxWindow->isHidden());
        }
        form.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An object to register as the running soft phone. Because of Q_OBJECT in a .cpp file,
// FrmMainTest.moc has to be included at the end.
class PhoneStandIn final : public QObject
{
    Q_OBJECT
};

// The whole of SOFAGN must be a number of at least 1, blanks around it aside: " 1 " and "1.5"
// attach the phone, "1x" and "0.5" do not. If the value asks for a phone and none is running, the
// load goes on and the host is sent a message.
TEST_F(FrmMainTest, SoftPhoneIsAttachedOnlyForAStrictSofagnOfAtLeastOne)
{
    QSignalSpy messages(m_host.hostInterface().HostLogger(), &host::CtiLogger::messageReported);
    const struct
    {
        const char* sofagn;
        bool running;
        int attached;
        bool notRunningMessage;
    } cases[] = {
        {"1x", true, 0, false},  {"0.5", true, 0, false}, {"", true, 0, false},
        {"1.5", true, 1, false}, {" 1 ", true, 1, false}, {"1", false, 0, true},
    };
    // Sets the two ways of reading numbers side by side in one load: "800x" is good enough for the
    // queue height, while "1x" is refused for SOFAGN.
    m_host.setParameter(QStringLiteral("QUEHEI"), QStringLiteral("800x"));
    for (const auto& c : cases) {
        messages.clear();
        // Declared inside the loop but ahead of the form, which is closed and deleted before the
        // phone is revoked and goes out of scope.
        PhoneStandIn phone;
        // The cookie 0 stands for nothing registered, so the revoke at the end is skipped for it.
        const int cookie =
            c.running ? platform::registerRunningObject(QStringLiteral("ESoftPhone.CESoftPhone"), &phone) : 0;
        m_host.setParameter(QStringLiteral("SOFAGN"), QString::fromLatin1(c.sofagn));
        FrmMain& form = start();
        EXPECT_EQ(form.state().QueueHeight, 800);
        EXPECT_EQ(form.state().SoftPhoneAttached, c.attached) << c.sofagn;
        // Comparing addresses shows that the form found this very object in the running object
        // table, not just some phone.
        EXPECT_EQ(form.state().SoftPhone.data(), c.attached ? &phone : nullptr) << c.sofagn;
        EXPECT_EQ(form.state().OcxMain1->isTelephonyReady(), c.attached == 1) << c.sofagn;
        bool reported = false;
        for (const auto& m : messages)
            reported |=
                m.at(0).toString().startsWith(QStringLiteral("未起动软电话")) && m.at(1).toInt() == 64;
        EXPECT_EQ(reported, c.notRunningMessage) << c.sofagn;
        form.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cookie)
            platform::revokeRunningObject(cookie);
    }
}

TEST_F(FrmMainTest, ShowMeAndToOtherRaiseChangeNothing)
{
    FrmMain& form = start();
    const quintptr handle = m_component.GetFormHwnd();
    QString name = QStringLiteral("Other");
    QVariant para = 5;
    EXPECT_EQ(m_component.ShowMe(name, para), 0);
    EXPECT_EQ(m_component.ToOtherRaise(name, para), 0);
    EXPECT_EQ(name, QStringLiteral("Other"));
    EXPECT_EQ(para, QVariant(5));
    EXPECT_EQ(m_component.context()->startName(), QStringLiteral("Monvista"));
    EXPECT_EQ(m_component.GetFormHwnd(), handle);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(m_component.loadedForm(), &form);
}

// Presses Ctrl+F on the agent grid; `answer` handles the open FrmFind.
void findWith(FrmMain& form, const std::function<void(FrmFind&)>& answer)
{
    bool answered = false;
    // FrmFind is modal, so keyClick does not return until it is closed. The answer has to be
    // scheduled beforehand and then runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        if (auto* find = qobject_cast<FrmFind*>(QApplication::activeModalWidget())) {
            answered = true;
            answer(*find);
        }
    });
    QTest::keyClick(form.state().OcxMain1->findChild<QTableWidget*>(), Qt::Key_F, Qt::ControlModifier);
    // Fails if Ctrl+F opened nothing or the active modal window was not an FrmFind.
    EXPECT_TRUE(answered);
}

TEST_F(FrmMainTest, CtrlFLocatesTheAgentOnlyWhenConfirmed)
{
    FrmMain& form = start();
    form.show();
    QTableWidget* table = grid(form);
    // Starts with no current cell, so that -1 after the cancelled search means the grid was left
    // alone.
    table->setCurrentCell(-1, -1);
    findWith(form, [](FrmFind& find) {
        find.TxtDN()->setText(QStringLiteral("6002"));
        find.findChild<QPushButton*>(QStringLiteral("CmdCancel"))->click();
    });
    EXPECT_EQ(table->currentRow(), -1);
    findWith(form, [](FrmFind& find) {
        find.TxtDN()->setText(QStringLiteral("6002"));
        find.findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
    });
    EXPECT_EQ(table->currentRow(), form.state().OcxMain1->rowOfExtension(QStringLiteral("6002")));
    // Needed beside the comparison above, which would also hold if both sides were -1.
    EXPECT_GE(table->currentRow(), 0);
    EXPECT_TRUE(form.findChildren<FrmFind*>().isEmpty()) << "FrmFind is unloaded after each use";
}

TEST_F(FrmMainTest, CtrlEnterShowsTheLogTextAndSwitchesTheMulticastLog)
{
    FrmMain& form = start();
    form.show();
    // Drops whatever the load has shown, so that only the box of the key press is counted.
    m_boxes.clear();
    QTest::keyClick(grid(form), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].text, QStringLiteral("log"));
    EXPECT_EQ(m_boxes.boxes()[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(form.state().mMonitorClassAgent->logSwitch(), 1);
    // The Enter key of the number pad has its own key code and modifier; it must work like Return,
    // and the second press switches the log off again.
    QTest::keyClick(grid(form), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(form.state().mMonitorClassAgent->logSwitch(), 0);
}

TEST_F(FrmMainTest, LoadFailureShowsTheStepMarkerAndKeepsTheWindow)
{
    // Without a host the monitor control cannot start: the failure comes before marker 10.
    EXPECT_NE(m_component.GetFormHwnd(), 0u);
    FrmMain* form = m_component.loadedForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(loadErrors().size(), 1);
    EXPECT_TRUE(loadErrors()[0].startsWith(QStringLiteral("0Line :FormLoad Error:ID-0:")))
        << loadErrors()[0].toStdString();
    EXPECT_EQ(form->state().mMonitorClassAgent, nullptr) << "the remaining steps are skipped";
    EXPECT_EQ(m_log->sessions, 0);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A database without the staff table: StartMonitor fails the same way.
    m_boxes.clear();
    m_host.dropTable(QStringLiteral("Staff"));
    start();
    ASSERT_EQ(loadErrors().size(), 1);
    EXPECT_TRUE(loadErrors()[0].startsWith(QStringLiteral("0Line :FormLoad Error:ID-0:")));
    EXPECT_NE(m_component.loadedForm(), nullptr);
}

TEST_F(FrmMainTest, UnloadLogsOutAndHandsTheStartNameBack)
{
    FrmMain& form = start();
    form.close();
    EXPECT_EQ(m_log->logouts, 1);
    EXPECT_EQ(m_host.hostInterface().HostLoader()->releasedNames(), QStringList{QStringLiteral("Monvista")});
    EXPECT_EQ(m_component.loadedForm(), nullptr);
    // CloseMe drops the host objects; the next load has none.
    EXPECT_EQ(m_component.CloseMe(), 0);
    EXPECT_EQ(m_component.context()->connection(), nullptr);
    EXPECT_EQ(m_component.context()->hostInterface(), nullptr);
    EXPECT_EQ(m_component.context()->converter(), nullptr);
}

// The window keeps its share of the context: closed after the add-in object went, it still hands
// the start name back; closed after CloseMe, it makes no host call.
TEST_F(FrmMainTest, TheWindowOutlivesTheAddInObjectAndSkipsTheHostAfterCloseMe)
{
    const auto parts = [log = m_log] { return std::make_unique<RecordingParts>(log); };
    QString name = QStringLiteral("Monvista");
    QVariant hostObject = QVariant::fromValue<QObject*>(&m_host.hostInterface());
    QVariant para;
    auto component = std::make_unique<cInClass>(parts);
    ASSERT_EQ(component->StartMe(name, hostObject, para), 0);
    QPointer<FrmMain> form = component->loadedForm();
    ASSERT_NE(form, nullptr);
    component.reset();
    form->close();
    EXPECT_EQ(m_host.hostInterface().HostLoader()->releasedNames(), QStringList{QStringLiteral("Monvista")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());

    component = std::make_unique<cInClass>(parts);
    ASSERT_EQ(component->StartMe(name, hostObject, para), 0);
    form = component->loadedForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(component->CloseMe(), 0);
    form->close();
    EXPECT_EQ(m_host.hostInterface().HostLoader()->releasedNames().size(), 1) << "no host call after CloseMe";
    EXPECT_EQ(m_log->logouts, 2) << "the session still logs out";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FrmMainTest, StartMeRefusesAnObjectThatIsNotTheHostInterface)
{
    QString name = QStringLiteral("Monvista");
    QObject other;
    QVariant hostObject = QVariant::fromValue<QObject*>(&other);
    QVariant para;
    EXPECT_EQ(m_component.StartMe(name, hostObject, para), -1);
    EXPECT_FALSE(m_component.LastError().isEmpty());
    EXPECT_EQ(m_component.loadedForm(), nullptr);
}

} // namespace

#include "FrmMainTest.moc"
