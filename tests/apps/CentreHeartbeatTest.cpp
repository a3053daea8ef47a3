// A desktop and a real monvista-centre process that is stopped (SIGSTOP: its connections stay
// open, nothing answers) and then goes on (SIGCONT).

#include "host/orvclient/RemoteOrvBackend.h"
#include "host/orvclient/Unttypdef.h"
#include "sim/db/SimDatabase.h"
#include "tests/support/SpawnedProgram.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <mutex>

namespace {

// The probe closes on return, which leaves the port for the centre to bind; 0 means that listening
// failed.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Polls every 20 ms and tests pred before the time, so pred runs at least once even with a timeout
// of 0. Sleeping does not run this thread's event loop, so what pred waits for must come about
// without it.
bool eventually(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Takes one desktop through three states against the same process: served, silent and served
// again.
TEST(CentreHeartbeat, ADesktopNoticesAStoppedCentreAndCarriesOnWhenItGoesOn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString password = QStringLiteral("heartbeat-demo");
    env.insert(QStringLiteral("MONVISTA_CENTRE_DEMO_PASSWORD"), password);
    SpawnedProgram centre;
    QString error;
    ASSERT_TRUE(centre.start(QStringLiteral(MONVISTA_CENTRE_PROGRAM),
                             {QStringLiteral("--program-dir"), dir.filePath(QStringLiteral("centre")),
                              QStringLiteral("--log-dir"), dir.filePath(QStringLiteral("log")),
                              QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                              QStringLiteral("--agents"), QStringLiteral("50"),
                              QStringLiteral("--quit-after"), QStringLiteral("120")},
                             env, &error))
        << error.toStdString();

    host::RemoteCentreOptions o;
    o.port = port;
    o.workNo = QStringLiteral("1000");
    o.password = password;
    o.pinFile = dir.filePath(QStringLiteral("desk/centre-pins.txt"));
    o.retryFirstMs = o.retryMaxMs = 300; // the real beat (2 s), but no long pauses between tries
    std::mutex lock; // before the desk, which writes here until it is gone
    QStringList status;
    host::RemoteOrvBackend desk(o);
    desk.setStatusHook([&](bool, const QString& text) {
        // The hook may run on another thread while said() reads the list here.
        std::lock_guard guard(lock);
        status << text;
    });
    desk.start(0, nullptr);
    ASSERT_TRUE(eventually([&] { return desk.isUp(); }, 30000)) << desk.statusText().toStdString();
    // A call that goes to the centre (a pass's queries read the desktop's mirror of it).
    bool enabled = false;
    const auto call = [&] { return desk.queryComponentEnable(QStringLiteral("actPhoneMonitor"), enabled); };
    // Shows that the call works beforehand, so its later failure can be put down to the stop.
    ASSERT_TRUE(call());

    ASSERT_TRUE(centre.signal(SIGSTOP));
    QElapsedTimer stopped;
    stopped.start();
    // Searches every status text so far, so the message counts even if a retry has replaced it by
    // the time of the poll.
    const auto said = [&](const QString& text) {
        std::lock_guard guard(lock);
        return !status.filter(text).isEmpty();
    };
    // The checks during the silence are EXPECTs, not ASSERTs: a failure is recorded, but the test
    // still goes on to wake the centre.
    EXPECT_TRUE(eventually([&] { return said(QStringLiteral("the centre stopped answering")); }, 20000))
        << desk.statusText().toStdString();
    ::testing::Test::RecordProperty("silentCentreShownAfterMs", int(stopped.elapsed()));
    EXPECT_FALSE(desk.isUp());
    QElapsedTimer failing;
    failing.start();
    // A false result alone is not enough: a call that waited for a reply from the stopped process
    // would also fail in the end, so the time is checked too.
    EXPECT_FALSE(call());
    EXPECT_LT(failing.elapsed(), 1000) << "calls fail at once while the centre is silent";

    ASSERT_TRUE(centre.signal(SIGCONT));
    // The process kept its port and memory, so the desktop has to come back by its own retries,
    // with no new start().
    EXPECT_TRUE(eventually([&] { return desk.isUp(); }, 30000)) << desk.statusText().toStdString();
    EXPECT_TRUE(call()) << "served again";
    // The desktop must return as the same worker it signed in as.
    EXPECT_EQ(desk.getWorkerNo(), QStringLiteral("1000"));
}

} // namespace
