/*
 * Plays the agents' side of break requests, and one answering supervisor, against the call-centre
 * model. A tick() draws new requests, drops expired ones, answers those that have fallen due and
 * reports overrun rests, returning encoded datagrams for the caller to send. receive() closes the
 * loop: an answer, whoever sent it, is matched by staff ID with a waiting request and, when it
 * allows the break, is applied to the model. Both paths share m_pending, where a rest request
 * stays until an answer is received or it expires.
 */
#include "sim/servers/SimAuxDesk.h"

#include "sim/model/CallCentreModel.h"

namespace sim {

namespace {

constexpr qint64 kSecond = 1000;

const char* const kReasons[] = {
    "身体不适，需要休息一会儿",
    "去洗手间",
    "喝水",
    "连续接听两个小时，申请小休",
    "家里有急事需要回个电话",
    "嗓子不舒服，申请休息十分钟",
    "去领取工牌",
};

const char* const kAllowComments[] = {"同意", "可以，请尽快回来", "同意，注意时间"};
const char* const kRefuseComments[] = {"现在话务繁忙，请稍后再申请", "排队较多，暂不批准"};

template <size_t N>
QString pick(Random& rng, const char* const (&texts)[N])
{
    return QString::fromUtf8(texts[rng.uniform(0, int(N) - 1)]);
}

} // namespace

SimAuxDesk::SimAuxDesk(Options options) : m_options(options), m_rng(options.seed ^ 0xA0C5E11Dull)
{
}

datagram::BreakParty SimAuxDesk::partyOf(const CallCentreModel& model, int index) const
{
    const SimAgentProfile& p = model.topology().agents[index];
    return {QString::number(p.workNo), p.staffId, p.extension, p.pcIp,
            QString::number(model.topology().workGroups[p.workGroup].id)};
}

std::optional<QByteArray> SimAuxDesk::requestFor(const CallCentreModel& model, quint16 workNo,
                                                 qint16 applyType, const QDateTime& now)
{
    const int i = model.agentIndexOf(workNo);
    if (i < 0 || model.agent(i).status == StatusNotSignedIn)
        return std::nullopt;
    // The reason is drawn before the duplicate check, so a request turned down there still
    // advances the random sequence.
    datagram::BreakRequest request{applyType, partyOf(model, i), pick(m_rng, kReasons)};
    if (applyType == datagram::kApplyRest) {
        if (m_pending.contains(request.party.staffId))
            return std::nullopt;
        Pending p;
        p.agent = i;
        p.sentMs = model.nowMs();
        p.secondAnswerMs =
            m_options.secondSupervisor
                ? model.nowMs() +
                      m_rng.uniform(m_options.answerDelayMinSec, m_options.answerDelayMaxSec) * kSecond
                : 0;
        p.request = request;
        m_pending.insert(request.party.staffId, p);
    }
    return datagram::encode(request, now);
}

QList<QByteArray> SimAuxDesk::tick(const CallCentreModel& model, const QDateTime& now)
{
    QList<QByteArray> out;
    if (m_lastMs < 0)
        m_lastMs = model.nowMs();
    // Expired requests are dropped in here, before the second supervisor looks, so it does not
    // answer a request that has just been given up.
    newRequests(model, now, out);
    secondSupervisor(model.nowMs(), now, out);
    timeouts(model, now, out);
    m_lastMs = model.nowMs();
    return out;
}

void SimAuxDesk::newRequests(const CallCentreModel& model, const QDateTime& now, QList<QByteArray>& out)
{
    const int n = model.agentCount();
    // 300 agents at 0.3 requests an hour give 90 / 3600 = 0.025 expected requests per simulated
    // second.
    const double perSecond = m_options.requestsPerAgentHour * n / 3600.0;
    for (qint64 t = m_lastMs + kSecond; t <= model.nowMs(); t += kSecond) {
        for (int k = m_rng.poisson(perSecond); k > 0; --k) {
            const int i = m_rng.uniform(0, n - 1);
            const quint16 status = model.agent(i).status;
            // A draw that hits an agent in another state is lost, not repeated, so fewer requests
            // come when many agents are away.
            if (status != StatusIdle && status != StatusWrapUp && status != StatusTalking)
                continue;
            const qint16 type =
                m_rng.chance(m_options.otherTypeShare) ? qint16(m_rng.uniform(1, 2)) : datagram::kApplyRest;
            if (auto d = requestFor(model, model.topology().agents[i].workNo, type, now))
                out.append(*d);
        }
    }
    // Nobody answered: the agent gives up asking.
    const qint64 giveUp = model.nowMs() - m_options.giveUpSec * kSecond;
    m_pending.removeIf([giveUp](const auto& it) { return it.value().sentMs < giveUp; });
}

void SimAuxDesk::secondSupervisor(qint64 nowMs, const QDateTime& now, QList<QByteArray>& out)
{
    for (Pending& p : m_pending) {
        if (p.secondAnswerMs == 0 || p.secondAnswerMs > nowMs)
            continue;
        // Zero keeps the next tick from answering again. The entry itself stays in m_pending until
        // receive() hears an answer or it expires.
        p.secondAnswerMs = 0;
        const bool allowed = m_rng.chance(m_options.allowedShare);
        datagram::BreakAnswer answer{datagram::kApplyRest, allowed, p.request.party,
                                     allowed ? pick(m_rng, kAllowComments) : pick(m_rng, kRefuseComments)};
        out.append(datagram::encode(answer, now));
    }
}

void SimAuxDesk::timeouts(const CallCentreModel& model, const QDateTime& now, QList<QByteArray>& out)
{
    const quint32 limit = CallCentreModel::leaveLimitSeconds(StatusResting);
    for (int i = 0; i < model.agentCount(); ++i) {
        const AgentState& a = model.agent(i);
        if (a.status != StatusResting || model.secondsInStatus(i) <= limit)
            continue;
        // A rest is identified by its start: the same sinceMs is reported once, a later rest of
        // the same agent again.
        auto it = m_reportedRest.find(i);
        if (it != m_reportedRest.end() && *it == a.sinceMs)
            continue;
        m_reportedRest.insert(i, a.sinceMs);
        out.append(datagram::encodeBreakTimeout(partyOf(model, i), now));
    }
}

bool SimAuxDesk::receive(CallCentreModel& model, QByteArrayView data)
{
    const auto answer = datagram::decodeBreakAnswer(data);
    if (!answer)
        return false; // our own requests and time-outs come back too
    const auto it = m_pending.find(answer->party.staffId);
    if (it == m_pending.end())
        return false; // answered already by someone else, or given up
    // Copied out first, as erase() invalidates the iterator. The first answer settles the request,
    // allowed or refused, so later ones find nothing.
    const int agent = it->agent;
    m_pending.erase(it);
    if (!answer->allowed)
        return false;
    return model.startRequestedBreak(model.topology().agents[agent].workNo);
}

} // namespace sim
