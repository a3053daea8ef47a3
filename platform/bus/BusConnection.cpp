#include "platform/bus/BusConnection.h"

#include "platform/bus/BusStream.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

void openLibraryOnce()
{
    static const natsStatus opened = [] {
        // libnats writes TLS through OpenSSL, which does not ask the socket to hold back SIGPIPE: a
        // node that goes away mid-write would end the whole program. A closed socket is an error
        // the connection handles (it moves to the next node).
        std::signal(SIGPIPE, SIG_IGN);
        return nats_Open(-1);
    }();
    (void)opened;
}

char* copyOf(const QByteArray& text)
{
    char* out = static_cast<char*>(std::malloc(size_t(text.size()) + 1));
    if (out)
        std::memcpy(out, text.constData(), size_t(text.size()) + 1);
    return out;
}

} // namespace

QString natsErrorText(natsStatus status)
{
    const char* last = nats_GetLastError(nullptr);
    QString text = QString::fromUtf8(natsStatus_GetText(status));
    if (last && *last)
        text += QStringLiteral(": ") + QString::fromUtf8(last);
    return text;
}

BusConnection::BusConnection(BusEndpoint endpoint, BusCredentials credentials, QString name)
    : m_endpoint(std::move(endpoint)), m_name(std::move(name)), m_credentials(std::move(credentials))
{
    openLibraryOnce();
}

BusConnection::~BusConnection()
{
    close();
}

void BusConnection::close()
{
    if (m_jetStream) {
        jsCtx_Destroy(m_jetStream);
        m_jetStream = nullptr;
    }
    if (m_connection) {
        // Destroy closes first and waits for the connection's own threads.
        natsConnection_Destroy(m_connection);
        m_connection = nullptr;
    }
}

bool BusConnection::isConnected() const
{
    return m_connection && natsConnection_Status(m_connection) == NATS_CONN_STATUS_CONNECTED;
}

QString BusConnection::connectedUrl() const
{
    char url[256] = {};
    if (!m_connection || natsConnection_GetConnectedUrl(m_connection, url, sizeof url) != NATS_OK)
        return {};
    return QString::fromUtf8(url);
}

QString BusConnection::lastError() const
{
    std::lock_guard guard(m_errorLock);
    return m_lastError;
}

void BusConnection::setError(const QString& error)
{
    std::lock_guard guard(m_errorLock);
    m_lastError = error;
}

bool BusConnection::setCredentials(BusCredentials credentials)
{
    std::lock_guard guard(m_credentialsLock);
    if (credentials.userPublicKey() != m_credentials.userPublicKey()) {
        setError(QStringLiteral("renewed bus credentials are for another user"));
        return false;
    }
    m_credentials = std::move(credentials);
    return true;
}

natsStatus BusConnection::userJwt(char** jwt, char** error, void* closure)
{
    auto* self = static_cast<BusConnection*>(closure);
    std::lock_guard guard(self->m_credentialsLock);
    if (self->m_credentials.jwt.isEmpty()) {
        *error = copyOf("no bus credentials");
        return NATS_ERR;
    }
    *jwt = copyOf(self->m_credentials.jwt);
    return *jwt ? NATS_OK : NATS_NO_MEMORY;
}

natsStatus BusConnection::signNonce(char** error, unsigned char** signature, int* length, const char* nonce,
                                    void* closure)
{
    auto* self = static_cast<BusConnection*>(closure);
    std::lock_guard guard(self->m_credentialsLock);
    if (self->m_credentials.seed.isEmpty()) {
        *error = copyOf("no bus credentials");
        return NATS_ERR;
    }
    // The nonce is signed as text (libnats passes a terminated string).
    return nats_Sign(self->m_credentials.seed.constData(), nonce, signature, length);
}

void BusConnection::reconnected(natsConnection* /*connection*/, void* closure)
{
    auto* self = static_cast<BusConnection*>(closure);
    self->m_reconnections.fetch_add(1);
    self->m_reconnected.store(true);
}

void BusConnection::asyncError(natsConnection* connection, natsSubscription* /*subscription*/,
                               natsStatus status, void* closure)
{
    // What the server said of a refused request (a permission violation) or a slow reader.
    const char* text = nullptr;
    natsConnection_GetLastError(connection, &text);
    QString error = QStringLiteral("bus: ") + QString::fromUtf8(natsStatus_GetText(status));
    if (text && *text)
        error += QStringLiteral(": ") + QString::fromUtf8(text);
    static_cast<BusConnection*>(closure)->setError(error);
}

bool BusConnection::connect()
{
    if (m_connection)
        return isConnected();
    QString inbox;
    {
        std::lock_guard guard(m_credentialsLock);
        m_refused = true;
        if (m_credentials.isEmpty()) {
            setError(QStringLiteral("no bus credentials"));
            return false;
        }
        const QString user = m_credentials.userPublicKey();
        if (user.isEmpty()) {
            setError(QStringLiteral("the bus credentials hold no readable JWT"));
            return false;
        }
        inbox = BusStream::inboxPrefix(user);
        m_inboxPrefix = inbox;
        m_refused = false;
    }
    natsOptions* options = nullptr;
    natsStatus s = natsOptions_Create(&options);
    std::vector<QByteArray> urls;
    for (const QString& url : m_endpoint.urls)
        urls.push_back(url.toUtf8());
    std::vector<const char*> urlPointers;
    urlPointers.reserve(urls.size());
    for (const QByteArray& url : urls)
        urlPointers.push_back(url.constData());
    const QByteArray ca = m_endpoint.caFile.toLocal8Bit();
    const QByteArray name = m_name.toUtf8();
    const QByteArray inboxPrefix = inbox.toUtf8();
    if (s == NATS_OK)
        s = natsOptions_SetServers(options, urlPointers.data(), int(urlPointers.size()));
    if (s == NATS_OK)
        s = natsOptions_SetNoRandomize(options, true); // nearest first, as listed
    if (s == NATS_OK)
        s = natsOptions_SetSecure(options, true);
    if (s == NATS_OK)
        s = natsOptions_LoadCATrustedCertificates(options, ca.constData());
    if (s == NATS_OK)
        s = natsOptions_SetName(options, name.constData());
    if (s == NATS_OK)
        s = natsOptions_SetUserCredentialsCallbacks(options, &BusConnection::userJwt, this,
                                                    &BusConnection::signNonce, this);
    if (s == NATS_OK)
        s = natsOptions_SetCustomInboxPrefix(options, inboxPrefix.constData());
    if (s == NATS_OK)
        s = natsOptions_SetTimeout(options, 2000);
    // A lost node: the next of the list at once, and forever after at a short pace.
    if (s == NATS_OK)
        s = natsOptions_SetMaxReconnect(options, -1);
    if (s == NATS_OK)
        s = natsOptions_SetReconnectWait(options, 100);
    if (s == NATS_OK)
        s = natsOptions_SetReconnectJitter(options, 100, 100);
    // A node that went silent without closing the socket is given up after about 4 s.
    if (s == NATS_OK)
        s = natsOptions_SetPingInterval(options, 2000);
    if (s == NATS_OK)
        s = natsOptions_SetMaxPingsOut(options, 2);
    if (s == NATS_OK)
        s = natsOptions_SetFailRequestsOnDisconnect(options, true);
    if (s == NATS_OK)
        s = natsOptions_SetReconnectedCB(options, &BusConnection::reconnected, this);
    if (s == NATS_OK)
        s = natsOptions_SetErrorHandler(options, &BusConnection::asyncError, this);
    if (s == NATS_OK)
        s = natsConnection_Connect(&m_connection, options);
    if (s == NATS_OK) {
        jsOptions js;
        jsOptions_Init(&js);
        js.Wait = m_requestWait;
        s = natsConnection_JetStream(&m_jetStream, m_connection, &js);
    }
    if (s != NATS_OK) {
        m_refused = s == NATS_CONNECTION_AUTH_FAILED || s == NATS_NOT_PERMITTED;
        setError(natsErrorText(s));
        close();
    }
    natsOptions_Destroy(options);
    return s == NATS_OK;
}

} // namespace platform
