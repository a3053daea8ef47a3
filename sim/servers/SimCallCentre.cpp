#include "sim/servers/SimCallCentre.h"

#include "platform/multicast/FeedKey.h"
#include "platform/multicast/MulticastSender.h"
#include "platform/multicast/NotifyObject.h"
#include "sim/servers/ModelStepper.h"

#include <QDateTime>

namespace sim {

namespace {

SimAuxDesk::Options seeded(SimAuxDesk::Options aux, quint64 seed)
{
    aux.seed = seed;
    return aux;
}

} // namespace

SimCallCentre::SimCallCentre(const SimCallCentreOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_auxDesk(seeded(options.aux, options.backend.config.seed))
{
    m_notifier.setAnnounceCycleMs(options.announceCycleMs);
}

SimCallCentre::~SimCallCentre()
{
    // The step under way ends and the thread is joined before the connection that runs on it goes;
    // then the senders and the queue feed go.
    if (m_stepper)
        m_stepper->stop();
    if (m_backend)
        m_backend->disconnect(this);
    m_ctiServer.reset(); // its thread ends before the model goes
}

bool SimCallCentre::fail(const QString& text)
{
    m_error = text;
    return false;
}

bool SimCallCentre::start()
{
    if (!m_backend) {
        SimBackendOptions backend = m_options.backend;
        if (m_options.stepThread) {
            backend.tickMs = 0; // the stepping thread keeps the time instead
            m_stepper =
                std::make_unique<ModelStepper>(m_options.backend.tickMs, [this] { m_backend->advance(); });
        }
        m_backend = std::make_shared<SimOrvBackend>(backend);
        // A step taken on another thread (a tool's advance() on the backend) is sent from the
        // stepping thread, the only one that uses the senders.
        connect(
            m_backend.get(), &SimOrvBackend::advanced, this,
            [this] {
                if (!m_stepper || m_stepper->onStepThread())
                    onAdvanced();
                else
                    m_stepper->post([this] { onAdvanced(); });
            },
            Qt::DirectConnection);
    }
    if (!m_backend->isReady())
        return fail(QStringLiteral("call-centre database: ") + m_backend->lastError());
    if (m_options.feedsFromParameters)
        takeParameters();
    const bool started = startCti() && startMulticast() && startQueueFeed() &&
                         (!m_options.feedsFromParameters || publishFeeds());
    if (started && m_stepper)
        m_stepper->startTicking();
    return started;
}

void SimCallCentre::advance()
{
    onStepThread([this] { m_backend->advance(); });
}

void SimCallCentre::onStepThread(const std::function<void()>& f)
{
    if (m_stepper)
        m_stepper->run(f);
    else
        f();
}

// What the step uses lives on the stepping thread, or with this centre when there is none.
void SimCallCentre::adopt(QObject* o)
{
    if (m_stepper)
        m_stepper->adopt(o);
    else
        o->setParent(this);
}

// Rewritten at every start: one row per parameter, whatever was there.
bool SimCallCentre::setParameter(const QString& id, const QString& value)
{
    return m_backend->commonMultiSql(
        QStringLiteral("ORVSC_SELFSQL"),
        {{QStringLiteral("DELETE FROM SYSC_PARAMETER WHERE PARAMETER_ID = ?"), {id}},
         {QStringLiteral(
              "INSERT INTO SYSC_PARAMETER (PARAMETER_ID, PARAMETERVALUE, DESCRIPTION) VALUES (?, ?, ?)"),
          {id, value, QStringLiteral("set by the centre at its start")}}},
        true);
}

// The desktops read where the queue feed listens and the key of the centre's datagrams from the
// parameters.
bool SimCallCentre::publishFeeds()
{
    if (m_queueFeed && !setParameter(QStringLiteral("QUEPOT"), QString::number(m_queueFeed->port())))
        return fail(QStringLiteral("could not write the queue feed's port to QUEPOT"));
    const QString key = m_options.feedKey ? platform::feedKeyText(m_options.feedKey) : QString();
    if (!setParameter(QString::fromLatin1(kFeedKeyParameter), key))
        return fail(QStringLiteral("could not write the feed key to FEEDKY"));
    return true;
}

QString SimCallCentre::parameter(const QString& id) const
{
    platform::DataPacket p;
    if (!m_backend->openBySql(
            QStringLiteral("ORVSC_SELFSQL"),
            QStringLiteral("SELECT PARAMETERVALUE FROM SYSC_PARAMETER WHERE PARAMETER_ID = ?"), {id}, p) ||
        p.rows.isEmpty())
        return {};
    return p.rows.first().value(0).toString().trimmed();
}

// A group from the parameters that cannot be sent to leaves that feed off, with a warning: the
// desktops then show their own failure for it instead of the whole centre refusing to start.
void SimCallCentre::takeGroup(const char* feed, const char* groupId, const char* portId, QString& group,
                              int& port)
{
    group = parameter(QString::fromLatin1(groupId));
    const QString portText = parameter(QString::fromLatin1(portId));
    port = portText.toInt();
    const QHostAddress address(group);
    if (address.protocol() == QAbstractSocket::IPv4Protocol && address.isMulticast() && port > 0 &&
        port <= 65535)
        return;
    m_warnings << QStringLiteral("%1: %2 '%3' and %4 '%5' are no multicast group and port; none are sent")
                      .arg(QLatin1String(feed), QLatin1String(groupId), group, QLatin1String(portId),
                           portText);
    group.clear();
    port = 0;
}

void SimCallCentre::takeParameters()
{
    if (m_options.ctiPort < 0)
        m_options.ctiPort = 0;
    if (m_options.queuePort < 0)
        m_options.queuePort = 0;
    if (m_options.notifyGroup.isEmpty())
        takeGroup("agent notifications", "CTIIP", "CTIPOR", m_options.notifyGroup, m_options.notifyPort);
    if (m_options.auxGroup.isEmpty())
        takeGroup("break requests", "AUXIP", "AUXPOR", m_options.auxGroup, m_options.auxPort);
}

bool SimCallCentre::startCti()
{
    if (m_options.ctiPort < 0 || m_ctiServer)
        return true;
    std::weak_ptr<SimOrvBackend> weak = m_backend;
    auto access = [weak](const std::function<void(CallCentreModel&)>& f) {
        if (auto backend = weak.lock())
            backend->withModel([&f](CallCentreModel& m) { f(m); });
    };
    m_cti = std::make_shared<SimCtiSwitch>(access, m_options.ctiUser, m_options.ctiPassword);
    m_ctiServer = std::make_unique<SimCtiServer>(m_cti, m_options.ctiLimits);
    if (!m_ctiServer->listen(m_options.interfaceAddress, quint16(m_options.ctiPort)))
        return fail(
            QStringLiteral("CTI server on port %1: %2").arg(m_options.ctiPort).arg(m_ctiServer->errorText()));
    return true;
}

bool SimCallCentre::startMulticast()
{
    auto sender = [this](const QString& group, int port) -> platform::MulticastSender* {
        auto* s = new platform::MulticastSender;
        s->setInterfaceAddress(m_options.interfaceAddress);
        s->setTimeToLive(m_options.ttl);
        s->setFeedKey(m_options.feedKey);
        if (!s->StartSend(group, port, 0)) {
            fail(QStringLiteral("multicast %1:%2: %3").arg(group).arg(port).arg(s->lastError()));
            delete s;
            return nullptr;
        }
        adopt(s);
        return s;
    };
    if (!m_options.notifyGroup.isEmpty() && !m_notifySender) {
        m_notifySender = sender(m_options.notifyGroup, m_options.notifyPort);
        if (!m_notifySender)
            return false;
    }
    if (!m_options.auxGroup.isEmpty() && !m_auxSender) {
        m_auxSender = sender(m_options.auxGroup, m_options.auxPort);
        if (!m_auxSender)
            return false;
        m_auxReceiver = new platform::NotifyObject(this);
        m_auxReceiver->setInterfaceAddress(m_options.interfaceAddress);
        m_auxReceiver->setFeedKey(m_options.feedKey);
        connect(m_auxReceiver, &platform::NotifyObject::OnDataArrive, this,
                [this](const QByteArray& data) { onAuxDatagram(data); });
        if (!m_auxReceiver->StartReceive(m_options.auxGroup, m_options.auxPort, 0))
            return fail(QStringLiteral("break requests %1:%2: %3")
                            .arg(m_options.auxGroup)
                            .arg(m_options.auxPort)
                            .arg(m_auxReceiver->lastError()));
    }
    return true;
}

bool SimCallCentre::startQueueFeed()
{
    if (m_options.queuePort < 0 || m_queueFeed)
        return true;
    m_queueFeed = new SimQueueFeed;
    // Answered on the feed's own thread, where its sockets are.
    connect(m_queueFeed, &SimQueueFeed::subscribed, m_queueFeed,
            [this] { m_backend->withModel([this](CallCentreModel& m) { m_queueFeed->publish(m); }); });
    const bool listening = m_queueFeed->listen(m_options.interfaceAddress, quint16(m_options.queuePort));
    adopt(m_queueFeed); // after listen(): its socket is made on this thread and moves with it
    if (!listening)
        return fail(QStringLiteral("queue feed on port %1: %2")
                        .arg(m_options.queuePort)
                        .arg(m_queueFeed->errorText()));
    return true;
}

void SimCallCentre::onAdvanced()
{
    QList<QByteArray> notices, aux;
    m_backend->withModel([&](CallCentreModel& m) {
        // In UTC, so that dating each datagram needs no conversion through the zone.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(m.nowMs(), Qt::UTC);
        if (m_notifySender)
            notices = m_notifier.scan(m, now);
        if (m_auxSender)
            aux = m_auxDesk.tick(m, now);
        if (m_queueFeed)
            m_queueFeed->publish(m);
    });
    sendAll(m_notifySender, notices, m_notificationsSent);
    sendAll(m_auxSender, aux, m_auxSent);
}

void SimCallCentre::sendAll(platform::MulticastSender* sender, const QList<QByteArray>& datagrams,
                            std::atomic<qint64>& counter)
{
    for (const QByteArray& d : datagrams) {
        if (sender->send(d))
            ++counter;
    }
}

void SimCallCentre::onAuxDatagram(const QByteArray& data)
{
    const bool applied = m_backend->withModel([&](CallCentreModel& m) { return m_auxDesk.receive(m, data); });
    if (applied)
        Q_EMIT breakAnswerApplied();
}

bool SimCallCentre::sendBreakRequest(quint16 workNo, qint16 applyType)
{
    if (!m_auxSender)
        return false;
    const auto d = m_backend->withModel([&](CallCentreModel& m) {
        return m_auxDesk.requestFor(m, workNo, applyType, QDateTime::fromMSecsSinceEpoch(m.nowMs(), Qt::UTC));
    });
    if (!d)
        return false;
    bool sent = false;
    onStepThread([&] { sent = m_auxSender->send(*d); }); // the sender's thread
    if (!sent)
        return false;
    ++m_auxSent;
    return true;
}

} // namespace sim
