/*
 * Runs a table of address texts through host::parseHostPort and checks the host and port it hands
 * out for an accepted text, or the error it writes for a refused one.
 */
#include "apps/common/HostPort.h"

#include <gtest/gtest.h>

namespace {

TEST(HostPort, ReadsHostAndPortAndRefusesTheRest)
{
    const struct
    {
        const char* text;
        bool allowZero;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"127.0.0.1:18120", false, true, "127.0.0.1", 18120},
        {"192.168.1.10:0", true, true, "192.168.1.10", 0},
        {"192.168.1.10:0", false, false, "", 0},
        {"[::1]:5000", false, true, "::1", 5000},
        {"centre.local:80", false, true, "centre.local", 80},
        {"127.0.0.1", false, false, "", 0},
        {":18120", false, false, "", 0},
        {"127.0.0.1:", false, false, "", 0},
        {"127.0.0.1:65536", false, false, "", 0},
        {"127.0.0.1:-1", false, false, "", 0},
        {"127.0.0.1:80x", false, false, "", 0},
    };
    for (const auto& c : cases) {
        host::HostPort out;
        QString error;
        EXPECT_EQ(host::parseHostPort(QString::fromLatin1(c.text), c.allowZero, out, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out.host, QString::fromLatin1(c.host)) << c.text;
            EXPECT_EQ(out.port, c.port) << c.text;
        } else {
            // A refusal must quote the text it refused. Host and port are not compared then, so
            // those rows carry "" and 0.
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.text))) << error.toStdString();
        }
    }
}

} // namespace
