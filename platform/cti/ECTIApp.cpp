/*
 * Signs in to a CTI server and hands out DN objects that share its connection. OpenCTIServer has
 * to succeed before RegisterDN, since a request without a connection throws. Each sign-in attempt
 * makes a new connection object, while DN objects from an earlier one hold on to theirs by shared
 * ownership. Events without a "dn" field are passed on here; the DN objects pick out their own.
 */
#include "platform/cti/ECTIApp.h"

#include "platform/cti/CtiConnection.h"

namespace platform {

ECTIApp::ECTIApp(QObject* parent) : QObject(parent)
{
    newConnection();
}

ECTIApp::~ECTIApp()
{
    // DN objects may keep the connection alive longer than this object, so its signal is cut
    // before the members go.
    m_connection->disconnect(this);
}

void ECTIApp::newConnection()
{
    // Without this, events of an old connection still held by DN objects would go on reaching
    // OnEvent here.
    if (m_connection)
        m_connection->disconnect(this);
    m_connection = std::make_shared<CtiConnection>();
    m_connection->setTimeout(m_timeoutMs);
    connect(m_connection.get(), &CtiConnection::eventArrived, this, &ECTIApp::filterEvent);
}

void ECTIApp::setTimeout(int milliseconds)
{
    m_timeoutMs = milliseconds;
    m_connection->setTimeout(milliseconds);
}

bool ECTIApp::OpenCTIServer(const QString& server, const QString& port, const QString& userName,
                            const QString& password, const QString& appName, qint32 pbxType)
{
    newConnection();
    m_lastError.clear();
    bool portOk = false;
    const uint portNumber = port.trimmed().toUInt(&portOk);
    // The range is checked before the cast to 16 bits, which would turn 70000 into port 4464.
    if (!portOk || portNumber == 0 || portNumber > 65535) {
        m_lastError = QStringLiteral("invalid CTI server port: ") + port;
        return false;
    }
    if (!m_connection->connectTo(server.trimmed(), quint16(portNumber))) {
        m_lastError = m_connection->lastError();
        return false;
    }
    try {
        if (m_connection->requestAccepted(QStringLiteral("OpenCTIServer"),
                                          {{QStringLiteral("user"), userName},
                                           {QStringLiteral("password"), password},
                                           {QStringLiteral("app"), appName},
                                           {QStringLiteral("pbxType"), pbxType}}))
            return true;
        m_lastError = QStringLiteral("the CTI server refused the sign-in");
    } catch (const CtiError& error) {
        m_lastError = error.description();
    }
    // Reached after a refusal and after a thrown error alike, so a failed sign-in leaves no open
    // socket.
    m_connection->close();
    return false;
}

void ECTIApp::CloseCTIServer()
{
    try {
        if (m_connection->isConnected())
            m_connection->request(QStringLiteral("CloseCTIServer"), {});
    } catch (const CtiError&) {
        // Closing goes ahead whatever the server says.
    }
    m_connection->close();
}

std::shared_ptr<ECTIDN> ECTIApp::RegisterDN(const QString& dn, qint32 dnType, qint32 mode)
{
    const bool granted = m_connection->requestAccepted(
        QStringLiteral("RegisterDN"),
        {{QStringLiteral("dn"), dn}, {QStringLiteral("dnType"), dnType}, {QStringLiteral("mode"), mode}});
    if (!granted)
        return nullptr;
    return std::make_shared<ECTIDN>(m_connection, dn);
}

bool ECTIApp::isConnected() const
{
    return m_connection->isConnected();
}

QString ECTIApp::lastError() const
{
    // The sign-in's own message comes first. After a successful sign-in it is empty, so a later
    // failed request shows the connection's text.
    return m_lastError.isEmpty() ? m_connection->lastError() : m_lastError;
}

void ECTIApp::filterEvent(const QJsonObject& event)
{
    if (!event.contains(QStringLiteral("dn")))
        Q_EMIT OnEvent(event);
}

} // namespace platform
