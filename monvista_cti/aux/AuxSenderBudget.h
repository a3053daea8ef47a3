#pragma once

// How many break requests and time-outs one sender may have heard a second: a token bucket per
// source address, so a flood from one machine spends only its own budget and another agent's
// request still comes through.

#include <QHash>
#include <QString>

class AuxSenderBudget final
{
public:
    static constexpr int kPerSecond = 100; // a simulated centre of 10,000 agents sends about 20
    static constexpr int kBurst = 500;
    static constexpr int kMaxSenders = 4096;

    AuxSenderBudget(int perSecond = kPerSecond, int burst = kBurst);
    // Spends one datagram of this sender's budget at nowMs (a steady clock); false when spent.
    bool take(const QString& sender, qint64 nowMs);

private:
    struct Bucket
    {
        double tokens = 0;
        qint64 atMs = 0;
    };
    void refill(Bucket& bucket, qint64 nowMs) const;
    void forgetFullBuckets(qint64 nowMs);

    double m_perMs;
    double m_burst;
    QHash<QString, Bucket> m_buckets;
};
