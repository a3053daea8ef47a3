#pragma once

// A desktop of the shared centre that speaks the protocol by itself over the centre's TLS,
// trusting any certificate, so that what it sends reaches the centre's message gate.

#include "host/centre/CentrePicture.h"
#include "host/centre/LinkHello.h"
#include "platform/core/JobQueue.h"
#include "rep_CentreSession_replica.h"

#include <QHostAddress>
#include <QRemoteObjectNode>
#include <QSslSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

// A connection to the centre through its TLS, trusting any certificate: what a hostile desktop
// sends then reaches the centre's message gate.
inline bool connectEncrypted(QSslSocket& socket, quint16 port, const QHostAddress& from = {})
{
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    if (!from.isNull())
        socket.bind(from);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    return socket.waitForEncrypted(3000);
}

// The link's hello, as a desktop of this version says it; the centre's answer line.
inline QByteArray sayHello(QSslSocket& socket, int version = host::centre::kLinkProtocolVersion)
{
    socket.write(host::centre::helloLine(version));
    while (!socket.canReadLine() && socket.waitForReadyRead(3000)) {
    }
    return socket.readLine(host::centre::kHelloMaxBytes + 1);
}

// A desktop that speaks the protocol by itself, on a thread of its own, and can vanish at once.
class RawDesk final
{
public:
    // from: the local address it connects from (any loopback address).
    explicit RawDesk(quint16 port, const QHostAddress& from = {})
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        run([this, port, from] {
            m_socket = new QSslSocket;
            m_encrypted = connectEncrypted(*m_socket, port, from);
            if (!m_encrypted)
                return;
            m_answer = sayHello(*m_socket);
            m_node = new QRemoteObjectNode;
            m_node->addClientSideConnection(m_socket);
            m_replica = m_node->acquire<CentreSessionReplica>();
            m_replica->waitForSource(3000);
        });
    }
    ~RawDesk()
    {
        run([this] {
            delete m_replica;
            delete m_node;
            delete m_socket;
        });
        m_thread.quit();
        m_thread.wait();
    }
    void run(const std::function<void()>& f) { m_context.run(f); }
    // Waits for the answer on the desk's thread.
    template <typename T>
    QVariant answer(const std::function<QRemoteObjectPendingReply<T>(CentreSessionReplica&)>& call)
    {
        QVariant out;
        run([&] {
            if (!m_replica)
                return;
            auto reply = call(*m_replica);
            if (reply.waitForFinished(3000))
                out = reply.returnValue();
        });
        return out;
    }
    CentreSessionReplica& replica() { return *m_replica; }
    // The centre's answer to the hello.
    QByteArray helloAnswer() const { return m_answer; }
    // Whether the centre took the connection at all.
    bool encrypted() const { return m_encrypted; }
    // Bytes of its own on the session's connection.
    void sendRaw(const QByteArray& bytes)
    {
        run([this, bytes] {
            m_socket->write(bytes);
            m_socket->waitForBytesWritten(3000);
        });
    }
    // Asks and is gone before the answer comes.
    void vanishMidCall()
    {
        run([this] {
            m_replica->queryTotalAgentAbstract();
            m_socket->flush();
            m_socket->abort();
        });
    }

private:
    QThread m_thread;
    platform::JobQueue m_context;
    QSslSocket* m_socket = nullptr;
    bool m_encrypted = false;
    QByteArray m_answer;
    QRemoteObjectNode* m_node = nullptr;
    CentreSessionReplica* m_replica = nullptr;
};
