#include "monvista_cti/aux/AuxSenderBudget.h"

#include <algorithm>

AuxSenderBudget::AuxSenderBudget(int perSecond, int burst)
    : m_perMs(std::max(1, perSecond) / 1000.0), m_burst(std::max(1, burst))
{
}

void AuxSenderBudget::refill(Bucket& bucket, qint64 nowMs) const
{
    if (nowMs > bucket.atMs) {
        bucket.tokens = std::min(m_burst, bucket.tokens + double(nowMs - bucket.atMs) * m_perMs);
        bucket.atMs = nowMs;
    }
}

// A sender whose bucket has filled up again is as good as new: it need not be remembered.
void AuxSenderBudget::forgetFullBuckets(qint64 nowMs)
{
    m_buckets.removeIf([this, nowMs](QHash<QString, Bucket>::iterator it) {
        refill(it.value(), nowMs);
        return it.value().tokens >= m_burst;
    });
}

bool AuxSenderBudget::take(const QString& sender, qint64 nowMs)
{
    auto it = m_buckets.find(sender);
    if (it == m_buckets.end()) {
        if (m_buckets.size() >= kMaxSenders)
            forgetFullBuckets(nowMs);
        if (m_buckets.size() >= kMaxSenders)
            return false; // thousands of senders flooding at once: none new is heard until some calm down
        it = m_buckets.insert(sender, Bucket{m_burst, nowMs});
    }
    refill(it.value(), nowMs);
    if (it->tokens < 1)
        return false;
    it->tokens -= 1;
    return true;
}
