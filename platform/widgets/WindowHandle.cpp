#include "platform/widgets/WindowHandle.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace platform {

namespace {

constexpr const char* kHandleProperty = "_platform_window_handle";

struct Registry
{
    QMutex mutex;
    QHash<WindowHandle, QPointer<QWidget>> widgets;
    WindowHandle nextHandle = 0x1000;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

WindowHandle handleOf(const QWidget* widget)
{
    if (!widget)
        return 0;
    const QVariant stored = widget->property(kHandleProperty);
    if (stored.isValid())
        return stored.value<WindowHandle>();

    auto* w = const_cast<QWidget*>(widget);
    Registry& r = registry();
    WindowHandle handle = 0;
    {
        QMutexLocker lock(&r.mutex);
        handle = r.nextHandle;
        r.nextHandle += 4;
        r.widgets.insert(handle, QPointer<QWidget>(w));
    }
    w->setProperty(kHandleProperty, QVariant::fromValue(handle));
    QObject::connect(w, &QObject::destroyed, w, [handle] {
        Registry& reg = registry();
        QMutexLocker lock(&reg.mutex);
        reg.widgets.remove(handle);
    });
    return handle;
}

QWidget* widgetOf(WindowHandle handle)
{
    if (handle == 0)
        return nullptr;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.widgets.constFind(handle);
    return it == r.widgets.constEnd() ? nullptr : it->data();
}

} // namespace platform
