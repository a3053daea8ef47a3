// Lines the simulated CTI server reads, through its own socket reader and request handling: the
// input goes over a new loopback connection, followed by one request of ours whose reply shows
// that every line before it was read. The server must neither hang nor fall silent. The server
// and its centre live for the whole run (a server per input would cost its 20 ms stop check), so
// the extensions earlier inputs registered stay registered. A failed sign-in is slowed by 1 ms
// instead of a second, so the delay is exercised without holding up the run.

#include "fuzz/common/FuzzSupport.h"
#include "sim/model/CallCentreModel.h"
#include "sim/servers/SimCtiServer.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <mutex>

namespace {

const QByteArray kLastRequest =
    QByteArrayLiteral("{\"id\":\"last\",\"op\":\"CloseCTIServer\",\"args\":{}}\n");

// Reads replies until ours comes back; false when the server closed instead (a line too long).
bool lastReplyArrives(QTcpSocket& socket)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        while (socket.canReadLine()) {
            const QJsonObject reply = QJsonDocument::fromJson(socket.readLine()).object();
            if (reply.value(QStringLiteral("id")).toString() == QStringLiteral("last"))
                return true;
        }
        if (socket.state() != QAbstractSocket::ConnectedState)
            return false;
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    fuzz::fail("the CTI server gave no reply within 10 s");
}

} // namespace

// The centre's model with 20 agents and the CTI server in front of it.
class Centre final
{
public:
    Centre()
        : m_model(config(), 0), m_server(std::make_shared<sim::SimCtiSwitch>(
                                             access(), QStringLiteral("monvista"), QStringLiteral("seed-pw")),
                                         limits())
    {
        fuzz::check(m_server.listen(QHostAddress::LocalHost, 0), "the CTI server does not listen",
                    m_server.errorText());
    }
    quint16 port() const { return m_server.port(); }
    static sim::SimCtiServerLimits limits()
    {
        sim::SimCtiServerLimits l;
        l.failedSignInDelayMs = 1;
        return l;
    }

private:
    static sim::SimConfig config()
    {
        sim::SimConfig c;
        c.agents = 20;
        return c;
    }
    sim::SimCtiSwitch::ModelAccess access()
    {
        return [this](const std::function<void(sim::CallCentreModel&)>& f) {
            const std::lock_guard lock(m_modelLock);
            f(m_model);
        };
    }

    std::mutex m_modelLock;
    sim::CallCentreModel m_model;
    sim::SimCtiServer m_server;
};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    static Centre centre;

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, centre.port());
    fuzz::check(socket.waitForConnected(5000), "no connection to the CTI server", socket.errorString());
    socket.write(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)) + '\n' + kLastRequest);
    const bool answered = lastReplyArrives(socket);
    fuzz::check(answered || size > std::size_t(Centre::limits().maxRequestBytes),
                "the CTI server closed on a short input");
    socket.abort();
    return 0;
}
