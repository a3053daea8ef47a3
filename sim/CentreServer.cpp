#include "sim/CentreServer.h"

#include "host/orvclient/CentreWire.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRemoteObjectHost>
#include <QTcpSocket>
#include <QTimer>

namespace sim {

CentreServer::CentreServer(std::shared_ptr<SimOrvBackend> backend, CentreServerOptions options, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_options(std::move(options)),
      m_signedIn(std::make_shared<QSet<quint16>>()),
      m_files(std::make_shared<const QList<SharedFile>>(collectSharedFiles(m_options.programDir)))
{
    connect(&m_server, &QTcpServer::newConnection, this, &CentreServer::onNewConnection);
}

CentreServer::~CentreServer()
{
    m_server.close();
    m_closing = true;
    // Sessions sign out while the backend is still there.
    const QList<QObject*> connections = findChildren<QObject*>(QStringLiteral("centre-connection"));
    qDeleteAll(connections);
}

bool CentreServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

// The bytes are held in memory from construction on, so later changes on disk are not served.
// Unreadable files are left out.
QList<SharedFile> CentreServer::collectSharedFiles(const QString& programDir)
{
    QList<SharedFile> files;
    if (programDir.isEmpty())
        return files;
    const QDir root(programDir);
    for (const QString& folder : {QStringLiteral("Image"), QStringLiteral("SHOULI")}) {
        QDirIterator it(root.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            SharedFile f;
            f.path = root.relativeFilePath(file.fileName());
            f.bytes = file.readAll();
            f.sha1 = QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha1);
            files.append(f);
        }
    }
    return files;
}

void CentreServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (m_connections >= m_options.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // One object per connection owns the socket, the node that serves it and the session.
        auto* connection = new QObject(this);
        connection->setObjectName(QStringLiteral("centre-connection"));
        socket->setParent(connection);
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        auto* session = new CentreSession(m_backend, m_options.addresses, m_options.viewerPassword, m_signedIn,
                                          m_files, connection);
        auto* node = new QRemoteObjectHost(connection);
        node->enableRemoting(session, QString::fromLatin1(host::wire::kSessionName));
        node->addHostSideConnection(socket);
        connect(socket, &QTcpSocket::disconnected, connection, [this, connection] { drop(connection); });
        connect(socket, &QTcpSocket::errorOccurred, connection, [this, connection] { drop(connection); });
        QTimer::singleShot(m_options.signInTimeoutMs, connection, [this, connection, session] {
            if (session->workNo() == 0)
                drop(connection);
        });
        ++m_connections;
        Q_EMIT connectionsChanged(m_connections);
    }
}

void CentreServer::drop(QObject* connection)
{
    if (m_closing || connection->property("dropped").toBool())
        return;
    connection->setProperty("dropped", true);
    if (auto* socket = connection->findChild<QTcpSocket*>())
        socket->abort();
    connection->deleteLater();
    --m_connections;
    Q_EMIT connectionsChanged(m_connections);
}

} // namespace sim
