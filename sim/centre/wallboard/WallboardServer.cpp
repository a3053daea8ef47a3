/*
 * Serves the wallboard over HTTPS and pushes live steps to open pages over WebSocket. A new TLS
 * connection gets a ConnectionGuard, and its requests go through handleRequest(), which answers
 * them or lets a permitted upgrade to /ws become a feed. Signing in opens a session, whose cookie
 * token decides what later requests and feeds may see. When the model advances, m_feed encodes a
 * step and onStep() sends the pages the frames of their sites. Guards, pages and the sessions'
 * page counts are shared state: whatever adds to them has a counterpart that takes away when the
 * socket ends.
 */
#include "sim/centre/wallboard/WallboardServer.h"

#include "sim/servers/SimOrvBackend.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QSslKey>
#include <QSslSocket>
#include <QWebSocket>

namespace sim {

namespace {

using Status = QHttpServerResponder::StatusCode;
// Shared by sign-in, sign-out and the lookups; all of them must use the same name or sessions are
// not found.
const QByteArray kCookie = "mvwb";

// What a client typed, fit for one log line.
QString printable(QString text)
{
    // Control characters such as a line break become '?', so typed text cannot start a log line of
    // its own: "12", line break, "34" is logged as "12?34".
    for (QChar& c : text)
        if (!c.isPrint())
            c = u'?';
    return text;
}

// Links a QWebSocket to the guard of the TLS socket beneath it: both report the same peer address
// and port, which tell open connections apart.
QString peerKey(const QHostAddress& address, quint16 port)
{
    return address.toString() + u'|' + QString::number(port);
}

} // namespace

// Closes a connection that sends too much before it becomes a page's feed, or that the server
// has had nothing to answer for too long (a client that never finishes its request). A child of
// its socket, it lives exactly as long as the connection: the server counts connections by it,
// since the upgrade to a feed takes every signal of the socket away.
class WallboardServer::ConnectionGuard final : public QObject
{
public:
    ConnectionGuard(QSslSocket* socket, qint64 maxBytes, int idleMs, WallboardServer* server)
        : QObject(socket), m_max(maxBytes), m_server(server),
          m_key(peerKey(socket->peerAddress(), socket->peerPort()))
    {
        // Paired with the decrement in the destructor; refused connections get no guard and so are
        // not counted.
        ++m_server->m_connections;
        m_server->m_guards.insert(m_key, this);
        m_idle.setSingleShot(true);
        m_idle.setInterval(idleMs);
        // Connected straight to the socket; aborting it leads to its deletion, and the guard goes
        // with it as its child.
        connect(&m_idle, &QTimer::timeout, socket, &QAbstractSocket::abort);
        connect(socket, &QIODevice::readyRead, this, [this, socket] {
            // The total runs over the connection's whole life before an upgrade, not per request.
            // The abort is queued so that the socket is not torn down inside its own readyRead
            // signal.
            m_in += socket->bytesAvailable();
            if (m_in > m_max)
                QMetaObject::invokeMethod(socket, &QAbstractSocket::abort, Qt::QueuedConnection);
        });
        // Only bytes sent by the server restart the timer, so a client that trickles in a request
        // byte by byte gains no time.
        connect(socket, &QIODevice::bytesWritten, this, [this] { m_idle.start(); });
        m_idle.start();
    }
    ~ConnectionGuard() override
    {
        if (!m_server)
            return;
        --m_server->m_connections;
        // A newer connection may have reused the address and port and replaced this entry;
        // removing it then would unhook the wrong guard.
        if (m_server->m_guards.value(m_key) == this)
            m_server->m_guards.remove(m_key);
    }
    // A page's feed is written every step and watched for how much it leaves unread instead.
    void becamePage() { m_idle.stop(); }
    // Called from the server's destructor, because the sockets outlive the server's own members
    // and the guard's destructor would otherwise touch them.
    void serverGone() { m_server = nullptr; }

private:
    qint64 m_max;
    qint64 m_in = 0;
    WallboardServer* m_server;
    QString m_key;
    QTimer m_idle;
};

namespace {

// Takes the first match and needs the "=" right after the name: in "a=1; mvwb=xyz" it finds "xyz",
// while "mvwbx=1" does not match. An absent cookie gives an empty value.
QByteArray cookieValue(const QByteArray& header, const QByteArray& name)
{
    for (const QByteArray& part : header.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.startsWith(QByteArray(name + "=")))
            return p.mid(name.size() + 1);
    }
    return {};
}

QByteArray contentTypeOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (name.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript; charset=utf-8";
    if (name.endsWith(QLatin1String(".svg")))
        return "image/svg+xml";
    // Replies carry nosniff, so the browser will not guess a better type: a new kind of script or
    // style file needs its own case above.
    return "application/octet-stream";
}

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject error(const QString& text)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), text}};
}

} // namespace

// Gathers an answer while the handlers run; nothing is written until send(). A later set()
// replaces status, type and body, but headers already added stay.
struct WallboardServer::Reply
{
    Status status = Status::Ok;
    QByteArray type = "application/json";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    void set(Status s, const QJsonObject& o)
    {
        status = s;
        type = "application/json";
        body = json(o);
    }
    void header(const QByteArray& name, const QByteArray& value) { headers.append(std::pair(name, value)); }
    void send(QHttpServerResponder&& responder) const
    {
        responder.writeStatusLine(status);
        responder.writeHeader("Content-Type", type);
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeHeader("Cache-Control", "no-store");
        responder.writeHeader("X-Content-Type-Options", "nosniff");
        responder.writeHeader("X-Frame-Options", "DENY");
        responder.writeHeader("Referrer-Policy", "no-referrer");
        // Scripts and styles must come from the server's own files; inline ones are blocked by
        // this policy, so page code belongs in separate files.
        responder.writeHeader("Content-Security-Policy",
                              "default-src 'self'; img-src 'self' data:; connect-src 'self'; "
                              "frame-ancestors 'none'; form-action 'self'; base-uri 'none'");
        for (const auto& [name, value] : headers)
            responder.writeHeader(name, value);
        responder.writeBody(body);
    }
};

// The feed, sessions and settings are built from m_backend and m_options, not from the parameters,
// which have been moved from by then. Members are initialised in declaration order, so those two
// must stay declared before the ones that use them.
WallboardServer::WallboardServer(std::shared_ptr<SimOrvBackend> backend,
                                 std::shared_ptr<WallboardAccounts> accounts,
                                 std::shared_ptr<WallboardThrottle> throttle, WallboardOptions options,
                                 const QString& programDir, QObject* parent)
    : QAbstractHttpServer(parent), m_backend(std::move(backend)), m_accounts(std::move(accounts)),
      m_throttle(std::move(throttle)), m_options(std::move(options)),
      m_feed(std::make_unique<WallboardFeed>(m_backend, programDir)),
      m_sessions(m_options.idleTimeout, m_options.longestSession, m_options.maxSessions),
      m_settings(m_options.settingsPath)
{
    // One step runs along this chain: the backend advances, the feed encodes, stepped() fires and
    // onStep() sends.
    connect(m_backend.get(), &SimOrvBackend::advanced, this, [this] { m_feed->update(); });
    connect(m_feed.get(), &WallboardFeed::stepped, this, &WallboardServer::onStep);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &WallboardServer::onWebSocket);
    // Hooked to the start of the handshake, so a client that stalls during TLS is already counted
    // and timed.
    connect(&m_listener, &QSslServer::startedEncryptionHandshake, this, &WallboardServer::onConnection);
    m_expiry.setInterval(10000);
    connect(&m_expiry, &QTimer::timeout, this, &WallboardServer::expireSessions);
}

WallboardServer::~WallboardServer()
{
    // Its connections go with its base class, after its own members.
    for (ConnectionGuard* guard : std::as_const(m_guards))
        guard->serverGone();
    for (const Page& p : std::as_const(m_pages)) {
        // Disconnected first, since abort() can emit disconnected and dropPage() would then remove
        // entries from the list being walked.
        p.socket->disconnect(this);
        p.socket->abort();
        delete p.socket;
    }
}

// Returns false with the reason in *error, so the caller must pass a valid pointer.
bool WallboardServer::start(QString* error)
{
    if (m_options.ssl.localCertificate().isNull() || m_options.ssl.privateKey().isNull()) {
        *error = QStringLiteral("the wallboard needs a certificate and a key");
        return false;
    }
    m_listener.setSslConfiguration(m_options.ssl);
    m_listener.setHandshakeTimeout(5000);
    if (!m_listener.listen(m_options.address, m_options.port)) {
        *error = QStringLiteral("wallboard on %1:%2: %3")
                     .arg(m_options.address.toString())
                     .arg(m_options.port)
                     .arg(m_listener.errorString());
        return false;
    }
    // Reached only once the listener is up, so a failed start leaves neither request handling nor
    // the expiry timer running.
    bind(&m_listener);
    m_expiry.start();
    return true;
}

QString WallboardServer::url() const
{
    const QHostAddress a = m_listener.serverAddress();
    // An IPv6 address needs brackets, or its colons would run into the one before the port.
    const QString host =
        a.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + a.toString() + u']' : a.toString();
    return QStringLiteral("https://%1:%2/").arg(host).arg(port());
}

void WallboardServer::onConnection(QSslSocket* socket)
{
    // Tested before the new guard counts itself: with a limit of 100, the connection that finds
    // 100 open is refused. The abort is queued because the listener is still starting this
    // socket's handshake.
    if (m_connections >= m_options.maxConnections) {
        QMetaObject::invokeMethod(socket, &QAbstractSocket::abort, Qt::QueuedConnection);
        return;
    }
    // Owned by the socket, so nothing here has to delete it.
    new ConnectionGuard(socket, m_options.maxConnectionBytes, m_options.connectionIdleMs, this);
}

// Null both without a cookie and for a token that matches no session; the handlers decide what is
// allowed then.
WallboardSession* WallboardServer::sessionOf(const QHttpServerRequest& request)
{
    const QByteArray token = cookieValue(request.value("cookie"), kCookie);
    return token.isEmpty() ? nullptr : m_sessions.find(token);
}

bool WallboardServer::sameOrigin(const QHttpServerRequest& request) const
{
    const QByteArray origin = request.value("origin");
    const QByteArray host = request.value("host");
    return !origin.isEmpty() && !host.isEmpty() && origin == "https://" + host;
}

bool WallboardServer::isUpgrade(const QHttpServerRequest& request)
{
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

// Why a page may not open its feed; empty when it may. Also checked again on the open socket.
std::pair<Status, QString> WallboardServer::feedRefusal(const QByteArray& cookie, const QByteArray& origin,
                                                        const QByteArray& host)
{
    const QByteArray token = cookieValue(cookie, kCookie);
    WallboardSession* session = token.isEmpty() ? nullptr : m_sessions.find(token);
    if (!session)
        return {Status::Unauthorized, QStringLiteral("sign in first")};
    // Browsers let any site open a WebSocket to any other, so the same-origin rule has to be
    // applied here by hand.
    if (origin.isEmpty() || origin != "https://" + host)
        return {Status::Forbidden, QStringLiteral("cross-site feed refused")};
    // The page asking is not counted yet, hence >=: with a limit of 3 per session, the fourth page
    // is refused.
    if (m_pages.size() >= m_options.maxPages || session->pages >= m_options.maxPagesPerSession)
        return {Status::TooManyRequests, QStringLiteral("too many pages open")};
    // Callers take the empty text as permission, so a refusal added above must carry words as well
    // as a status.
    return {Status::Ok, QString()};
}

bool WallboardServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // For an upgrade the result is a verdict: true accepts it with nothing written to the socket,
    // false passes it on to missingHandler().
    if (isUpgrade(request)) {
        // Left unanswered, the connection becomes the page's feed; refused, missingHandler says why.
        return request.url().path() == QLatin1String("/ws") &&
               feedRefusal(request.value("cookie"), request.value("origin"), request.value("host"))
                   .second.isEmpty();
    }
    Reply reply;
    // Looked up once and handed on; it may be null, which the handlers check for themselves.
    WallboardSession* session = sessionOf(request);
    if (request.method() == QHttpServerRequest::Method::Get) {
        handleGet(request, session, reply);
    } else if (request.method() == QHttpServerRequest::Method::Post) {
        handlePost(request, session, reply);
    } else {
        reply.set(Status::MethodNotAllowed, error(QStringLiteral("only GET and POST")));
        reply.header("Allow", "GET, POST");
    }
    reply.send(makeResponder(request, socket));
    return true;
}

void WallboardServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Reply reply;
    if (isUpgrade(request) && request.url().path() == QLatin1String("/ws")) {
        // Works out the refusal afresh, since handleRequest() can pass on no more than a bool. An
        // upgrade to another path gets a plain 404.
        const auto [status, why] =
            feedRefusal(request.value("cookie"), request.value("origin"), request.value("host"));
        reply.set(status, error(why));
    } else {
        reply.set(Status::NotFound, error(QStringLiteral("not found")));
    }
    reply.send(makeResponder(request, socket));
}

void WallboardServer::serveFile(const QString& name, Reply& reply)
{
    // Reads from the resources built into the program. Callers pass fixed names or ones found in a
    // fixed list, so a request path does not choose a resource freely.
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        reply.set(Status::NotFound, error(QStringLiteral("not found")));
        return;
    }
    reply.type = contentTypeOf(name);
    reply.body = file.readAll();
}

void WallboardServer::handleGet(const QHttpServerRequest& request, WallboardSession* session, Reply& reply)
{
    const QString path = request.url().path();
    // What the sign-in page needs is all there is without a session.
    static const QStringList open{QStringLiteral("style.css"), QStringLiteral("signin.js"),
                                  QStringLiteral("texts.js")};
    // One address shows either page, depending on the session; the no-store header makes the
    // browser ask again after signing in or out.
    if (path == QLatin1String("/")) {
        serveFile(session ? QStringLiteral("board.html") : QStringLiteral("signin.html"), reply);
        return;
    }
    const QString name = path.mid(1);
    if (open.contains(name)) {
        serveFile(name, reply);
        return;
    }
    // Everything below may use session without a test; a file needed before sign-in belongs in the
    // list above.
    if (!session) {
        reply.set(Status::Unauthorized, error(QStringLiteral("sign in first")));
        return;
    }
    if (name == QLatin1String("board.js")) {
        serveFile(name, reply);
    } else if (path == QLatin1String("/api/me")) {
        QJsonArray sites;
        for (quint16 id : session->account.siteIds)
            sites.append(id);
        // The csrf value goes out here because the page must repeat it in the x-wallboard-csrf
        // header of its later posts.
        reply.set(Status::Ok, {{QStringLiteral("ok"), true},
                               {QStringLiteral("workNo"), session->account.workNo},
                               {QStringLiteral("role"), session->account.roleName},
                               {QStringLiteral("csrf"), QString::fromLatin1(session->csrf)},
                               {QStringLiteral("sites"), sites},
                               {QStringLiteral("settings"), m_settings.settings(session->account.workNo)}});
    } else if (path.startsWith(QLatin1String("/api/plan/"))) {
        bool ok = false;
        const uint id = path.mid(10).toUInt(&ok);
        // The range is checked before narrowing, as 65537 would otherwise turn into site 1. For
        // "/api/plan/12", mid(10) leaves "12".
        const QByteArray png = ok && id <= 0xFFFF && session->account.siteIds.contains(quint16(id))
                                   ? m_feed->floorPlan(quint16(id))
                                   : QByteArray();
        // A malformed id, a site outside the account and a missing picture get the same answer, so
        // a page cannot tell which sites exist.
        if (png.isEmpty()) {
            reply.set(Status::NotFound, error(QStringLiteral("no such site")));
        } else {
            reply.type = "image/png";
            reply.body = png;
        }
    } else {
        reply.set(Status::NotFound, error(QStringLiteral("not found")));
    }
}

void WallboardServer::handlePost(const QHttpServerRequest& request, WallboardSession* session, Reply& reply)
{
    const QString path = request.url().path();
    // This check and the next two come before the path is looked at, so they cover sign-in as
    // well.
    if (!sameOrigin(request)) {
        reply.set(Status::Forbidden, error(QStringLiteral("cross-site request refused")));
        return;
    }
    // An HTML form cannot send this type, and a script on another site would first need the
    // browser's cross-origin permission.
    if (!request.value("content-type").startsWith("application/json")) {
        reply.set(Status::UnsupportedMediaType, error(QStringLiteral("JSON only")));
        return;
    }
    if (request.body().size() > m_options.maxBodyBytes) {
        reply.set(Status::PayloadTooLarge, error(QStringLiteral("request too large")));
        return;
    }
    // Handled ahead of the session and token checks, because a client signing in has neither yet.
    if (path == QLatin1String("/api/signin")) {
        signIn(request, reply);
        return;
    }
    if (!session) {
        reply.set(Status::Unauthorized, error(QStringLiteral("sign in first")));
        return;
    }
    if (request.value("x-wallboard-csrf") != session->csrf) {
        reply.set(Status::Forbidden, error(QStringLiteral("the page's token is missing or wrong")));
        return;
    }
    if (path == QLatin1String("/api/signout")) {
        // A copy, because closing the session may destroy the string that session->token refers
        // to.
        const QByteArray token = session->token;
        closePagesOf(token);
        m_sessions.close(token);
        reply.set(Status::Ok, {{QStringLiteral("ok"), true}});
        // Max-Age=0 makes the browser drop the cookie; the path has to match the one set at
        // sign-in for that to work.
        reply.header("Set-Cookie", kCookie + "=; Path=/; Max-Age=0; HttpOnly; Secure; SameSite=Strict");
    } else if (path == QLatin1String("/api/settings")) {
        QString why;
        // A body that is not a JSON object arrives in save() as an empty object. The answer
        // returns the settings as held after saving, not as sent.
        if (m_settings.save(session->account.workNo, QJsonDocument::fromJson(request.body()).object(), &why))
            reply.set(Status::Ok,
                      {{QStringLiteral("ok"), true},
                       {QStringLiteral("settings"), m_settings.settings(session->account.workNo)}});
        else
            reply.set(Status::BadRequest, error(why));
    } else {
        reply.set(Status::NotFound, error(QStringLiteral("not found")));
    }
}

void WallboardServer::signIn(const QHttpServerRequest& request, Reply& reply)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
    // Cut to length before the throttle and the log see it, which bounds what they have to handle.
    // A work number sent as a JSON number instead of a string reads as empty.
    const QString workNo = body.value(QStringLiteral("workNo")).toString().left(16);
    const QString password = body.value(QStringLiteral("password")).toString().left(256);
    const QHostAddress from = request.remoteAddress();
    // Asked before the password is checked, so an attempt held back learns nothing about it.
    const auto wait = m_throttle->retryAfter(workNo, from);
    if (wait.count() > 0) {
        // Rounded up so the client does not come back too early: 1200 ms gives 2 s, and 1 ms gives
        // 1 s rather than 0.
        const qint64 seconds = (wait.count() + 999) / 1000;
        if (m_options.log)
            m_options.log(QStringLiteral("sign-in from %1 held back %2 s").arg(from.toString()).arg(seconds));
        reply.set(Status::TooManyRequests, {{QStringLiteral("ok"), false},
                                            {QStringLiteral("error"), QStringLiteral("too many attempts")},
                                            {QStringLiteral("retryAfter"), seconds}});
        reply.header("Retry-After", QByteArray::number(seconds));
        return;
    }
    const WallboardAccount account = m_accounts->signIn(workNo, password);
    if (m_options.log)
        m_options.log(
            account.ok
                ? QStringLiteral("worker %1 signed in from %2").arg(account.workNo).arg(from.toString())
                : QStringLiteral("sign-in as \"%1\" from %2 refused: %3")
                      .arg(printable(workNo), from.toString(), account.error));
    if (!account.ok) {
        // Refusals of all kinds count as failures, not just a wrong password.
        m_throttle->failed(workNo, from);
        // Indexed by the value of Refusal, so the order must follow the enum: NoSite is 3 and
        // gives "nosite". A new reason needs an entry at its own position.
        static const char* const codes[] = {"", "wrong", "role", "nosite", "unavailable"};
        QJsonObject answer = error(account.error);
        answer.insert(QStringLiteral("code"), QLatin1String(codes[int(account.refusal)]));
        reply.set(Status::Forbidden, answer);
        return;
    }
    m_throttle->succeeded(workNo, from);
    const WallboardSession& s = m_sessions.open(account);
    reply.set(Status::Ok, {{QStringLiteral("ok"), true}});
    // HttpOnly hides the token from the page's scripts, which is why they learn the csrf value
    // from /api/me instead.
    reply.header("Set-Cookie", kCookie + '=' + s.token +
                                   "; Path=/; HttpOnly; Secure; SameSite=Strict; Max-Age=" +
                                   QByteArray::number(qint64(m_options.longestSession.count())));
}

void WallboardServer::onWebSocket()
{
    // One signal may stand for several waiting sockets, so the queue is emptied.
    while (hasPendingWebSocketConnections()) {
        QWebSocket* ws = nextPendingWebSocketConnection().release();
        ws->setParent(this);
        // Clears itself when the TLS socket is deleted, so onStep() can test it before use.
        QPointer<QSslSocket> tls;
        if (ConnectionGuard* guard = m_guards.value(peerKey(ws->peerAddress(), ws->peerPort()))) {
            // Stops the idle timer, which no longer fits a connection that has become a feed.
            guard->becamePage();
            tls = qobject_cast<QSslSocket*>(guard->parent());
        }
        // The kernel would otherwise hold megabytes for a page that does not read.
        if (tls)
            tls->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, m_options.pageSendBufferBytes);
        // Pages have nothing to say beyond small messages, so large ones are rejected before they
        // fill memory.
        ws->setMaxAllowedIncomingFrameSize(4096);
        ws->setMaxAllowedIncomingMessageSize(4096);
        const QNetworkRequest request = ws->request();
        const QByteArray token = cookieValue(request.rawHeader("Cookie"), kCookie);
        // Checked a second time, since the session may have ended or other pages may have taken
        // the last places since the upgrade was accepted.
        const QString refusal =
            feedRefusal(request.rawHeader("Cookie"), ws->origin().toLatin1(), request.rawHeader("Host"))
                .second;
        WallboardSession* session = m_sessions.find(token);
        if (!refusal.isEmpty() || !session) {
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated, refusal);
            connect(ws, &QWebSocket::disconnected, ws, &QObject::deleteLater);
            // Gives the closing handshake two seconds before cutting the connection. With ws as
            // context, the timer lapses if the socket is deleted sooner.
            QTimer::singleShot(2000, ws, [ws] { ws->abort(); });
            continue;
        }
        // Balanced by dropPage(), which is connected to disconnected just below.
        ++session->pages;
        m_pages.append({ws, tls, token, session->account.siteIds, 0});
        connect(ws, &QWebSocket::disconnected, this, [this, ws] { dropPage(ws); });
        // Text and binary messages share one count: with a limit of 10, the eleventh closes the
        // page.
        auto onMessage = [this, ws] {
            for (Page& p : m_pages)
                if (p.socket == ws && ++p.messages > m_options.maxPageMessages)
                    ws->close(QWebSocketProtocol::CloseCodePolicyViolated,
                              QStringLiteral("a page only listens"));
        };
        connect(ws, &QWebSocket::textMessageReceived, this, onMessage);
        connect(ws, &QWebSocket::binaryMessageReceived, this, onMessage);
        // Sent before control returns to the event loop, so the page has the full state before the
        // next step's changes reach it.
        ws->sendBinaryMessage(m_feed->keyframe(session->account.siteIds));
    }
}

void WallboardServer::onStep()
{
    for (const Page& p : std::as_const(m_pages)) {
        // Encrypted at once, what a page leaves unread waits below the WebSocket's own count.
        const qint64 unsent =
            p.socket->bytesToWrite() + (p.tls ? p.tls->bytesToWrite() + p.tls->encryptedBytesToWrite() : 0);
        // The abort is queued because it ends in dropPage(), which removes from the list this loop
        // is walking.
        if (unsent > m_options.maxUnsentBytesPerPage) {
            // It does not read what it is sent: it starts again from a keyframe when it is back.
            QMetaObject::invokeMethod(p.socket, &QWebSocket::abort, Qt::QueuedConnection);
            continue;
        }
        // Pages with the same sites share one encoded frame, as the feed caches it for the step.
        p.socket->sendBinaryMessage(m_feed->frame(p.sites));
    }
}

void WallboardServer::dropPage(QWebSocket* socket)
{
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].socket != socket)
            continue;
        // The session may already be gone after a sign-out or an expiry; its count then went with
        // it.
        if (WallboardSession* s = m_sessions.find(m_pages[i].token))
            --s->pages;
        // Removal shifts the later entries, so the loop ends here instead of going on with the
        // index.
        m_pages.removeAt(i);
        break;
    }
    // Deferred, because this runs inside a signal of the same socket.
    socket->deleteLater();
}

void WallboardServer::closePagesOf(const QByteArray& token)
{
    // Only asks the sockets to close; the entries leave m_pages when disconnected reaches
    // dropPage().
    for (const Page& p : std::as_const(m_pages))
        if (p.token == token)
            p.socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("signed out"));
}

void WallboardServer::expireSessions()
{
    // Closes the feeds along with their sessions, since an open feed sends no requests that would
    // notice the expiry.
    for (const QByteArray& token : m_sessions.expire())
        closePagesOf(token);
}

} // namespace sim
