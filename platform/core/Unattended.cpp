#include "platform/core/Unattended.h"

#include <QGuiApplication>

namespace platform {

namespace {

UnattendedSink& sink()
{
    static UnattendedSink s;
    return s;
}

} // namespace

void setUnattendedSink(UnattendedSink s)
{
    sink() = std::move(s);
}

bool isUnattended()
{
    return static_cast<bool>(sink());
}

bool tellUnattended(const QString& text)
{
    // A copy: the sink may replace itself while it runs.
    const UnattendedSink s = sink();
    if (!s)
        return false;
    s(text);
    return true;
}

bool hasNoDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace platform
