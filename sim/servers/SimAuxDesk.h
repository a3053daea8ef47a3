#pragma once

#include "sim/servers/SimDatagrams.h"
#include "sim/model/SimRandom.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <optional>

namespace sim {

class CallCentreModel;

// The agents' desktops as far as breaks go, and a second supervisor: agents ask for a break
// (kind 64; apply type 3 needs an answer, other types are only for information), agents whose
// rest has run over are reported (kind 66), and answers heard on the group (kind 65) are acted
// on: allowed, the agent goes resting (after the current call when in one); refused, it stays.
// The second supervisor answers waiting requests after a while, so every supervisor's window
// drops them.
class SimAuxDesk final
{
public:
    struct Options
    {
        quint64 seed = 1;
        double requestsPerAgentHour = 0.3;
        double otherTypeShare = 0.1; // requests of another apply type than 3
        bool secondSupervisor = true;
        int answerDelayMinSec = 20;
        int answerDelayMaxSec = 90;
        double allowedShare = 0.8;
        int giveUpSec = 600; // a request nobody answers is dropped
    };

    struct Pending
    {
        int agent = -1;
        qint64 sentMs = 0;
        qint64 secondAnswerMs = 0; // when the second supervisor answers; 0 = it has answered
        datagram::BreakRequest request;
    };

    explicit SimAuxDesk(Options options);

    // New requests, the second supervisor's answers and the time-outs since the last call.
    QList<QByteArray> tick(const CallCentreModel& model, const QDateTime& now);
    // A request of this agent now; nothing when the agent is unknown, signed out or already waiting.
    std::optional<QByteArray> requestFor(const CallCentreModel& model, quint16 workNo, qint16 applyType,
                                         const QDateTime& now);
    // A datagram heard on the group. True when an answer changed an agent.
    bool receive(CallCentreModel& model, QByteArrayView data);

    // Waiting requests by staff ID.
    const QHash<QString, Pending>& pending() const { return m_pending; }

    datagram::BreakParty partyOf(const CallCentreModel& model, int index) const;

private:
    void newRequests(const CallCentreModel& model, const QDateTime& now, QList<QByteArray>& out);
    void secondSupervisor(qint64 nowMs, const QDateTime& now, QList<QByteArray>& out);
    void timeouts(const CallCentreModel& model, const QDateTime& now, QList<QByteArray>& out);

    Options m_options;
    Random m_rng;
    qint64 m_lastMs = -1;
    QHash<QString, Pending> m_pending;
    QHash<int, qint64> m_reportedRest; // agent -> the rest period reported as over time
};

} // namespace sim
