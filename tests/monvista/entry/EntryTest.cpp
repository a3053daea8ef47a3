/*
 * Drives the monitor plug-in through its exported ShowMonvista, as a host program would.
 * ShowMonvista yields a hidden bridge form; events fired on the client inside it then open the
 * monitor window, reach it or are refused. The bridge and the window are tied together: closing
 * either ends both, and refused start parameters close a bridge that has no window. The bridge
 * pointer and the adopted host handle are process-wide, so each test must close its bridge and let
 * the deferred deletions run before the next one starts.
 */
#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/entry/UntAMMain.h"
#include "monvista/host/HostLink.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/mainwindow/UnitAgentFigure.h"
#include "platform/component/SharedLibrary.h"
#include "platform/core/VariantArray.h"
#include "platform/widgets/WindowHandle.h"
#include "platform/widgets/WindowMessage.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeOrvBackend.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>


// Declared by hand with C linkage, so the name stays unmangled and matches the one the plug-in
// test resolves; the signature must agree with the function type used there.
extern "C" platform::WindowHandle ShowMonvista(platform::WindowHandle applicationHandle);

using ::testing::_;

MATCHER_P(Contains, part, "")
{
    return arg.contains(QString::fromUtf8(part));
}

namespace {

const QString kTooShort = QStringLiteral("取初始化参数失败【数组长度错误】");
const QString kAlreadyOpen = QStringLiteral("注意，您已经打开一个实时监控座席状态窗口，不允许再打开了。");

void settle()
{
    // processEvents alone leaves deferred deletions queued when no event loop is running, so they
    // are sent explicitly. Several rounds are made because a deletion or a handled event can post
    // further ones.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The library adopts the first host window for the rest of the process, so every test uses one frame.
QMainWindow& hostFrame()
{
    // Created on first use and kept until the process ends, so the adopted handle does not go
    // stale between tests.
    static auto* frame = [] {
        auto* f = new QMainWindow;
        f->setCentralWidget(new QMdiArea);
        f->show();
        return f;
    }();
    return *frame;
}

// A host frame with an MDI area, a fake backend and recorded dialogs.
class Bridge : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_area = qobject_cast<QMdiArea*>(hostFrame().centralWidget());
        m_frameHandle = platform::handleOf(&hostFrame());
    }
    void TearDown() override
    {
        // The queue is drained even when no bridge is left, since a test may have closed it with
        // its deletion still pending. This happens before the fixture's members, the fake backend
        // among them, are destroyed.
        if (frmAMMain)
            QMetaObject::invokeMethod(frmAMMain, [] { frmAMMain->close(); });
        settle();
    }

    TOrvClient* client(platform::WindowHandle bridge)
    {
        // Gives null once the bridge widget is gone, so callers that use the result directly need
        // a live bridge.
        QWidget* w = platform::widgetOf(bridge);
        return w ? w->findChild<TOrvClient*>() : nullptr;
    }
    // The context the bridge made; the test keeps its own reference to look at it after the bridge went.
    static std::shared_ptr<host::MonvistaContext> context(platform::WindowHandle bridge)
    {
        auto* form = qobject_cast<TfrmAMMain*>(platform::widgetOf(bridge));
        return form ? form->Context() : nullptr;
    }
    // The array holds, in order, the use type, the window caption and the form style. Opening
    // happens inside the fired call, so the window can be inspected as soon as this returns.
    platform::WindowHandle start(const QVariantList& params)
    {
        const platform::WindowHandle bridge = ShowMonvista(m_frameHandle);
        client(bridge)->fireCalled(QString(), platform::varArrayOf(params));
        return bridge;
    }

    testsupport::ScopedFakeOrvBackend m_backend;
    testsupport::ScopedDialogRecorder m_dialogs;
    QMdiArea* m_area = nullptr;
    platform::WindowHandle m_frameHandle = 0;
};

TEST_F(Bridge, ShowMonvistaTwiceGivesTheSameBridgeAndAdoptsTheHostOnce)
{
    const platform::WindowHandle first = ShowMonvista(m_frameHandle);
    ASSERT_NE(first, 0u);
    QMainWindow other;
    // A second caller with a different frame still gets the existing bridge, and its handle does
    // not replace the one adopted before.
    EXPECT_EQ(ShowMonvista(platform::handleOf(&other)), first);
    EXPECT_EQ(host::applicationHandle(), m_frameHandle);
    auto* bridge = qobject_cast<TfrmAMMain*>(platform::widgetOf(first));
    ASSERT_TRUE(bridge);
    EXPECT_EQ(bridge->windowTitle(), QStringLiteral("座席位置图监控系统"));
    EXPECT_EQ(bridge->size(), QSize(123, 95));
    EXPECT_FALSE(bridge->isVisible());
    EXPECT_EQ(bridge->Context()->orvClient(), bridge->OrvClient);
}

TEST_F(Bridge, BadStartParametersAreRefusedAndCloseTheBridge)
{
    struct Case
    {
        QVariant params;
        QString message;
    };
    // Empty and null share one message, a plain string is no array, and two elements are one short
    // of the three that a start needs.
    const Case cases[] = {
        {platform::varEmpty(), QStringLiteral("取初始化参数失败【空值】")},
        {platform::varNull(), QStringLiteral("取初始化参数失败【空值】")},
        {QVariant(QStringLiteral("1")), QStringLiteral("取初始化参数失败【非数组】")},
        {platform::varArrayOf({QStringLiteral("1"), QStringLiteral("cap")}), kTooShort},
    };
    for (const Case& c : cases) {
        m_dialogs->clear();
        EXPECT_CALL(*m_backend, writeLog(c.message, QString()));
        const platform::WindowHandle bridge = ShowMonvista(m_frameHandle);
        // Taken while the bridge still exists; the shared reference keeps the context alive, so
        // its cleared client pointer can be checked after the form is freed.
        const std::shared_ptr<host::MonvistaContext> seen = context(bridge);
        client(bridge)->fireCalled(QString(), c.params);
        EXPECT_EQ(m_dialogs->texts(), QStringList{c.message});
        // The global pointer is reset within the call itself, but the form is freed only by the
        // deferred deletion that settle runs.
        EXPECT_EQ(frmAMMain, nullptr);
        settle();
        EXPECT_EQ(platform::widgetOf(bridge), nullptr) << "bridge not freed";
        EXPECT_EQ(seen->orvClient(), nullptr);
        // The next call starts afresh.
        const platform::WindowHandle next = ShowMonvista(m_frameHandle);
        EXPECT_NE(next, 0u);
        EXPECT_NE(next, bridge);
        // Closes the fresh bridge too, or the next case would receive it instead of a new one.
        frmAMMain->close();
        settle();
    }
}

TEST_F(Bridge, FormStyleZeroIsANormalWindowAnythingElseAnMdiChild)
{
    const struct
    {
        QString style;
        // Only the text "0" gives a normal window; "2" and the non-numeric "x" both end up as
        // style 1, an MDI child.
        int expected;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 1}, {"x", 1}};
    for (const auto& c : cases) {
        EXPECT_CALL(*m_backend, addToWndList(_));
        start({QStringLiteral("0"), QStringLiteral("监控"), c.style});
        TfrmAgentFigure* window = frmAMMain->Context()->monitorWindow();
        ASSERT_TRUE(window);
        EXPECT_EQ(frmAMMain->FormStyle(), c.expected);
        EXPECT_EQ(window->FormStyle(), c.expected);
        EXPECT_EQ(qobject_cast<QMdiSubWindow*>(window->parentWidget()) != nullptr, c.expected == 1)
            << c.style.toStdString();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("监控"));
        EXPECT_EQ(window->sUseType, QStringLiteral("0"));
        EXPECT_TRUE(window->isVisible());
        // For an MDI child the maximized state belongs to the surrounding subwindow, so that one
        // is asked when it exists.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        EXPECT_TRUE((frame ? frame : window)->isMaximized()) << c.style.toStdString();
        // Can be set only now because it needs the handle of the open window. Closing may report
        // the removal more than once, hence the lower bound.
        EXPECT_CALL(*m_backend, removeFromWndList(platform::handleOf(window))).Times(::testing::AtLeast(1));
        window->close();
        settle();
        EXPECT_EQ(frmAMMain, nullptr);
        EXPECT_TRUE(m_area->subWindowList().isEmpty());
    }
}

TEST_F(Bridge, SecondCallShowsTheOpenWindowAndWarnsOnlyForAnotherCaption)
{
    const platform::WindowHandle bridge =
        start({QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("1")});
    TfrmAgentFigure* window = frmAMMain->Context()->monitorWindow();
    ASSERT_TRUE(window);
    window->hide();
    m_dialogs->clear(); // the window's own start-up may report (no seat map here)
    client(bridge)->fireCalled(QString(), platform::varArrayOf({"1", "A", "1"}));
    EXPECT_TRUE(m_dialogs->texts().isEmpty());
    EXPECT_TRUE(window->isVisible());
    client(bridge)->fireCalled(QString(), platform::varArrayOf({"1", "B", "1"}));
    EXPECT_EQ(m_dialogs->texts(), QStringList{kAlreadyOpen});
    EXPECT_EQ(frmAMMain->WindowList().size(), 1);
    EXPECT_EQ(frmAMMain->Context()->monitorWindow(), window);
    // A refused call while a window is open leaves the bridge alone.
    client(bridge)->fireCalled(QString(), platform::varArrayOf({"1", "A"}));
    EXPECT_NE(frmAMMain, nullptr);
}

TEST_F(Bridge, EventsReachTheWindowOnlyWhileOneIsOpen)
{
    const platform::WindowHandle bridge = ShowMonvista(m_frameHandle);
    // These zero-call expectations cover only the phase without a window; they are verified and
    // cleared before one is opened, since the same calls are expected later.
    EXPECT_CALL(*m_backend, writeLog(_, _)).Times(0);
    EXPECT_CALL(*m_backend, queryComponentEnable(_, _)).Times(0);
    client(bridge)->fireReceiveMessage(303, QByteArray(30, '\0'));
    client(bridge)->fireReleaseSuccess();
    client(bridge)->fireChangeAfterCCSMenuClick();
    // The menu event is posted, so the queue must run before the expectations are verified, or a
    // late call would go unnoticed.
    settle();
    ::testing::Mock::VerifyAndClearExpectations(&*m_backend);

    client(bridge)->fireCalled(QString(), platform::varArrayOf({"0", "A", "0"}));
    // A QC answer for no requested agent is dropped; the release event logs the evaluations left.
    client(bridge)->fireReceiveMessage(303, QByteArray(30, '\0'));
    EXPECT_EQ(frmAMMain->Context()->monitorWindow()->LbCheckMsg->text(), QString());
    EXPECT_CALL(*m_backend, writeLog(QString("CCC_ReleaseSuccess OnLineEva: 0"), QString()));
    client(bridge)->fireReleaseSuccess();
    EXPECT_EQ(frmAMMain->Context()->monitorWindow()->LbCheckMsg->text(),
              QStringLiteral("当前未对任何工号进行实时质检"));
    // Message 2025 is posted: nothing happens before the event loop runs.
    EXPECT_CALL(*m_backend, queryComponentEnable(QString("actPhoneMonitor"), _))
        .WillOnce(::testing::DoAll(::testing::SetArgReferee<1>(true), ::testing::Return(true)));
    client(bridge)->fireChangeAfterCCSMenuClick();
    // The fake's answer, true through the output argument and as return value, has not been
    // fetched yet; processEvents delivers the posted message and flips the flag.
    EXPECT_FALSE(frmAMMain->Context()->monitorWindow()->randomCheckAllowed());
    QCoreApplication::processEvents();
    EXPECT_TRUE(frmAMMain->Context()->monitorWindow()->randomCheckAllowed());
}

TEST_F(Bridge, ClosingTheBridgeClosesTheWindowToo)
{
    const platform::WindowHandle bridge = start({"1", "A", "0"});
    const std::shared_ptr<host::MonvistaContext> seen = context(bridge);
    // QPointer turns null when the window is deleted, which tells a freed window from one that is
    // merely closed.
    QPointer<TfrmAgentFigure> window = seen->monitorWindow();
    ASSERT_TRUE(window);
    EXPECT_CALL(*m_backend, removeFromWndList(platform::handleOf(window))).Times(::testing::AtLeast(1));
    platform::postMessage(platform::widgetOf(bridge), platform::kWmClose);
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(frmAMMain, nullptr);
    EXPECT_EQ(seen->monitorWindow(), nullptr);
    EXPECT_EQ(seen->orvClient(), nullptr);
}

TEST(Detach, RestoresTheLibrarysOwnHandle)
{
    QWidget hostWindow;
    // Adoption succeeds only once per process, so the result depends on whether a test that ran
    // earlier has already adopted a frame. The current handle is therefore compared with this
    // window only if this call made the adoption, while the restore is checked either way.
    const bool firstAdoption = host::adoptApplicationHandle(platform::handleOf(&hostWindow));
    const platform::WindowHandle own = host::savedApplicationHandle();
    EXPECT_TRUE(host::applicationHandleSaved());
    if (firstAdoption) {
        EXPECT_EQ(host::applicationHandle(), platform::handleOf(&hostWindow));
    }
    host::restoreApplicationHandle();
    EXPECT_EQ(host::applicationHandle(), own);
    EXPECT_FALSE(host::applicationHandleSaved());
}

// The real plug-in, loaded the way the host loads it.
TEST(PluginLibrary, ExportsShowMonvistaThatMakesOneBridge)
{
    platform::SharedLibrary lib(QStringLiteral(MONVISTA_PLUGIN_PATH));
    QString error;
    ASSERT_TRUE(lib.load(&error)) << error.toStdString();
    using Fn = platform::WindowHandle (*)(platform::WindowHandle);
    auto show = reinterpret_cast<Fn>(lib.resolve("ShowMonvista"));
    ASSERT_NE(show, nullptr);
    // The bridge pointer is internal to the library; only the entry function is meant to be
    // visible to the host.
    EXPECT_EQ(lib.resolve("frmAMMain"), nullptr) << "internal symbol exported";
    QWidget frame;
    const platform::WindowHandle first = show(platform::handleOf(&frame));
    EXPECT_NE(first, 0u);
    EXPECT_EQ(show(platform::handleOf(&frame)), first);
    // Close the plug-in's bridge before unloading it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // The test program links its own copy of the bridge code with its own global pointer. The
        // object name finds bridge forms, and the comparison leaves this program's own bridge
        // alone.
        if (w->objectName() == QLatin1String("frmAMMain") && w != frmAMMain)
            w->close();
    }
    // The form's code lives in the library, so its deferred deletion must finish before the
    // unload; afterwards its destructor would no longer be mapped.
    settle();
    lib.unload();
}

} // namespace
