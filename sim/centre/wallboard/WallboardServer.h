#pragma once

// The wallboard page and its live feed, over HTTPS on one port: the page files are built into
// the program; a signed-in page opens a WebSocket and gets a keyframe, then the changes of each
// model step. Without a session only the sign-in page is served. No GET changes anything; every
// POST must come from the page's own origin as JSON, and a signed-in one must carry the session's
// second token. Every connection is bounded in what it may send and how long it may idle.

#include "sim/centre/wallboard/WallboardAccounts.h"
#include "sim/centre/wallboard/WallboardFeed.h"
#include "sim/centre/wallboard/WallboardSessions.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QWebSocket;

namespace sim {

class SimOrvBackend;

struct WallboardOptions
{
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 0;
    QSslConfiguration ssl; // the caller's certificate and key
    QString settingsPath;  // per-user page settings; empty: kept in memory only
    std::chrono::seconds idleTimeout{30 * 60};
    std::chrono::seconds longestSession{12 * 3600};
    int maxSessions = 1000;
    int maxConnections = 256; // open TCP connections, pages included
    int maxPages = 200;       // open live feeds
    int maxPagesPerSession = 8;
    qint64 maxBodyBytes = 16 * 1024;                // a POST's body
    qint64 maxConnectionBytes = 1024 * 1024;        // all a connection may send before it is upgraded
    int connectionIdleMs = 20000;                   // a connection the server has not answered for this long
    qint64 maxUnsentBytesPerPage = 4 * 1024 * 1024; // a page that reads slower than this is closed
    int pageSendBufferBytes = 256 * 1024;           // what the system may hold for one page
    int maxPageMessages = 16;                       // a page has nothing to say; more than this closes it
    std::function<void(const QString&)> log;        // sign-ins and refusals, never a password
};

class WallboardServer final : public QAbstractHttpServer
{
    Q_OBJECT

public:
    WallboardServer(std::shared_ptr<SimOrvBackend> backend, std::shared_ptr<WallboardAccounts> accounts,
                    std::shared_ptr<WallboardThrottle> throttle, WallboardOptions options,
                    const QString& programDir, QObject* parent = nullptr);
    ~WallboardServer() override;

    bool start(QString* error);
    quint16 port() const { return m_listener.serverPort(); }
    QString url() const;
    int pageCount() const { return int(m_pages.size()); }
    int connectionCount() const { return m_connections; }
    WallboardFeed& feed() { return *m_feed; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Page
    {
        QWebSocket* socket = nullptr;
        QPointer<QSslSocket> tls; // the connection under it
        QByteArray token;
        QList<quint16> sites;
        int messages = 0;
    };
    struct Reply;
    class ConnectionGuard;

    void onConnection(QSslSocket* socket);
    void onWebSocket();
    void onStep();
    void dropPage(QWebSocket* socket);
    void expireSessions();
    void closePagesOf(const QByteArray& token);

    WallboardSession* sessionOf(const QHttpServerRequest& request);
    static bool isUpgrade(const QHttpServerRequest& request);
    std::pair<QHttpServerResponder::StatusCode, QString>
    feedRefusal(const QByteArray& cookie, const QByteArray& origin, const QByteArray& host);
    bool sameOrigin(const QHttpServerRequest& request) const;
    void serveFile(const QString& name, Reply& reply);
    void signIn(const QHttpServerRequest& request, Reply& reply);
    void handlePost(const QHttpServerRequest& request, WallboardSession* session, Reply& reply);
    void handleGet(const QHttpServerRequest& request, WallboardSession* session, Reply& reply);

    std::shared_ptr<SimOrvBackend> m_backend;
    std::shared_ptr<WallboardAccounts> m_accounts;
    std::shared_ptr<WallboardThrottle> m_throttle;
    WallboardOptions m_options;
    std::unique_ptr<WallboardFeed> m_feed;
    WallboardSessions m_sessions;
    WallboardSettingsStore m_settings;
    QSslServer m_listener;
    QList<Page> m_pages;
    QTimer m_expiry;
    int m_connections = 0;
    QHash<QString, ConnectionGuard*> m_guards; // by peer address and port
};

} // namespace sim
