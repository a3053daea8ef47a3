#pragma once

#include "sim/SimCtiSwitch.h"

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace sim {

// The CTI server of the simulated centre: the line-delimited JSON protocol of platform/cti over
// TCP, served on a thread of its own (a client in the same process waits on its own thread for
// every reply). Each request goes to a SimCtiSwitch.
class SimCtiServer final
{
public:
    explicit SimCtiServer(std::shared_ptr<SimCtiSwitch> cti);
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

    void serve(QHostAddress address, quint16 port, std::promise<ListenResult> started);

    std::shared_ptr<SimCtiSwitch> m_cti;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
    QString m_error;
};

} // namespace sim
