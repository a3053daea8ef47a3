#pragma once

// A shared centre on a thread of its own (the desktops block on their calls, so the server must
// not share their thread), on a temporary SQLite file with a hand-stepped clock, serving on
// 127.0.0.1 and a free port; and desktops signing in to it.

#include "host/orvclient/RemoteOrvBackend.h"
#include "platform/core/JobQueue.h"
#include "sim/centre/SimCentreService.h"
#include "sim/db/SimDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <mutex>

class CentreTest : public ::testing::Test
{
protected:
    // What one desktop heard from the centre.
    struct Heard
    {
        std::mutex lock;
        QList<host::OrvEvent> events;
        QStringList status;
        int count(host::OrvEvent::Kind kind)
        {
            std::lock_guard guard(lock);
            return int(std::count_if(events.begin(), events.end(),
                                     [kind](const host::OrvEvent& e) { return e.kind == kind; }));
        }
        QList<host::OrvEvent> taken()
        {
            std::lock_guard guard(lock);
            return std::exchange(events, {});
        }
    };

    // One step of the centre (the clock stands still) and every desk's mirror caught up with it:
    // a pass after this sees what was done before.
    void nextPass()
    {
        quint64 seq = 0;
        onServer([&] {
            m_service->centre().advance();
        });
        onServer([&] { seq = m_service->server().push().lastSeq(); }); // after the step's frame went out
        for (const auto& d : m_desks)
            EXPECT_TRUE(eventually([&] { return d->mirror().seq() >= seq; })) << "mirror behind frame " << seq;
    }

    static qint64 morning() { return QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch(); }
    static int multicastPort(int slot)
    {
        return 31000 + int(QCoreApplication::applicationPid() % 8000) * 4 + slot;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_serverThread.setObjectName(QStringLiteral("centre-under-test"));
        // Made before the thread starts, so the thread's start orders it before any use there.
        m_context = new platform::JobQueue;
        m_context->moveToThread(&m_serverThread);
        m_serverThread.start();
        startService(0);
    }

    void TearDown() override
    {
        m_desks.clear();
        stopService();
        m_serverThread.quit();
        m_serverThread.wait();
        delete m_context;
    }

    sim::SimCentreServiceOptions serviceOptions(quint16 port)
    {
        sim::SimCentreServiceOptions o;
        o.centre.backend.dbUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("centre.db"));
        o.centre.backend.programDir = m_dir.filePath(QStringLiteral("centre"));
        o.centre.backend.clock = m_clock;
        o.centre.backend.tickMs = 0;
        o.centre.ctiPort = 0;
        o.centre.queuePort = 0;
        o.centre.notifyGroup = QStringLiteral("239.255.42.1");
        o.centre.notifyPort = multicastPort(0);
        o.centre.auxGroup = QStringLiteral("239.255.42.2");
        o.centre.auxPort = multicastPort(1);
        o.listenPort = port;
        o.plain = m_plain;
        o.maxPerAddress = m_maxPerAddress;
        o.idleTimeoutMs = m_idleTimeoutMs;
        o.maxAnswerBytes = m_maxAnswerBytes;
        o.signInTimeoutMs = m_signInTimeoutMs;
        o.stallTimeoutMs = m_stallTimeoutMs;
        o.maxUnreadBytes = m_maxUnreadBytes;
        o.demoPassword = kPassword;
        o.hashCost = sim::HashCost::Minimal;
        o.signIn = m_signInLimits;
        o.sql = m_sqlLimits;
        o.logFile = m_dir.filePath(QStringLiteral("centre.log"));
        if (m_adjust)
            m_adjust(o);
        return o;
    }

    void startService(quint16 port)
    {
        QString error;
        ASSERT_TRUE(tryStartService(port, &error)) << error.toStdString();
    }

    // false with the centre's complaint; no service is left running then.
    bool tryStartService(quint16 port, QString* error)
    {
        bool started = false;
        onServer([&] {
            m_service = new sim::SimCentreService(serviceOptions(port));
            started = m_service->start();
            *error = m_service->errorText();
            m_port = started ? m_service->port() : 0;
            if (!started)
                delete std::exchange(m_service, nullptr);
        });
        return started;
    }

    // Restarts the centre with options of the test's own.
    void restartWith(std::function<void(sim::SimCentreServiceOptions&)> adjust)
    {
        m_desks.clear();
        stopService();
        m_adjust = std::move(adjust);
        startService(0);
    }

    QString centreLog() const
    {
        QFile f(m_dir.filePath(QStringLiteral("centre.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    void stopService()
    {
        onServer([this] { delete std::exchange(m_service, nullptr); });
    }

    // Runs f on the server's thread and waits for it.
    void onServer(const std::function<void()>& f) { m_context->run(f); }

    int signedInCount()
    {
        int n = 0;
        onServer([&] { n = m_service->server().signedInCount(); });
        return n;
    }

    template <typename F>
    auto model(F&& f)
    {
        decltype(f(std::declval<sim::CallCentreModel&>())) result{};
        onServer([&] { result = m_service->backend()->withModel(f); });
        return result;
    }

    void seconds(int n)
    {
        for (int k = 0; k < n; ++k) {
            m_clock->advance(1000);
            onServer([this] { m_service->centre().advance(); });
        }
    }

    // Every supervisor of the test centre has this password (the centre's demo seeding).
    static inline const QString kPassword = QStringLiteral("test-supervisor-password");
    QString password() const { return kPassword; }

    // The k-th supervisor of a role (0: the first); the configured supervisor 1000 is 班长's first.
    quint16 staffOf(const QString& role, int k)
    {
        quint16 found = 0;
        onServer([&] {
            int seen = 0;
            for (quint16 w : m_service->accounts().supervisors()) {
                if (m_service->accounts().roleOf(w) == role && seen++ == k) {
                    found = w;
                    return;
                }
            }
        });
        return found;
    }
    // A second (third, ...) supervisor with every right, beside 1000.
    quint16 supervisor(int k) { return staffOf(QStringLiteral("班长"), k); }

    host::RemoteCentreOptions deskOptions(int workNo, const QString& password)
    {
        host::RemoteCentreOptions o;
        o.port = m_port;
        o.workNo = QString::number(workNo);
        o.password = password;
        o.callTimeoutMs = 3000;
        o.retryFirstMs = 50;
        o.retryMaxMs = 200;
        o.passViewMs = 0; // every read sees the latest frame
        o.plain = m_plain;
        o.heartbeatMs = m_heartbeatMs;
        o.pinFile = m_dir.filePath(QStringLiteral("desk/centre-pins.txt"));
        return o;
    }

    // A record of what one desktop hears; it lives as long as the test's desktops.
    Heard& heard() { return m_heards.emplace_back(); }

    // A desktop signed in as workNo; fails the test when it cannot sign in.
    host::RemoteOrvBackend& desk(int workNo, Heard* heard = nullptr)
    {
        auto backend = std::make_unique<host::RemoteOrvBackend>(deskOptions(workNo, password()));
        if (heard) {
            backend->setEventObserver([heard](const host::OrvEvent& e) {
                std::lock_guard guard(heard->lock);
                heard->events.append(e);
            });
            backend->setStatusHook([heard](bool, const QString& text) {
                std::lock_guard guard(heard->lock);
                heard->status.append(text);
            });
        }
        QString error;
        EXPECT_TRUE(backend->start(5000, &error)) << error.toStdString();
        // The first keyframe comes with the centre's next step.
        EXPECT_TRUE(eventually([&] {
            onServer([this] { m_service->centre().advance(); });
            return backend->mirror().view() != nullptr;
        })) << "no keyframe";
        m_desks.push_back(std::move(backend));
        return *m_desks.back();
    }

    // Polls until pred holds or timeoutMs passes.
    static bool eventually(const std::function<bool()>& pred, int timeoutMs = 5000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (pred())
                return true;
            QThread::msleep(10);
        }
        return pred();
    }

    // First agent whose state satisfies pred; 0 when none does.
    quint16 findAgent(const std::function<bool(const sim::AgentState&)>& pred)
    {
        return model([&](sim::CallCentreModel& m) -> quint16 {
            for (int i = 0; i < m.agentCount(); ++i) {
                if (pred(m.agent(i)))
                    return m.topology().agents[i].workNo;
            }
            return 0;
        });
    }

    QTemporaryDir m_dir;
    std::shared_ptr<sim::ManualClock> m_clock = std::make_shared<sim::ManualClock>(morning());
    QThread m_serverThread;
    platform::JobQueue* m_context = nullptr;    // lives on m_serverThread
    sim::SimCentreService* m_service = nullptr; // lives on m_serverThread
    quint16 m_port = 0;
    bool m_plain = false; // TLS, the desktops pinning the centre's certificate
    int m_maxPerAddress = 16;
    int m_idleTimeoutMs = 8000;
    int m_heartbeatMs = 2000; // the desktops' beat
    qint64 m_maxAnswerBytes = 32 * 1024 * 1024;
    int m_signInTimeoutMs = 5000;
    // Tests sign in and out at will from one address; the throttle's own tests set their limits.
    sim::SignInLimits m_signInLimits{1000, 100000, 0, 0};
    sim::SqlLimits m_sqlLimits;
    std::function<void(sim::SimCentreServiceOptions&)> m_adjust;
    int m_stallTimeoutMs = 3000;
    qint64 m_maxUnreadBytes = 8 * 1024 * 1024;
    std::list<Heard> m_heards;
    std::vector<std::unique_ptr<host::RemoteOrvBackend>> m_desks;
};
