/*
 * Waits for the first paint event of a widget that the caller's test accepts, then prints one line
 * and ends the event loop. The filter sits on the application object, so one must exist before the
 * probe is installed.
 */
#include "apps/common/FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace host {

namespace {

class FirstPaintProbe final : public QObject
{
public:
    FirstPaintProbe(QObject* owner, std::function<bool(QWidget*)> shows)
        : QObject(owner), m_shows(std::move(shows))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // isWidgetType() is what makes the cast below valid. Returning false lets the event go on
        // to its widget.
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        if (!m_shows(static_cast<QWidget*>(watched)))
            return false;
        // Set before the queued call runs, so further paints in between do not print the line
        // again.
        m_seen = true;
        // Queued: the line goes out once this paint has been done.
        QMetaObject::invokeMethod(
            this,
            [] {
                std::fputs("first paint\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::function<bool(QWidget*)> m_shows;
    bool m_seen = false;
};

} // namespace

void installFirstPaintProbe(QObject* owner, std::function<bool(QWidget*)> shows)
{
    // Being set is enough, even to an empty value. The owner is the probe's QObject parent and
    // deletes it.
    if (qEnvironmentVariableIsSet(kQuitAtFirstPaintVariable))
        new FirstPaintProbe(owner, std::move(shows));
}

} // namespace host
