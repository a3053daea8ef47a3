/*
 * Pushes a wait cursor onto Qt's override stack and pops it on destruction, but only if this
 * object pushed one.
 */
#include "platform/core/HourglassCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace platform {

HourglassCursor::HourglassCursor()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app && QThread::currentThread() == app->thread()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_active = true;
    }
}

HourglassCursor::~HourglassCursor()
{
    // The application object may already be gone if this instance outlives it.
    if (m_active && QCoreApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace platform
