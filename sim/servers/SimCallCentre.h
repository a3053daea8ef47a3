#pragma once

#include "sim/servers/SimAuxDesk.h"
#include "sim/servers/SimCtiServer.h"
#include "sim/servers/SimNotifier.h"
#include "sim/servers/SimOrvBackend.h"
#include "sim/servers/SimQueueFeed.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {
class MulticastSender;
class NotifyObject;
} // namespace platform

namespace sim {

class ModelStepper;

struct SimCallCentreOptions
{
    SimBackendOptions backend;
    // Every feed listens and sends on this interface only; multicast leaves with this TTL.
    QHostAddress interfaceAddress{QHostAddress::LocalHost};
    int ttl = 0;
    int ctiPort = -1; // -1: no CTI server; 0: any free port
    QString ctiUser;  // set: OpenCTIServer must carry this user and password
    QString ctiPassword;
    SimCtiServer::Limits ctiLimits;
    QString notifyGroup; // agent notifications (kinds 12, 14, 49); empty: none
    int notifyPort = 0;
    // Every signed-in agent's state is announced once in this time; 0: changes only.
    qint64 announceCycleMs = SimNotifier::kDefaultAnnounceCycleMs;
    QString auxGroup; // break requests, answers, time-outs (kinds 64, 65, 66); empty: none
    int auxPort = 0;
    SimAuxDesk::Options aux;
    int queuePort = -1; // queue data feed; -1: none; 0: any free port
    // Feeds left unset take their groups from the centre's parameters (CTIIP/CTIPOR,
    // AUXIP/AUXPOR); the CTI server and the queue feed left unset take free ports, and the queue
    // feed's port is written to QUEPOT, where the desktops read it.
    bool feedsFromParameters = false;
    // Set: every datagram the centre sends carries this key (platform/multicast/FeedKey.h), its
    // break desk drops answers tagged with another, and with feedsFromParameters the key is
    // written to parameter FEEDKY for the desktops. 0: untagged.
    quint64 feedKey = 0;
    // Set: the model steps (every backend.tickMs, or by advance()) and the notifications, break
    // requests and queue figures go out on a thread of this centre's own, so that stepping never
    // holds up the thread that serves desktops. Unset: on the thread that made the centre.
    bool stepThread = false;
};

// The parameter that tells desktops the key of the centre's datagrams.
inline constexpr char kFeedKeyParameter[] = "FEEDKY";

// The whole simulated call centre for a host program: model, database and OrvBackend, the CTI
// server, the agent notifications, the agents' break requests and the queue data feed. Lives on
// the thread that made it. The model moves on with the backend's timer (or advance()) there, or,
// with stepThread, on a stepping thread this centre owns (ModelStepper): the backend's signals are
// then emitted on that thread after each step, with no lock held, and reach receivers elsewhere
// queued to their own threads. The notifier, the break desk and the queue feed are used only there;
// break answers are heard on the centre's own thread, under the backend's lock.
class SimCallCentre final : public QObject
{
    Q_OBJECT

public:
    explicit SimCallCentre(const SimCallCentreOptions& options, QObject* parent = nullptr);
    ~SimCallCentre() override;

    // Opens the database and starts every configured feed; false with errorText() on the first failure.
    bool start();
    QString errorText() const { return m_error; }
    // What start() let pass but a user should hear of (a feed left off by a bad parameter).
    QStringList warnings() const { return m_warnings; }

    std::shared_ptr<SimOrvBackend> backend() const { return m_backend; }
    // Steps the model to the clock and sends what changed, on the stepping thread if there is one
    // (and waits for it: never call it from within withModel()).
    void advance();

    quint16 ctiPort() const { return m_ctiServer ? m_ctiServer->port() : 0; }
    quint16 queuePort() const { return m_queueFeed ? m_queueFeed->port() : 0; }
    SimCtiSwitch* cti() const { return m_cti.get(); }
    const SimCallCentreOptions& options() const { return m_options; }

    // Sends a break request of this agent now; false when the agent cannot ask.
    bool sendBreakRequest(quint16 workNo, qint16 applyType = datagram::kApplyRest);
    const SimAuxDesk& auxDesk() const { return m_auxDesk; }
    qint64 notificationsSent() const { return m_notificationsSent.load(); }
    // Runs f on the thread that steps the model and waits for it (tools, benchmarks).
    void onStepThread(const std::function<void()>& f);

Q_SIGNALS:
    // An answer heard on the break group changed an agent.
    void breakAnswerApplied();

private:
    bool startCti();
    bool startMulticast();
    bool startQueueFeed();
    void adopt(QObject* o);
    void takeParameters();
    bool publishFeeds();
    bool setParameter(const QString& id, const QString& value);
    void takeGroup(const char* feed, const char* groupId, const char* portId, QString& group, int& port);
    QString parameter(const QString& id) const;
    void onAdvanced();
    void onAuxDatagram(const QByteArray& data);
    void sendAll(platform::MulticastSender* sender, const QList<QByteArray>& datagrams,
                 std::atomic<qint64>& counter);
    bool fail(const QString& text);

    SimCallCentreOptions m_options;
    std::shared_ptr<SimOrvBackend> m_backend;
    std::shared_ptr<SimCtiSwitch> m_cti;
    std::unique_ptr<SimCtiServer> m_ctiServer;
    std::unique_ptr<ModelStepper> m_stepper; // holds the senders and the queue feed when set
    SimNotifier m_notifier;
    SimAuxDesk m_auxDesk;
    platform::MulticastSender* m_notifySender = nullptr;
    platform::MulticastSender* m_auxSender = nullptr;
    platform::NotifyObject* m_auxReceiver = nullptr;
    SimQueueFeed* m_queueFeed = nullptr;
    std::atomic<qint64> m_notificationsSent{0};
    std::atomic<qint64> m_auxSent{0};
    QString m_error;
    QStringList m_warnings;
};

} // namespace sim
