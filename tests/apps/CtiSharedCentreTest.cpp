// Two CTI desktops on one shared centre: this program's desktop (the add-in's classes built in,
// driven here) and a monvista-cti-host process started with --centre (watched through its log).

#include "apps/monvista-cti-host/CtiDesktop.h"
#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/entry/FrmMain.h"
#include "platform/controls/OcxView.h"
#include "platform/core/JobQueue.h"
#include "platform/multicast/FeedKey.h"
#include "sim/centre/SimCentreService.h"
#include "sim/db/SimDatabase.h"
#include "tests/apps/CtiDesktopFixture.h"
#include "tests/support/SpawnedProgram.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>

namespace {

// Runs one centre with two desktops on it and checks that a break request reaches both lists and
// leaves both once one desktop answers. The centre lives on m_serverThread, so the helpers reach
// it through onServer; the first desktop runs in the test's own thread, and the second is a
// separate process seen only through its log files. startCentre must come first, because both
// desktop starters ask the service for its port.
class CtiSharedCentreTest : public CtiDesktopTest
{
protected:
    static inline const QString kPassword = QStringLiteral("cti-test-password");

    // The order matters: the process and the desktop go before the centre they are signed in to,
    // and m_remote after the desktop that uses it. The service is destroyed on the thread it was
    // started on, then that thread is ended and awaited, and only then is its job queue deleted. A
    // test that never called startCentre has no m_context and skips the centre's part.
    void TearDown() override
    {
        m_other.stop(5000);
        m_desktop.reset();
        m_remote.reset();
        if (m_context) {
            onServer([this] { m_service.reset(); });
            m_serverThread.quit();
            m_serverThread.wait();
            delete m_context;
        }
        CtiDesktopTest::TearDown();
    }

    // Callers capture locals by reference and read them on the next line, so this relies on run
    // returning only after f has finished on the centre's thread.
    void onServer(const std::function<void()>& f) { m_context->run(f); }

    // The centre on a thread of its own: the desktops block on their sign-in.
    void startCentre()
    {
        m_context = new platform::JobQueue;
        m_context->moveToThread(&m_serverThread);
        m_serverThread.start();
        bool started = false;
        onServer([&] {
            sim::SimCentreServiceOptions o;
            o.centre.backend.config.agents = kAgents;
            o.centre.backend.config.seed = 3;
            o.centre.backend.dbUrl = m_dbUrl;
            o.centre.backend.programDir = m_dir.filePath(QStringLiteral("centre")); // its TLS key
            o.centre.backend.clock = m_clock;
            o.centre.backend.tickMs = 0;
            o.centre.ctiPort = 0;
            o.centre.aux.requestsPerAgentHour = 0; // only the requests the test sends
            o.centre.aux.secondSupervisor = false;
            o.demoPassword = kPassword;
            o.hashCost = sim::HashCost::Minimal;
            m_service = std::make_unique<sim::SimCentreService>(o);
            started = m_service->start();
        });
        // Checked out here because an ASSERT inside the lambda would only return from the lambda.
        ASSERT_TRUE(started);
    }

    // Signs in as worker 1000, the number the log row is checked against at the end. The remote
    // backend is started before its grant is passed on to the desktop.
    void startOwnDesktop()
    {
        host::RemoteCentreOptions r;
        onServer([&] { r.port = m_service->port(); });
        r.workNo = QStringLiteral("1000");
        r.pinFile = m_dir.filePath(QStringLiteral("centre-pins.txt"));
        r.password = kPassword;
        m_remote = std::make_shared<host::RemoteOrvBackend>(r);
        QString error;
        ASSERT_TRUE(m_remote->start(5000, &error)) << error.toStdString();
        host::CtiDesktopOptions o;
        o.shared = m_remote->grant();
        o.remote = m_remote; // the add-in's tables through the centre
        o.componentFolder = m_dir.path();
        o.logFolder = m_dir.filePath(QStringLiteral("log"));
        m_desktop = std::make_unique<host::CtiDesktop>(o);
        ASSERT_TRUE(m_desktop->start(&error)) << error.toStdString();
    }

    // The host program and the add-in copied together, so its settings file lands in our folder.
    void startOtherDesktop()
    {
        const QString bin = QFileInfo(QStringLiteral(MONVISTA_CTI_LIBRARY)).absolutePath();
        const QString folder = m_dir.filePath(QStringLiteral("other"));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& file :
             {QStringLiteral("monvista-cti-host"), QStringLiteral("libmonvista_cti.so")})
            ASSERT_TRUE(QFile::copy(bin + u'/' + file, folder + u'/' + file));
        QFile(folder + QStringLiteral("/monvista-cti-host"))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        quint16 port = 0;
        quint16 worker = 0;
        onServer([&] {
            port = m_service->port();
            // value(1) gives 0 when there is no such supervisor, and the ASSERT_NE below stops
            // that before a process is started for worker 0.
            worker = m_service->accounts().supervisors().value(1);
        });
        ASSERT_NE(worker, 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MONVISTA_PASSWORD"), kPassword);
        // Not QProcess: the centre's thread gets work from ours all through the test (see
        // SpawnedProgram.h).
        QString error;
        // The seed matches the centre's 3, and the logs go to the folder that otherLog reads.
        // --quit-after ends the process after 120 seconds even if TearDown never gets to stop it.
        ASSERT_TRUE(m_other.start(
            folder + QStringLiteral("/monvista-cti-host"),
            {QStringLiteral("--centre"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--worker"),
             QString::number(worker), QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--program-dir"), folder + QStringLiteral("/program"),
             QStringLiteral("--log-dir"), otherLogs(), QStringLiteral("--quit-after"), QStringLiteral("120")},
            env, &error))
            << error.toStdString();
    }

    QString otherLogs() const { return m_dir.filePath(QStringLiteral("other-log")); }

    // Everything the other desktop has logged so far.
    QString otherLog() const
    {
        // Read afresh on each call, so a wait loop sees new lines. A folder not yet made or a file
        // that does not open adds nothing, which a waiting caller takes as not logged yet.
        QString text;
        QDirIterator it(otherLogs(), {QStringLiteral("*.log")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    int signedIn()
    {
        int n = 0;
        onServer([&] { n = m_service->server().signedInCount(); });
        return n;
    }

    QThread m_serverThread;
    // Set by startCentre and tested in TearDown to tell whether there is a centre to take down.
    platform::JobQueue* m_context = nullptr;
    std::unique_ptr<sim::SimCentreService> m_service; // lives on m_serverThread
    std::shared_ptr<host::RemoteOrvBackend> m_remote;
    SpawnedProgram m_other;
};

TEST_F(CtiSharedCentreTest, ABreakRequestShowsOnEveryDesktopAndLeavesAllWhenOneAnswers)
{
    startCentre();
    startOwnDesktop();
    // An ASSERT in a helper leaves only the helper, so the test itself has to stop; this check
    // covers both calls above.
    if (HasFatalFailure())
        return;
    // The desktop takes the key the centre published: its datagrams, and the answers of every
    // desktop of it, carry that key, and nothing else gets in.
    quint64 centreKey = 0;
    onServer([&] { centreKey = m_service->centre().options().feedKey; });
    EXPECT_NE(centreKey, 0u);
    EXPECT_EQ(platform::defaultFeedKey(), centreKey);
    startOtherDesktop();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return signedIn() == 2; }, 20000)) << "the other desktop signs in";
    // Being signed in is not enough: the request is sent once, so the other window must be
    // listening before that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherLog().contains(QStringLiteral("Init Succ")); }, 20000))
        << "its break-request window listens";

    auto* aux = qobject_cast<FrmAux*>(qobject_cast<FrmMain*>(m_desktop->form())->state().FrmAux.get());
    ASSERT_NE(aux, nullptr);
    auto* requests = aux->findChild<platform::OcxView*>(QStringLiteral("OcxView1"));
    // The first idle agent is used; 0 stands for none found and fails the assertion below.
    const quint16 agent = m_service->backend()->withModel([](sim::CallCentreModel& m) -> quint16 {
        for (int i = 0; i < m.agentCount(); ++i) {
            if (m.agent(i).status == sim::StatusIdle)
                return m.topology().agents[i].workNo;
        }
        return 0;
    });
    ASSERT_NE(agent, 0);
    const QString id = QString::number(agent);
    // Looks the row up again each time, since rows can come and go while the test waits. Row 0 is
    // not searched, so a hit is at least 1, and -1 means not listed.
    auto rowOfAgent = [&] {
        for (int row = 1; row < requests->Rows(); ++row) {
            if (requests->TextMatrix(row, FrmAux::ColAgentId) == id)
                return row;
        }
        return -1;
    };

    bool sent = false;
    onServer([&] { sent = m_service->centre().sendBreakRequest(agent, sim::datagram::kApplyRest); });
    ASSERT_TRUE(sent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOfAgent() > 0; }, kWaitMs)) << "listed here";
    const QString listed = QStringLiteral("mAgentID:") + id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherLog().contains(listed); }, kWaitMs)) << "and there";
    const QString staffId = m_service->backend()->withModel(
        [&](sim::CallCentreModel& m) { return m.topology().agents[m.agentIndexOf(agent)].staffId; });
    // Matched verbatim against the log, spelling included. It names the staff id, not the agent
    // number used for the listing.
    const QString dropped = QStringLiteral("Get Messsage In StaffID:") + staffId;
    // The log is read from its beginning, so the later wait proves something only if the text is
    // absent now.
    EXPECT_FALSE(otherLog().contains(dropped));

    requests->setRow(rowOfAgent());
    aux->findChild<QRadioButton*>(QStringLiteral("Opt"))->setChecked(true);
    aux->findChild<QPushButton*>(QStringLiteral("CmdSend"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowOfAgent() == -1; }, kWaitMs)) << "answered here";
    EXPECT_TRUE(QTest::qWaitFor([&] { return otherLog().contains(dropped); }, kWaitMs))
        << "the other desktop heard the answer and dropped the request";
    // The answer's log row went through the centre, in this desk's own name.
    platform::DataPacket logged;
    onServer([&] {
        m_service->backend()->openBySql(QStringLiteral("ORVSC_SELFSQL"),
                                        QStringLiteral("SELECT ProcessBy FROM T_AuxLog WHERE AgentID = ?"),
                                        {id}, logged);
    });
    // One row in all: the other desktop dropped the request without logging an answer of its own.
    // The assertion also guards rows[0].
    ASSERT_EQ(logged.rows.size(), 1);
    EXPECT_EQ(logged.rows[0].value(0).toString(), QStringLiteral("1000"));
}

} // namespace
