#pragma once

#include "platform/cti/CtiProtocol.h"
#include "platform/cti/ECTIDN.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

namespace platform {

class CtiConnection;

// The connection to a CTI server (wire protocol in CtiProtocol.h). Used on one thread; every
// request waits for its reply.
class ECTIApp final : public QObject
{
    Q_OBJECT
public:
    explicit ECTIApp(QObject* parent = nullptr);
    ~ECTIApp() override;

    // How long a connect or a request may wait; applies to DN objects registered afterwards too.
    void setTimeout(int milliseconds);

    // Connects to `server`:`port` and signs in. True when connected and accepted; never throws
    // (why it failed is in lastError()). A new call starts a new connection; DN objects of the
    // previous one keep theirs.
    bool OpenCTIServer(const QString& server, const QString& port, const QString& userName,
                       const QString& password, const QString& appName, qint32 pbxType);
    // Tells the server and closes the connection; errors are ignored.
    void CloseCTIServer();
    // The DN object, or null when the server refused the DN. Throws CtiError when the request
    // could not be carried out.
    std::shared_ptr<ECTIDN> RegisterDN(const QString& dn, qint32 dnType, qint32 mode);

    bool isConnected() const;
    QString lastError() const;

Q_SIGNALS:
    // An event the server sent without naming a DN.
    void OnEvent(const QJsonObject& pEvent);

private:
    void filterEvent(const QJsonObject& event);
    void newConnection();

    std::shared_ptr<CtiConnection> m_connection;
    int m_timeoutMs = CtiProtocol::kDefaultTimeoutMs;
    QString m_lastError;
};

} // namespace platform
