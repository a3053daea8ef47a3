#pragma once

#include "sim/servers/SimCtiSwitch.h"

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace sim {

// What one client may cost the server. A client that does not read its replies is not read
// either, and is dropped once events pile up for it; a full server makes room by dropping the
// connection that has waited longest without signing in.
struct SimCtiServerLimits
{
    int maxConnections = 256;
    qsizetype maxRequestBytes = 64 * 1024; // requests are small; a longer line ends the connection
    qint64 maxUnsentBytes = 1024 * 1024;   // above it the client's requests wait
    qint64 dropUnsentBytes = 4 * 1024 * 1024;
    int signInTimeoutMs = 10000;    // a connection must sign in within this time of opening
    int failedSignInDelayMs = 1000; // doubled for each further failure on the connection, up to 8x
};

// The CTI server of the simulated centre: the line-delimited JSON protocol of platform/cti over
// TCP, served on a thread of its own (a client in the same process waits on its own thread for
// every reply). Each request goes to a SimCtiSwitch.
class SimCtiServer final
{
public:
    using Limits = SimCtiServerLimits;

    explicit SimCtiServer(std::shared_ptr<SimCtiSwitch> cti, const Limits& limits = Limits());
    ~SimCtiServer();
    SimCtiServer(const SimCtiServer&) = delete;
    SimCtiServer& operator=(const SimCtiServer&) = delete;

    // Listens on address:port (0: any free port); false with errorText() when that fails.
    bool listen(const QHostAddress& address, quint16 port);
    void close();
    quint16 port() const { return m_port; }
    QString errorText() const { return m_error; }
    SimCtiSwitch& cti() { return *m_cti; }

private:
    struct ListenResult
    {
        bool ok = false;
        quint16 port = 0;
        QString error;
    };
    static constexpr int kStopCheckMs = 20;

    void serve(const QHostAddress& address, quint16 port, std::promise<ListenResult> started);

    std::shared_ptr<SimCtiSwitch> m_cti;
    Limits m_limits;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
    QString m_error;
};

// The CTI server's password: MONVISTA_CTI_PASSWORD when set, else one made up for this run.
QString ctiRunPassword();

} // namespace sim
