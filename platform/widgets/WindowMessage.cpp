#include "platform/widgets/WindowMessage.h"

#include <QCoreApplication>
#include <QWidget>

namespace platform {

WindowMessageEvent::WindowMessageEvent(int message, qintptr wParam, qintptr lParam)
    : QEvent(eventType()), m_message(message), m_wParam(wParam), m_lParam(lParam)
{
}

QEvent::Type WindowMessageEvent::eventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void postMessage(QObject* target, int msg, qintptr w, qintptr l)
{
    if (target)
        QCoreApplication::postEvent(target, new WindowMessageEvent(msg, w, l));
}

bool sendMessage(QObject* target, int msg, qintptr w, qintptr l)
{
    if (!target)
        return false;
    WindowMessageEvent event(msg, w, l);
    return QCoreApplication::sendEvent(target, &event);
}

bool postMessageToHandle(WindowHandle target, int msg, qintptr w, qintptr l)
{
    QWidget* widget = widgetOf(target);
    if (!widget)
        return false;
    postMessage(widget, msg, w, l);
    return true;
}

bool sendMessageToHandle(WindowHandle target, int msg, qintptr w, qintptr l)
{
    QWidget* widget = widgetOf(target);
    return widget && sendMessage(widget, msg, w, l);
}

} // namespace platform
