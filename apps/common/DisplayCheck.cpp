#include "apps/common/DisplayCheck.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

QByteArray g_program; // for the message handler, which takes no context
QtMessageHandler g_previousHandler = nullptr;

// The toolkit ends the program with a fatal message when no platform plug-in could start (an
// X11 display that is named but not there).
void platformFailureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        std::fprintf(stderr, "%s: %s\n", g_program.constData(), qPrintable(noDisplayText()));
        std::fflush(stderr);
        std::_Exit(2);
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

QString noDisplayText()
{
    return QStringLiteral("no display: set DISPLAY or use --snapshot/QT_QPA_PLATFORM=offscreen");
}

QString requestedPlatform(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

bool platformHasDisplay(const QString& request, bool x11Display, bool waylandDisplay)
{
    if (request.trimmed().isEmpty())
        return x11Display || waylandDisplay;
    for (const QString& entry : request.split(u';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0).trimmed();
        if (name == QLatin1String("xcb")) {
            if (x11Display)
                return true;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            if (waylandDisplay)
                return true;
        } else if (!name.isEmpty()) {
            return true; // offscreen, minimal, vnc, a framebuffer: none needs a desktop
        }
    }
    return false;
}

std::optional<int> checkDisplay(const QString& programName, const HostOptions& options, int argc, char** argv)
{
    g_program = programName.toLocal8Bit();
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!platformHasDisplay(requestedPlatform(argc, argv), x11, wayland)) {
        if (options.snapshot.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", g_program.constData(), qPrintable(noDisplayText()));
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen"); // a picture needs no screen
    }
    if (!g_previousHandler)
        g_previousHandler = qInstallMessageHandler(platformFailureHandler);
    return std::nullopt;
}

} // namespace host
