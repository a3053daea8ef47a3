#pragma once

// A three-node bus cluster for one test (or one test suite): scripts/bus-cluster.sh in a fresh
// temporary folder, stopped again at the end. Mints credentials with the centre account key the
// script made, and records what a subscriber hands over.

#include "platform/bus/BusEndpoint.h"
#include "sim/trust/BusCredentials.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace bustest {

struct Node
{
    int number = 0;
    qint64 pid = 0;
    QString url;
    QString name() const { return QStringLiteral("node%1").arg(number); }
};

class BusCluster final
{
public:
    BusCluster();
    ~BusCluster();

    bool isRunning() const { return m_nodes.size() == 3; }
    QString error() const { return m_error; }
    const QList<Node>& nodes() const { return m_nodes; }
    QString caFile() const { return m_caFile; }
    QString folder() const { return m_dir.path(); }
    const sim::BusAccountSigner& signer() const { return *m_signer; }

    platform::BusEndpoint endpoint(const QList<int>& nodeIndexes) const;
    platform::BusCredentials reader(const QString& centreId) const;
    platform::BusCredentials publisher(const QString& centreId) const;

    // The JSON of a node's monitoring page (e.g. "/jsz"), empty when it does not answer.
    QByteArray monitor(int nodeIndex, const QByteArray& path) const;
    void kill(int nodeIndex) const; // SIGKILL: the node is an outside server, not our thread

private:
    QTemporaryDir m_dir;
    QList<Node> m_nodes;
    QString m_caFile;
    QString m_error;
    std::optional<sim::BusAccountSigner> m_signer;
};

// One cluster for the tests that leave it as they found it: started at first use, stopped when
// the test program ends.
BusCluster& sharedCluster();

struct Delivery
{
    platform::BusFrameKind kind;
    quint64 seq;
    QByteArray bytes;
    std::chrono::steady_clock::time_point at;
};

// What a subscriber handed over, in order; waits without sleeping.
class Recorder final
{
public:
    void add(platform::BusFrameKind kind, quint64 seq, const QByteArray& bytes);
    bool waitFor(const std::function<bool(const QList<Delivery>&)>& done, std::chrono::milliseconds timeout);
    QList<Delivery> all() const;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QList<Delivery> m_deliveries;
};

} // namespace bustest
