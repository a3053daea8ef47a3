#include "host/orvclient/CentreLink.h"

#include "host/centre/CentreTls.h"
#include "host/centre/CentreWire.h"
#include "host/centre/LinkHello.h"
#include "host/centre/MessageGate.h"
#include "host/orvclient/CentreMirror.h"
#include "host/orvclient/OrvBackend.h"
#include "rep_CentreSession_replica.h"

#include <QMetaMethod>
#include <QRemoteObjectNode>
#include <QRemoteObjectPendingCallWatcher>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>

namespace host {

namespace {

constexpr int kChecksPerBeat = 4;

// What the centre's session may send: its signals, numbered as the source numbers them (in the
// order of the interface), and no properties.
std::shared_ptr<const wire::GatePolicy> sessionMessages()
{
    const QMetaObject& meta = CentreSessionReplica::staticMetaObject;
    wire::Signatures signalTypes;
    for (int m = meta.methodOffset(); m < meta.methodCount(); ++m) {
        const QMetaMethod method = meta.method(m);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        QList<int>& types = signalTypes.emplace_back();
        for (int p = 0; p < method.parameterCount(); ++p)
            types.append(method.parameterType(p));
    }
    return std::make_shared<wire::SourceMessages>(std::move(signalTypes), QList<int>{});
}

} // namespace

// The first result wins. An answer and a teardown may both try to finish the same call, and the
// later one is ignored.
void CentreLink::Pending::finish(std::optional<QVariant> v)
{
    {
        std::lock_guard guard(lock);
        if (finished)
            return;
        finished = true;
        value = std::move(v);
    }
    done.notify_all();
}

CentreLink::CentreLink(RemoteCentreOptions options, CentreMirror* mirror)
    : m_options(std::move(options)), m_mirror(mirror)
{
}

CentreLink::~CentreLink()
{
    teardown();
}

QString CentreLink::where() const
{
    return QStringLiteral("centre %1:%2").arg(m_options.host).arg(m_options.port);
}

void CentreLink::setStatusHook(std::function<void(bool, const QString&)> hook)
{
    std::lock_guard guard(m_stateLock);
    m_statusHook = std::move(hook);
}

bool CentreLink::isUp() const
{
    std::lock_guard guard(m_stateLock);
    return m_up;
}

QString CentreLink::statusText() const
{
    std::lock_guard guard(m_stateLock);
    return m_statusText;
}

CentreGrant CentreLink::grant() const
{
    std::lock_guard guard(m_stateLock);
    return m_grant;
}

void CentreLink::expectSignIn()
{
    std::lock_guard guard(m_stateLock);
    m_refused = false;
}

bool CentreLink::waitUp(int timeoutMs, QString* error)
{
    std::unique_lock guard(m_stateLock);
    m_stateChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [this] { return m_up || m_refused; });
    if (!m_up && error)
        *error = m_error.isEmpty() ? QStringLiteral("%1: no answer").arg(where()) : m_error;
    return m_up;
}

void CentreLink::setState(bool up, const QString& text, const QString& error)
{
    std::function<void(bool, const QString&)> hook;
    {
        std::lock_guard guard(m_stateLock);
        m_up = up;
        m_statusText = text;
        if (!error.isEmpty())
            m_error = error;
        // Copied under the lock but called outside it, so the hook may call isUp() or statusText()
        // without deadlocking. An empty error leaves the previous one in place.
        hook = m_statusHook;
    }
    m_stateChanged.notify_all();
    if (hook)
        hook(up, text);
}

void CentreLink::open()
{
    m_open = true;
    m_retryMs = m_options.retryFirstMs;
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        connect(m_retry, &QTimer::timeout, this, &CentreLink::connectSocket);
        m_beat = new QTimer(this);
        m_beat->setInterval(std::max(1, m_options.heartbeatMs / kChecksPerBeat));
        connect(m_beat, &QTimer::timeout, this, &CentreLink::onBeat);
    }
    if (!m_options.plain) {
        m_trust = std::make_unique<centre::CentreTrust>(m_options.pinFile, m_options.caFile);
        QString error;
        if (!m_trust->load(&error)) {
            m_open = false;
            {
                std::lock_guard guard(m_stateLock);
                m_refused = true;
            }
            const QString text = QStringLiteral("%1: %2").arg(where(), error);
            setState(false, text, text);
            return;
        }
    } else {
        m_trust.reset();
    }
    connectSocket();
}

void CentreLink::close()
{
    // Cleared first, so that a connection lost from here on does not schedule a retry.
    m_open = false;
    if (m_retry)
        m_retry->stop();
    if (m_replica && isUp())
        m_replica->signOut(); // best effort: the connection closes right after
    teardown();
    setState(false, QStringLiteral("%1: signed out").arg(where()));
}

void CentreLink::connectSocket()
{
    teardown();
    m_judged = false;
    m_heardAny = false;
    m_heard.start();
    m_beat->start(); // a connection or sign-in that hangs counts as silence too
    if (!m_trust) {
        m_linkNote = QStringLiteral("plain TCP, not encrypted");
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &CentreLink::onSocketConnected);
    } else {
        auto* socket = new QSslSocket(this);
        m_socket = socket;
        socket->setSslConfiguration(m_trust->clientConfiguration());
        socket->setPeerVerifyName(m_options.host);
        connect(socket, &QSslSocket::sslErrors, this, &CentreLink::onSslErrors);
        connect(socket, &QSslSocket::encrypted, this, &CentreLink::onEncrypted);
    }
    // A centre without TLS reads the handshake as no desktop of its own and closes.
    const auto closedText = [this] {
        auto* tls = qobject_cast<QSslSocket*>(m_socket);
        return tls && !tls->isEncrypted()
                   ? QStringLiteral("the centre closed the connection in the TLS handshake (a centre started "
                                    "with --insecure-plain needs it on the desktop too)")
                   : QStringLiteral("connection closed");
    };
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this, closedText] {
        lost(m_socket->error() == QAbstractSocket::RemoteHostClosedError ? closedText()
                                                                         : m_socket->errorString());
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this, closedText] { lost(closedText()); });
    if (auto* socket = qobject_cast<QSslSocket*>(m_socket))
        socket->connectToHostEncrypted(m_options.host, m_options.port);
    else
        m_socket->connectToHost(m_options.host, m_options.port);
}

// The centre's certificate, judged once per connection: the handshake goes on only for a
// trusted one.
bool CentreLink::trusted(const QList<QSslError>& errors)
{
    auto* socket = qobject_cast<QSslSocket*>(m_socket);
    if (!socket || !m_trust)
        return false;
    m_judged = true;
    const centre::TrustVerdict verdict = m_trust->judge(
        QStringLiteral("%1:%2").arg(m_options.host).arg(m_options.port), socket->peerCertificate(), errors);
    if (verdict.kind == centre::TrustVerdict::Changed || verdict.kind == centre::TrustVerdict::Untrusted) {
        refuse(verdict.text);
        return false;
    }
    m_linkNote = QStringLiteral("TLS, ") + verdict.text;
    return true;
}

void CentreLink::onSslErrors(const QList<QSslError>& errors)
{
    // With the CA certificates given, their verdict stands; a pin stands in for the authority.
    if (trusted(errors) && !m_trust->usesCa())
        qobject_cast<QSslSocket*>(m_socket)->ignoreSslErrors();
}

void CentreLink::onEncrypted()
{
    if (m_judged || trusted({}))
        onSocketConnected();
}

// A centre this desktop does not trust: whoever waits for the sign-in hears why at once.
void CentreLink::refuse(const QString& reason)
{
    {
        std::lock_guard guard(m_stateLock);
        m_refused = true;
    }
    lost(reason);
}

// Anything the centre sends counts; a centre silent for missedBeats beats less half a beat is taken
// for gone, though its connection may still look open (a stopped process, a cable pulled). The last
// answer came at most a beat before the centre fell silent, so that shows within missedBeats beats.
// Silence is looked at four times a beat; a beat goes out once a beat.
void CentreLink::onBeat()
{
    const qint64 silence = m_heard.elapsed();
    if (silence >= qint64(m_options.missedBeats) * m_options.heartbeatMs - m_options.heartbeatMs / 2) {
        const QString seconds = QString::number(silence / 1000.0, 'f', 1);
        // Over plain TCP a TLS centre waits for a handshake that never comes: both sides stay silent.
        lost(m_heardAny || m_trust
                 ? QStringLiteral("the centre stopped answering (nothing heard for %1 s)").arg(seconds)
                 : QStringLiteral("no answer over plain TCP in %1 s (a centre that uses TLS "
                                  "needs no --insecure-plain)")
                       .arg(seconds));
        return;
    }
    if (++m_checks % kChecksPerBeat == 0 && m_replica && isUp()) {
        m_replica->heartbeat();
        checkPicture();
    }
}

// A picture older than missedBeats beats is asked for again, whole, and the status line says so.
void CentreLink::checkPicture()
{
    const qint64 age = m_mirror->msSinceApplied();
    const qint64 limit = qint64(m_options.missedBeats) * m_options.heartbeatMs;
    const bool stale = age < 0 ? false : age > limit;
    if (stale) {
        resubscribe();
        setState(true, QStringLiteral("%1; the picture is stale (nothing new from the centre for %2 s)")
                           .arg(m_upText)
                           .arg(QString::number(age / 1000.0, 'f', 1)));
    } else if (m_stale) {
        setState(true, m_upText);
    }
    m_stale = stale;
}

void CentreLink::resubscribe()
{
    if (m_replica && isUp()) {
        m_mirror->expectKeyframe();
        m_replica->subscribe();
    }
}

// The link protocol first, in a line of its own: a centre of another version says so.
void CentreLink::onSocketConnected()
{
    m_helloReading = connect(m_socket, &QIODevice::readyRead, this, &CentreLink::onHelloAnswer);
    m_socket->write(centre::helloLine(m_options.protocolVersion));
}

void CentreLink::onHelloAnswer()
{
    if (!m_socket->canReadLine()) {
        if (m_socket->bytesAvailable() >= centre::kHelloMaxBytes)
            refuse(QStringLiteral("not a Monvista centre"));
        return;
    }
    disconnect(m_helloReading);
    const auto answer = centre::readAnswer(m_socket->readLine(centre::kHelloMaxBytes + 1));
    if (!answer) {
        refuse(QStringLiteral("not a Monvista centre"));
        return;
    }
    if (!answer->accepted || answer->version != m_options.protocolVersion) {
        refuse(centre::versionMismatch(m_options.protocolVersion, answer->version));
        return;
    }
    startSession();
}

void CentreLink::startSession()
{
    static const std::shared_ptr<const wire::GatePolicy> policy = sessionMessages();
    m_gate = new wire::MessageGate(m_socket, m_options.maxMessageBytes, policy, this);
    m_gate->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    connect(m_socket, &QIODevice::readyRead, this, [this] {
        m_heard.restart();
        m_heardAny = true;
    });
    // A refusal comes from inside the socket's signal: the link goes down once that has returned.
    connect(
        m_gate, &wire::MessageGate::refused, this,
        [this, gate = QPointer(m_gate)] {
            if (gate && gate == m_gate)
                lost(QStringLiteral("the centre sent a malformed message"));
        },
        Qt::QueuedConnection);
    m_node = new QRemoteObjectNode(this);
    m_node->addClientSideConnection(m_gate);
    m_replica = m_node->acquire<CentreSessionReplica>(QString::fromLatin1(wire::kSessionName));
    connect(m_replica, &QRemoteObjectReplica::initialized, this, &CentreLink::onReplicaReady);
    // Events of this desktop's session reach its TOrvClients on their own thread.
    connect(m_replica, &CentreSessionReplica::receiveMessage, this, [this](int id, const QByteArray& data) {
        raiseOrvReceiveMessage(id, data);
        observe({OrvEvent::Kind::Message, id, data});
    });
    connect(m_replica, &CentreSessionReplica::releaseSuccess, this, [this] {
        raiseOrvReleaseSuccess();
        observe({OrvEvent::Kind::ReleaseSuccess, 0, {}});
    });
    connect(m_replica, &CentreSessionReplica::sqlAnswered, this,
            [this](int ticket, const QVariant& packet, const QString& error) {
                if (const auto pending = m_sqlPending.take(ticket))
                    pending->finish(QVariant(QVariantList{packet, error}));
            });
    // It comes from inside the node's reading: the link goes down once that has returned.
    connect(m_replica, &CentreSessionReplica::signedInElsewhere, this, &CentreLink::onSignedInElsewhere,
            Qt::QueuedConnection);
    connect(m_replica, &CentreSessionReplica::pictureFrame, this,
            [this](const QByteArray& frame) { m_mirror->receive(frame); });
    connect(m_replica, &CentreSessionReplica::busCredentialsRenewed, this,
            [this](const QByteArray& jwt, const QByteArray& seed) {
                if (m_busRenewed)
                    m_busRenewed(jwt, seed);
            });
    connect(m_replica, &CentreSessionReplica::changeAfterCcsMenuClick, this, [this] {
        raiseOrvChangeAfterCcsMenuClick();
        observe({OrvEvent::Kind::ChangeAfterCcsMenuClick, 0, {}});
    });
    m_gate->takeArrived();
}

void CentreLink::setEventObserver(EventObserver observer)
{
    std::lock_guard guard(m_stateLock);
    m_observer = std::move(observer);
}

void CentreLink::observe(const OrvEvent& event)
{
    EventObserver observer;
    {
        std::lock_guard guard(m_stateLock);
        observer = m_observer;
    }
    if (observer)
        observer(event);
}

// Runs each time a new replica becomes ready, so every reconnection signs in again. The answer
// arrives later through the watcher, without blocking the link's thread.
void CentreLink::onReplicaReady()
{
    auto reply = m_replica->signIn(m_options.workNo, m_options.password);
    auto* watcher = new QRemoteObjectPendingCallWatcher(reply, this);
    connect(watcher, &QRemoteObjectPendingCallWatcher::finished, this,
            [this, watcher](QRemoteObjectPendingCallWatcher* w) {
                watcher->deleteLater();
                if (w->error() != QRemoteObjectPendingCall::NoError)
                    lost(QStringLiteral("sign-in got no answer"));
                else
                    onSignedIn(w->returnValue().toMap());
            });
}

void CentreLink::onSignedIn(const QVariantMap& answer)
{
    if (!answer.value(QStringLiteral("ok")).toBool()) {
        {
            std::lock_guard guard(m_stateLock);
            m_refused = true; // who waits for the sign-in hears it at once
        }
        lost(QStringLiteral("sign-in refused: ") + answer.value(QStringLiteral("error")).toString());
        return;
    }
    CentreGrant g;
    g.workNo = answer.value(QStringLiteral("workNo")).toInt();
    g.dn = answer.value(QStringLiteral("dn")).toString();
    g.ctiHost = answer.value(QStringLiteral("ctiHost")).toString();
    g.ctiPort = answer.value(QStringLiteral("ctiPort")).toInt();
    g.ctiUser = answer.value(QStringLiteral("ctiUser")).toString();
    g.ctiPassword = answer.value(QStringLiteral("ctiPassword")).toString();
    g.busCentre = answer.value(QStringLiteral("busCentre")).toString();
    g.busJwt = answer.value(QStringLiteral("busJwt")).toByteArray();
    g.busSeed = answer.value(QStringLiteral("busSeed")).toByteArray();
    {
        std::lock_guard guard(m_stateLock);
        m_grant = g;
        m_error.clear();
    }
    m_retryMs = m_options.retryFirstMs;
    m_upText = QStringLiteral("%1: connected (%2), signed in as %3").arg(where(), m_linkNote).arg(g.workNo);
    m_stale = false;
    setState(true, m_upText);
    // With a bus user and a bus of its own to read, the picture comes from there; the link's push
    // stays for when the bus brings nothing (a stale picture subscribes here again).
    if (!m_options.busUrls.isEmpty() && !g.busJwt.isEmpty() && m_busGranted) {
        m_mirror->expectKeyframe();
        m_busGranted(g);
    } else {
        resubscribe();
    }
}

void CentreLink::setBusHooks(std::function<void(const CentreGrant&)> granted,
                             std::function<void(const QByteArray&, const QByteArray&)> renewed)
{
    m_busGranted = std::move(granted);
    m_busRenewed = std::move(renewed);
}

// Drops the connection, fails what waits on it and tries again after a pause that doubles each time.
void CentreLink::lost(const QString& reason)
{
    // No socket means this loss was already handled, so the pause is not doubled twice.
    if (!m_socket)
        return;
    teardown();
    const QString error = QStringLiteral("%1: %2").arg(where(), reason);
    if (!m_open) {
        setState(false, error, error);
        return;
    }
    const int pause = m_retryMs;
    // With retryFirstMs 1000 and retryMaxMs 5000 the pauses run 1, 2, 4, 5 and 5 seconds.
    m_retryMs = qMin(m_retryMs * 2, m_options.retryMaxMs);
    m_retry->start(pause);
    setState(false, QStringLiteral("%1; retrying in %2 s").arg(error).arg(pause / 1000.0, 0, 'f', 1), error);
}

// The same supervisor signed in at another desktop: this one stays signed out, without retrying,
// until it is started again.
void CentreLink::onSignedInElsewhere()
{
    if (!m_replica)
        return;
    m_open = false;
    if (m_retry)
        m_retry->stop();
    teardown();
    const QString text = QStringLiteral("%1: signed in elsewhere").arg(where());
    setState(false, text, text);
}

void CentreLink::teardown()
{
    if (m_beat)
        m_beat->stop();
    for (const auto& pending : m_outstanding)
        pending->finish(std::nullopt);
    m_outstanding.clear();
    for (const auto& pending : std::as_const(m_sqlPending))
        pending->finish(std::nullopt);
    m_sqlPending.clear();
    // The replica and node go before the socket they read from.
    if (m_replica) {
        m_replica->disconnect(this);
        delete std::exchange(m_replica, nullptr);
    }
    if (m_node)
        delete std::exchange(m_node, nullptr);
    if (m_gate) {
        m_gate->disconnect(this);
        delete std::exchange(m_gate, nullptr);
    }
    if (m_socket) {
        QTcpSocket* socket = std::exchange(m_socket, nullptr);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    std::lock_guard guard(m_stateLock);
    m_up = false;
}

void CentreLink::issue(const MakeCall& make, const std::shared_ptr<Pending>& pending)
{
    // Checked again on the link's thread, since the link may have dropped between call() posting
    // the job and its running here.
    if (!m_replica || !isUp()) {
        pending->finish(std::nullopt);
        return;
    }
    QRemoteObjectPendingCall reply = make(*m_replica);
    auto* watcher = new QRemoteObjectPendingCallWatcher(reply, this);
    // Listed so that teardown() can finish the call if the connection goes before the answer.
    m_outstanding.push_back(pending);
    connect(watcher, &QRemoteObjectPendingCallWatcher::finished, this,
            [this, watcher, pending](QRemoteObjectPendingCallWatcher* w) {
                watcher->deleteLater();
                m_outstanding.remove(pending);
                if (w->error() == QRemoteObjectPendingCall::NoError)
                    pending->finish(w->returnValue());
                else
                    pending->finish(std::nullopt);
            });
}

void CentreLink::issueSql(const QString& serverFlag, const QString& sql, const QVariantList& params,
                          const std::shared_ptr<Pending>& pending)
{
    if (!m_replica || !isUp()) {
        pending->finish(std::nullopt);
        return;
    }
    const int ticket = ++m_nextTicket;
    m_sqlPending.insert(ticket, pending);
    m_replica->submitSql(ticket, serverFlag, sql, params);
}

std::optional<QVariant> CentreLink::callSql(const QString& serverFlag, const QString& sql,
                                            const QVariantList& params, QString* error)
{
    if (!isUp()) {
        *error = QStringLiteral("not connected to the centre");
        return std::nullopt;
    }
    auto pending = std::make_shared<Pending>();
    m_jobs->post([this, serverFlag, sql, params, pending] { issueSql(serverFlag, sql, params, pending); });
    std::unique_lock guard(pending->lock);
    // The centre stops a statement at its own time limit; this waits for that answer.
    pending->done.wait_for(guard, std::chrono::milliseconds(m_options.sqlTimeoutMs),
                           [&pending] { return pending->finished; });
    if (!pending->finished || !pending->value) {
        *error = QStringLiteral("the centre did not answer the statement");
        return std::nullopt;
    }
    const QVariantList answer = pending->value->toList();
    if (answer.size() != 2 || !answer[1].toString().isEmpty() || !answer[0].isValid()) {
        *error = answer.value(1).toString();
        if (error->isEmpty())
            *error = QStringLiteral("the centre sent no answer");
        return std::nullopt;
    }
    return answer[0];
}

// Must not be used on the link's thread: the wait would block the very thread that has to send the
// request and receive the answer.
std::optional<QVariant> CentreLink::call(const MakeCall& make)
{
    if (!isUp())
        return std::nullopt;
    auto pending = std::make_shared<Pending>();
    // The job keeps its own copy of make and a share of pending, so both outlive a caller that has
    // timed out.
    m_jobs->post([this, make, pending] { issue(make, pending); });
    std::unique_lock guard(pending->lock);
    pending->done.wait_for(guard, std::chrono::milliseconds(m_options.callTimeoutMs),
                           [&pending] { return pending->finished; });
    if (!pending->finished)
        return std::nullopt; // a late answer lands in the pending object and is dropped with it
    return pending->value;
}

} // namespace host
