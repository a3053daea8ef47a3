#pragma once

// Window messages by number, carried as one custom event type. Posted messages are handled
// later, in the order they were posted; sent ones at once.

#include "platform/widgets/WindowHandle.h"

#include <QEvent>

class QObject;

namespace platform {

inline constexpr int kWmClose = 16;
inline constexpr int kWmUser = 1024;
constexpr int userMessage(int n)
{
    return kWmUser + n;
}

class WindowMessageEvent final : public QEvent
{
public:
    WindowMessageEvent(int message, qintptr wParam, qintptr lParam);

    static QEvent::Type eventType();
    int message() const { return m_message; }
    qintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }

private:
    int m_message;
    qintptr m_wParam;
    qintptr m_lParam;
};

// Queues the message for target; nothing happens for nullptr.
void postMessage(QObject* target, int msg, qintptr w = 0, qintptr l = 0);
// Delivers at once; returns what the receiver's event() returned (false for nullptr).
bool sendMessage(QObject* target, int msg, qintptr w = 0, qintptr l = 0);
// The same by window handle; false when the handle names no live widget.
bool postMessageToHandle(WindowHandle target, int msg, qintptr w = 0, qintptr l = 0);
bool sendMessageToHandle(WindowHandle target, int msg, qintptr w = 0, qintptr l = 0);

} // namespace platform
