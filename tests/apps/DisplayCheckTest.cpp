// Whether the platform the toolkit will try has a display, before anything of the toolkit starts.

#include "apps/common/DisplayCheck.h"

#include <gtest/gtest.h>

namespace {

// Checks, from plain values and without opening a display, which platform a program would ask for
// and whether that platform has a display to run on.
TEST(DisplayCheck, APlatformThatNeedsADesktopNeedsItsDisplay)
{
    struct Case
    {
        const char* request;
        bool x11;
        bool wayland;
        bool hasDisplay;
    };
    // In a list one usable name is enough: xcb;offscreen passes with no display at all. Options
    // after a colon do not change the answer, and a Wayland display does not serve xcb. A list of
    // blanks fails without a display, like an empty request.
    const Case cases[] = {
        {"", false, false, false},
        {"", true, false, true},
        {"", false, true, true},
        {"xcb", false, false, false},
        {"xcb", false, true, false},
        {"xcb:nograb", true, false, true},
        {"wayland", false, false, false},
        {"wayland-egl", false, true, true},
        {"offscreen", false, false, true},
        {"minimal", false, false, true},
        {"xcb;offscreen", false, false, true},
        {"wayland;xcb", true, false, true},
        {" ; ", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::platformHasDisplay(QString::fromLatin1(c.request), c.x11, c.wayland), c.hasDisplay)
            << '"' << c.request << "\" x11=" << c.x11 << " wayland=" << c.wayland;
    }
}

TEST(DisplayCheck, APlatformWordOnTheCommandLineWinsOverTheVariable)
{
    const QByteArray before = qgetenv("QT_QPA_PLATFORM");
    qputenv("QT_QPA_PLATFORM", "xcb");
    char program[] = "host";
    char word[] = "-platform";
    char name[] = "offscreen";
    // Ends in a null pointer like a real argv, which the count of 3 leaves out.
    char* withWord[] = {program, word, name, nullptr};
    char* without[] = {program, nullptr};
    EXPECT_EQ(host::requestedPlatform(3, withWord), "offscreen");
    EXPECT_EQ(host::requestedPlatform(1, without), "xcb");
    qputenv("QT_QPA_PLATFORM", before);
}

} // namespace
