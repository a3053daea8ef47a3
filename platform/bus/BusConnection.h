#pragma once

// (Inside platform/bus only: the public classes keep libnats out of their headers.)
// One connection to the bus through libnats, for BusPublisher and BusSubscriber: TLS with the bus
// CA, the user's JWT, the server's nonce signed with the user's seed, the URLs tried in the order
// given (the nearest first), and a JetStream context over it.
//
// Threads: libnats runs threads of its own for each connection (reading, flushing, reconnecting)
// and a few for the whole process (timers, garbage collection); they are libnats' and end with the
// connection or the process. The callbacks below run on them and only set atomics or take
// m_credentialsLock. The library is opened once per process (nats_Open) and left open: closing it
// while another connection of the process lives would pull that connection's threads away. Opening
// it sets SIGPIPE to be ignored, process-wide (libnats' TLS writes would raise it).

#include "platform/bus/BusEndpoint.h"

#include <QString>

#include <nats/nats.h>

#include <atomic>
#include <mutex>

namespace platform {

class BusConnection final
{
public:
    BusConnection(BusEndpoint endpoint, BusCredentials credentials, QString name);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Connects (once); false with the reason in lastError(). The caller's thread waits at most the
    // connect time-out per URL.
    bool connect();
    bool isConnected() const;
    void close();

    natsConnection* nats() const { return m_connection; }
    jsCtx* jetStream() const { return m_jetStream; }
    QString connectedUrl() const;
    QString lastError() const;
    // The last connect failed on the credentials (none, unreadable, or turned down by the bus).
    bool refused() const { return m_refused; }

    // How long a JetStream request waits for its answer (before connect()).
    void setRequestWait(int milliseconds) { m_requestWait = milliseconds; }
    // Fresh credentials from the centre, used from the next (re)connection on. They must be for
    // the same user (a renewal): the inbox is named after it. Others are refused (false).
    bool setCredentials(BusCredentials credentials);
    QString inboxPrefix() const { return m_inboxPrefix; }

    // Set by libnats' thread after each reconnection; the owner takes it and resumes.
    bool takeReconnected() { return m_reconnected.exchange(false); }
    int reconnections() const { return m_reconnections.load(); }

    void setError(const QString& error);

private:
    static natsStatus userJwt(char** jwt, char** error, void* closure);
    static natsStatus signNonce(char** error, unsigned char** signature, int* length, const char* nonce,
                                void* closure);
    static void reconnected(natsConnection* connection, void* closure);
    static void asyncError(natsConnection* connection, natsSubscription* subscription, natsStatus status,
                           void* closure);

    BusEndpoint m_endpoint;
    QString m_name;
    mutable std::mutex m_credentialsLock;
    BusCredentials m_credentials;
    mutable std::mutex m_errorLock;
    QString m_lastError;
    std::atomic<bool> m_reconnected{false};
    std::atomic<int> m_reconnections{0};
    bool m_refused = false;
    int m_requestWait = 2000;
    QString m_inboxPrefix;
    natsConnection* m_connection = nullptr;
    jsCtx* m_jetStream = nullptr;
};

// The text of a libnats status and its last error on this thread.
QString natsErrorText(natsStatus status);

} // namespace platform
