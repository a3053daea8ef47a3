#include "platform/core/HourglassCursor.h"
#include "platform/widgets/WindowHandle.h"
#include "platform/widgets/WindowMessage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform;

namespace {

// Records every window message it receives.
class MessageSink final : public QWidget
{
public:
    struct Received
    {
        int message;
        qintptr w;
        qintptr l;
    };
    std::vector<Received> received;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == WindowMessageEvent::eventType()) {
            const auto* m = static_cast<WindowMessageEvent*>(e);
            received.push_back({m->message(), m->wParam(), m->lParam()});
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

TEST(WindowHandle, NamesLiveWidgetsOnly)
{
    EXPECT_EQ(handleOf(nullptr), 0u);
    EXPECT_EQ(widgetOf(0), nullptr);

    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    const WindowHandle h1 = handleOf(first.get());
    const WindowHandle h2 = handleOf(second.get());
    EXPECT_NE(h1, 0u);
    EXPECT_NE(h1, h2);
    EXPECT_EQ(handleOf(first.get()), h1) << "stable for the widget's life";
    EXPECT_EQ(widgetOf(h1), first.get());
    EXPECT_EQ(widgetOf(h2), second.get());

    first.reset();
    EXPECT_EQ(widgetOf(h1), nullptr) << "a stale handle must not reach a freed widget";
    EXPECT_EQ(widgetOf(h2), second.get());
    // A new widget, possibly at the same address, gets a new handle.
    auto third = std::make_unique<QWidget>();
    EXPECT_NE(handleOf(third.get()), h1);
    EXPECT_EQ(widgetOf(h1), nullptr);
    EXPECT_EQ(widgetOf(h1 + 12345), nullptr);
}

TEST(WindowMessage, UserMessageNumbers)
{
    EXPECT_EQ(userMessage(1000), 2024);
    EXPECT_EQ(userMessage(1001), 2025);
    EXPECT_EQ(kWmClose, 16);
}

TEST(WindowMessage, PostedMessagesArriveLaterInOrder)
{
    MessageSink sink;
    postMessage(&sink, userMessage(1000), 1, 2);
    postMessage(&sink, userMessage(1001), 3, -4);
    EXPECT_TRUE(postMessageToHandle(handleOf(&sink), kWmClose));
    postMessage(nullptr, kWmClose);
    EXPECT_TRUE(sink.received.empty()) << "posting must not deliver at once";

    QCoreApplication::sendPostedEvents(&sink);
    ASSERT_EQ(sink.received.size(), 3u);
    EXPECT_EQ(sink.received[0].message, 2024);
    EXPECT_EQ(sink.received[0].w, 1);
    EXPECT_EQ(sink.received[0].l, 2);
    EXPECT_EQ(sink.received[1].message, 2025);
    EXPECT_EQ(sink.received[1].l, -4);
    EXPECT_EQ(sink.received[2].message, kWmClose);
}

TEST(WindowMessage, SentMessagesArriveAtOnce)
{
    MessageSink sink;
    postMessage(&sink, userMessage(1));
    EXPECT_TRUE(sendMessage(&sink, userMessage(2), 7, 8));
    ASSERT_EQ(sink.received.size(), 1u);
    EXPECT_EQ(sink.received[0].message, userMessage(2));
    EXPECT_FALSE(sendMessage(nullptr, 1));

    WindowHandle gone = 0;
    {
        QWidget w;
        gone = handleOf(&w);
    }
    EXPECT_FALSE(postMessageToHandle(gone, kWmClose));
    EXPECT_FALSE(sendMessageToHandle(gone, kWmClose));
    QCoreApplication::sendPostedEvents(&sink);
    EXPECT_EQ(sink.received.size(), 2u);
}

TEST(WindowMessage, PendingMessagesOfADestroyedWidgetAreDropped)
{
    auto gone = std::make_unique<MessageSink>();
    MessageSink alive;
    postMessage(gone.get(), userMessage(1000));
    postMessage(&alive, userMessage(1001));
    gone.reset();
    QCoreApplication::sendPostedEvents(); // must not touch the freed widget (ASan build)
    ASSERT_EQ(alive.received.size(), 1u);
    EXPECT_EQ(alive.received[0].message, userMessage(1001));
}

TEST(HourglassCursor, NestsAndRestores)
{
    ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        HourglassCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            HourglassCursor inner;
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr) << "inner guard must not undo the outer";
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
