#pragma once

// The connection of one desktop to the shared centre, on the remote backend's own thread: the
// socket (TLS, the centre's certificate checked against its pin or the given CA certificates),
// the remote-objects node and the session replica, the sign-in, the heartbeat and the retry with
// growing pauses. call() may be used from any other thread; it blocks until the answer or the
// time-out.

#include "host/orvclient/RemoteOrvBackend.h"
#include "platform/core/JobQueue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QVariant>
#include <QVariantMap>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

class QRemoteObjectNode;
class QRemoteObjectPendingCall;
class QTcpSocket;
class QTimer;
class CentreSessionReplica;

namespace host {

class CentreMirror;

namespace wire {
class MessageGate;
}
namespace centre {
class CentreTrust;
}

class CentreLink final : public QObject
{
    Q_OBJECT

public:
    using MakeCall = std::function<QRemoteObjectPendingCall(CentreSessionReplica&)>;
    using EventObserver = RemoteOrvBackend::EventObserver;

    // Frames of the centre's picture go to the mirror, which outlives the link's connection.
    CentreLink(RemoteCentreOptions options, CentreMirror* mirror);
    ~CentreLink() override;

    // Thread-safe. nullopt when the link is down, the call failed or no answer came in time.
    std::optional<QVariant> call(const MakeCall& make);
    // Thread-safe: one pass-through statement; the answer comes as a signal of its own, after the
    // centre's SQL worker ran it. The packet's wire form, or nullopt with the centre's error.
    std::optional<QVariant> callSql(const QString& serverFlag, const QString& sql, const QVariantList& params,
                                    QString* error);
    // Thread-safe: forgets an earlier refused sign-in; call before the link is opened, so that a
    // refusal of the coming sign-in, however soon it comes, ends waitUp at once.
    void expectSignIn();
    // Thread-safe: waits until the link is up, the sign-in is refused or timeoutMs has passed; the
    // last error otherwise.
    bool waitUp(int timeoutMs, QString* error);
    bool isUp() const;
    CentreGrant grant() const;
    QString statusText() const;
    void setStatusHook(std::function<void(bool, const QString&)> hook);
    void setEventObserver(EventObserver observer);

    // On the link's thread (queue them there, through jobs()).
    void open();
    void close();
    // The mirror missed a frame: the centre sends a keyframe at its next step.
    void requestKeyframe() { resubscribe(); }
    // Called on the link's thread at each sign-in whose grant carries a bus user (the picture then
    // comes from the bus, not the link), and with each renewal of that user.
    void setBusHooks(std::function<void(const CentreGrant&)> granted,
                     std::function<void(const QByteArray&, const QByteArray&)> renewed);
    // Runs work on the link's thread; it moves there with the link.
    platform::JobQueue& jobs() { return *m_jobs; }

private:
    struct Pending
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::optional<QVariant> value;
        void finish(std::optional<QVariant> v);
    };

    void connectSocket();
    void onSslErrors(const QList<QSslError>& errors);
    void onEncrypted();
    bool trusted(const QList<QSslError>& errors);
    void refuse(const QString& reason);
    void onBeat();
    void onSocketConnected();
    void onHelloAnswer();
    void startSession();
    void resubscribe();
    void checkPicture();
    void onReplicaReady();
    void onSignedIn(const QVariantMap& answer);
    void lost(const QString& reason);
    void teardown();
    void setState(bool up, const QString& text, const QString& error = {});
    void issue(const MakeCall& make, const std::shared_ptr<Pending>& pending);
    void issueSql(const QString& serverFlag, const QString& sql, const QVariantList& params,
                  const std::shared_ptr<Pending>& pending);
    void onSignedInElsewhere();
    void observe(const OrvEvent& event);
    QString where() const;

    RemoteCentreOptions m_options;
    CentreMirror* m_mirror;
    QMetaObject::Connection m_helloReading;
    QString m_upText;       // the status line while the picture is fresh
    std::function<void(const CentreGrant&)> m_busGranted;
    std::function<void(const QByteArray&, const QByteArray&)> m_busRenewed;
    bool m_stale = false;   // the status line says the picture is stale
    platform::JobQueue* m_jobs = new platform::JobQueue(this);
    QTcpSocket* m_socket = nullptr;
    wire::MessageGate* m_gate = nullptr; // between the socket and the node
    QRemoteObjectNode* m_node = nullptr;
    CentreSessionReplica* m_replica = nullptr;
    QTimer* m_retry = nullptr;
    int m_retryMs = 0;
    std::unique_ptr<centre::CentreTrust> m_trust; // null: plain TCP
    bool m_judged = false;                        // the offered certificate was looked at
    QString m_linkNote;                           // how the link is secured, for the status line
    QTimer* m_beat = nullptr;
    QElapsedTimer m_heard;   // since the centre last sent anything
    bool m_heardAny = false; // on this connection
    int m_checks = 0;        // of the silence, kChecksPerBeat a beat
    bool m_open = false;
    std::list<std::shared_ptr<Pending>> m_outstanding; // link thread only
    QHash<int, std::shared_ptr<Pending>> m_sqlPending; // by ticket; link thread only
    int m_nextTicket = 0;

    mutable std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    bool m_up = false;
    bool m_refused = false;
    QString m_statusText;
    QString m_error;
    CentreGrant m_grant;
    std::function<void(bool, const QString&)> m_statusHook;
    EventObserver m_observer;
};

} // namespace host
