// Lines the CTI client reads, through its own socket reader: a loopback server on a thread of
// its own answers the sign-in, then sends the input ahead of its answer to RegisterDN, so the
// input's lines arrive as replies and events while a request waits, and are delivered after it.

#include "fuzz/common/FuzzSupport.h"
#include "platform/cti/ECTIApp.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

class ScriptedServer final
{
public:
    ScriptedServer() : m_thread([this] { serve(); }) {}
    ~ScriptedServer()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 port()
    {
        while (m_port == 0)
            std::this_thread::yield();
        return m_port;
    }
    void setScript(QByteArray script)
    {
        const std::lock_guard lock(m_mutex);
        m_script = std::move(script);
    }

private:
    void serve()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            fuzz::fail("no loopback port", server.errorString());
        m_port = server.serverPort();
        while (!m_stop) {
            if (!server.waitForNewConnection(20))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            while (!m_stop && socket->state() == QAbstractSocket::ConnectedState) {
                if (socket->waitForReadyRead(20) || socket->canReadLine())
                    answer(*socket);
            }
        }
    }
    void answer(QTcpSocket& socket)
    {
        while (socket.canReadLine()) {
            const QJsonObject request = QJsonDocument::fromJson(socket.readLine()).object();
            if (request.value(QStringLiteral("op")).toString() == QStringLiteral("RegisterDN")) {
                const std::lock_guard lock(m_mutex);
                socket.write(m_script + '\n');
            }
            const QJsonObject reply{{QStringLiteral("id"), request.value(QStringLiteral("id"))},
                                    {QStringLiteral("result"), 1}};
            socket.write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
            socket.waitForBytesWritten(1000);
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<quint16> m_port{0};
    std::mutex m_mutex;
    QByteArray m_script;
    std::thread m_thread;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    static ScriptedServer server;
    server.setScript(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    platform::ECTIApp app;
    app.setTimeout(5000);
    const QString port = QString::number(server.port());
    fuzz::check(app.OpenCTIServer(QStringLiteral("127.0.0.1"), port, QStringLiteral("sup"), {}, {}, 0),
                "the sign-in was not accepted", app.lastError());
    try {
        // The events among the input's lines reach the app and the DN once the request is over.
        if (const auto dn = app.RegisterDN(QStringLiteral("8001"), 1, 0))
            QCoreApplication::processEvents();
    } catch (const platform::CtiError&) {
        // an error reply of the input's
    }
    app.CloseCTIServer();
    return 0;
}
