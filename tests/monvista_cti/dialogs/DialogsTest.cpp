// The login, find and screen view windows.

#include "monvista_cti/dialogs/FrmFind.h"
#include "monvista_cti/dialogs/FrmLogin.h"
#include "monvista_cti/dialogs/FrmScreenView.h"
#include "monvista_cti/dialogs/ScreenViewer.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/widgets/WindowHandle.h"
#include "tests/monvista_cti/entry/CtiTestHost.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DialogsTest : public ::testing::Test
{
protected:
    DialogsTest() { Module1::setUiLanguage(Module1::UiLanguage::English); }
    ~DialogsTest() override { Module1::setUiLanguage(std::nullopt); }

    // Looks a control up by its object name, so the names in the calls below must match those set
    // in the windows. The result is null if no child has that name and type.
    template <typename T>
    static T* child(QWidget& window, const char* name)
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }

    CtiTestHost m_host;
    std::shared_ptr<MonvistaCtiContext> m_context = m_host.makeContext();
    support::MessageBoxRecorder m_boxes;
};

TEST_F(DialogsTest, LoginTextsPasswordAndOutcome)
{
    FrmLogin login;
    EXPECT_EQ(login.windowTitle(), QStringLiteral("Register CTI"));
    EXPECT_EQ(child<QPushButton>(login, "CmdCancelChg")->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(child<QPushButton>(login, "CmdOk")->text(), QStringLiteral("&OK"));
    EXPECT_EQ(login.txtPassword()->echoMode(), QLineEdit::Password);

    login.show();
    child<QPushButton>(login, "CmdCancelChg")->click();
    EXPECT_EQ(login.Tag(), QString()) << "cancelled: the caller sends nothing";
    EXPECT_TRUE(login.isHidden());

    // The same window is used again after a cancel: Tag was empty and becomes "T" once Return is
    // pressed in the password box.
    login.show();
    QTest::keyClick(login.txtPassword(), Qt::Key_Return);
    EXPECT_EQ(login.Tag(), QStringLiteral("T")) << "Enter in a box confirms";
    EXPECT_TRUE(login.isHidden());
}

TEST_F(DialogsTest, FindNeedsAnAgentIdOrAnExtension)
{
    FrmFind find(m_context);
    EXPECT_EQ(find.windowTitle(), QStringLiteral("Find"));
    EXPECT_EQ(find.Tag(), QString());
    find.show();
    find.TxtAgentID()->setText(QStringLiteral("   "));
    find.TxtDN()->setText(QStringLiteral(" "));
    child<QPushButton>(find, "CmdOk")->click();
    EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("Please Input Information")});
    EXPECT_EQ(m_boxes.boxes()[0].icon, platform::MsgIcon::Information);
    EXPECT_TRUE(find.isVisible()) << "the window stays";
    EXPECT_EQ(find.Tag(), QString());

    find.TxtDN()->setText(QStringLiteral("6001"));
    child<QPushButton>(find, "CmdOk")->click();
    EXPECT_EQ(find.Tag(), QStringLiteral("T"));
    EXPECT_TRUE(find.isHidden());
}

TEST_F(DialogsTest, ScreenViewFilterFollowsSccofi)
{
    for (const auto& [value, ext] : {std::pair{"", ".*"}, std::pair{"  ", ".*"}, std::pair{".wav", ".wav"}}) {
        m_host.setParameter(QStringLiteral("SCCOFI"), QString::fromLatin1(value));
        FrmScreenView view(m_context);
        ASSERT_TRUE(view.Init(QStringLiteral("127.0.0.1"), 5900, QStringLiteral("pw")));
        m_boxes.answerFileNext(std::nullopt);
        view.CmdBegin_Click();
        EXPECT_EQ(view.fileExtension(), QString::fromLatin1(ext));
        EXPECT_EQ(m_boxes.fileFilters().last(),
                  QStringLiteral("VoiceFile (*%1)|*%1").arg(QString::fromLatin1(ext)));
        EXPECT_EQ(view.recordingFlag(), 0) << "a cancelled save dialog records nothing";
    }
}

TEST_F(DialogsTest, ScreenViewCancelledSaveIsReportedToTheHost)
{
    QSignalSpy messages(m_host.hostInterface().HostLogger(), &host::CtiLogger::messageReported);
    FrmScreenView view(m_context);
    ASSERT_TRUE(view.Init(QStringLiteral("127.0.0.1"), 5900, QString()));
    view.CmdBegin_Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0][0].toString().startsWith(QStringLiteral("GetSaveasFileName Error:")));
    EXPECT_EQ(messages[0][1].toInt(), 0);
    EXPECT_TRUE(view.CmdBegin()->isEnabled());
}

TEST_F(DialogsTest, ScreenViewFailedConnectionLogsNoPassword)
{
    QSignalSpy messages(m_host.hostInterface().HostLogger(), &host::CtiLogger::messageReported);
    for (const auto& [server, port] : {std::pair{"not-an-address", 5900}, std::pair{"10.1.1.1", 0}}) {
        FrmScreenView view(m_context);
        EXPECT_FALSE(view.Init(QString::fromLatin1(server), port, QStringLiteral("secret")));
    }
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Server:not-an-address Port:5900 Password:"));
    EXPECT_EQ(messages[1][0].toString(), QStringLiteral("Server:10.1.1.1 Port:0 Password:"));
    for (const auto& m : messages)
        EXPECT_FALSE(m[0].toString().contains(QStringLiteral("secret")));
}

TEST_F(DialogsTest, ClosingWhileRecordingStopsTheRecordingFirst)
{
    const QString file = m_host.logFolder() + QStringLiteral("/screen.wav");
    auto view = std::make_unique<FrmScreenView>(m_context);
    EXPECT_TRUE(view->CmdEnd()->isHidden());
    EXPECT_TRUE(view->lblRun()->isHidden());
    ASSERT_TRUE(view->Init(QStringLiteral("10.1.2.3"), 5900, QStringLiteral("pw")));
    view->show();
    m_boxes.answerFileNext(file);
    view->CmdBegin_Click();
    ASSERT_EQ(view->recordingFlag(), 1);
    EXPECT_FALSE(view->CmdBegin()->isEnabled());
    EXPECT_FALSE(view->CmdEnd()->isHidden());
    EXPECT_FALSE(view->lblRun()->isHidden());
    ScreenViewer* viewer = view->viewer();
    viewer->tick();
    EXPECT_TRUE(viewer->isRecording());

    view->Cmdquit_Click();
    EXPECT_EQ(view->recordingFlag(), 0);
    EXPECT_FALSE(viewer->isRecording()) << "the recording stops before the window goes";
    EXPECT_GE(viewer->recordedFrames(), 3); // start, one tick, stop
    QFile recording(file);
    ASSERT_TRUE(recording.open(QIODevice::ReadOnly));
    EXPECT_TRUE(recording.read(8).startsWith("\x89PNG"));
}

TEST(ScreenViewerCheck, TheDesktopDecidesWhoGetsIn)
{
    QWidget target;
    // The check is static and holds for every viewer in the process, so it has to be removed again
    // before other tests connect with passwords of their own.
    ScreenViewer::setDesktopCheck(
        [](const QString&, int, const QString& password) { return password == QLatin1String("right"); });
    ScreenViewer viewer;
    EXPECT_FALSE(viewer.Connect(QStringLiteral("10.1.2.3"), 5900, QStringLiteral("wrong"),
                                platform::handleOf(&target)));
    EXPECT_TRUE(viewer.Connect(QStringLiteral("10.1.2.3"), 5900, QStringLiteral("right"),
                               platform::handleOf(&target)));
    ScreenViewer::setDesktopCheck(nullptr);
    // With the check removed a password no longer decides, as the tests above connect with an
    // empty one. The refusal therefore comes from the window handle 0.
    EXPECT_FALSE(viewer.Connect(QStringLiteral("10.1.2.3"), 5900, QString(), 0)) << "no window, no viewer";
}

} // namespace
