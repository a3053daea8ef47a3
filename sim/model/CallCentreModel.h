#pragma once

#include "sim/model/SimRandom.h"
#include "sim/model/SimTopology.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <deque>
#include <limits>
#include <vector>

namespace sim {

enum AgentStatus : quint16
{
    StatusNotSignedIn = 0,
    StatusIdle = 1,
    StatusReserved = 2,
    StatusOccupied = 3,
    StatusAnswering = 4,
    StatusTalking = 5,
    StatusWrapUp = 6,
    StatusBusy = 7,
    StatusResting = 8,
    StatusStudying = 9,
    StatusAdjusting = 10,
};

inline bool isInCall(quint16 status)
{
    return status >= StatusReserved && status <= StatusTalking;
}

inline bool isOnBreak(quint16 status)
{
    return status >= StatusBusy && status <= StatusAdjusting;
}

// The day's counters of one agent, as the host's status record carries them.
struct AgentCounters
{
    quint16 hold = 0, answered = 0, outgoing = 0, transfers = 0, transfersOut = 0, internalCalls = 0;
    quint16 longUnanswered = 0, busy = 0, idle = 0, leave = 0, overLeave = 0, endedByAgent = 0;
    quint32 leaveSecs = 0, overLeaveSecs = 0, talkSecs = 0;
};

enum class CallKind : quint8
{
    None,
    Inbound,
    Outgoing,
    Internal,
};

// Where an agent's desktop is with a quality-check request of the supervisor.
enum class QcState : quint8
{
    None,
    Ignored,     // the desktop will never answer
    WaitingCall, // answers when the next call is talking
    Answered,    // 303/304 sent, 305 follows at the release
};

struct AgentState
{
    quint16 status = StatusNotSignedIn;
    qint64 sinceMs = 0;
    qint64 phaseEndMs = std::numeric_limits<qint64>::max();
    CallKind call = CallKind::None;
    int skill = -1;
    qint64 talkStartMs = 0;
    qint64 queuedSinceMs = 0; // when the inbound call now ringing or talking joined its queue
    QString serial; // recording serial number of the current call
    bool pendingBusy = false;
    bool pendingRest = false; // an allowed break request waits for the call to end
    bool pendingOut = false;
    bool listenedByOther = false;
    bool endsByAgent = false;
    bool unanswered = false; // the ringing call will not be picked up
    quint32 idleEpoch = 0;
    QcState qc = QcState::None;
    quint16 qcFrom = 0;
    AgentCounters counters;
};

// The supervisor whose desk the host client stands for.
struct SupervisorState
{
    enum class Line : quint8
    {
        Free,
        Listening,
        Inserted,
        Intercepted,
        InternalCall,
    };
    quint16 workNo = 0;
    bool signedIn = true;
    Line line = Line::Free;
    int agent = -1;
    QString serial;
    qint64 callStartMs = 0;
    qint64 callEndMs = 0; // for an intercepted call the supervisor ends on their own
};

constexpr quint32 kCallTypeInCall = 0x00000001;
constexpr quint32 kCallTypeInternal = 0x00000002;
constexpr quint32 kCallTypeInserted = 0x00000004;
constexpr quint32 kCallTypeMonitor = 0x00100000; // a listening (monitoring) leg

// Calls offered and answered in one half hour of one hotline.
struct HotlineSlot
{
    quint32 offered = 0, answered = 0;
    quint32 autoOffered = 0, autoAnswered = 0;
    quint32 agentOffered = 0, agentAnswered = 0;
};

// Something the host raises towards the client.
struct ModelEvent
{
    enum class Kind : quint8
    {
        Message,        // a message of an agent's desktop (QC answers 303, 304, 305)
        ReleaseSuccess, // the supervisor's call was released
    };
    Kind kind = Kind::Message;
    quint32 workNo = 0;
    quint32 messageId = 0;
    QByteArray serial;      // at most 18 bytes
    quint16 supervisor = 0; // whom it is for: the supervisor who asked, or whose line was released
};

// Today's calls of one skill queue; the service level is answeredInTarget / offered.
struct SkillDay
{
    quint32 offered = 0, answered = 0, abandoned = 0, answeredInTarget = 0;
};

// Per-skill figures of one moment, built in one pass over the agents.
struct SkillSnapshot
{
    struct Entry
    {
        quint32 longestWaitSec = 0, queued = 0, avgTalkSec = 0, estWaitSec = 0;
        // Agent lists: 0 signed in, 1 talking, 2 idle, 3 on a break, 4 wrap-up, 5 reserved/ringing.
        std::array<QVector<quint16>, 6> lists;
    };
    QVector<Entry> skills;
};

struct SystemSnapshot
{
    quint32 callsInSystem = 0, queued = 0, talking = 0, atWork = 0, busy = 0, idle = 0;
    quint32 offeredToday = 0, answeredToday = 0, abandonedToday = 0, autoToday = 0;
};

// The deterministic call centre: agents, calls, queues and the supervisor, stepped a second at a time.
class CallCentreModel final
{
public:
    CallCentreModel(const SimConfig& config, qint64 startMs);

    const SimConfig& config() const { return m_config; }
    const Topology& topology() const { return m_topology; }
    qint64 nowMs() const { return m_nowMs; }
    quint64 version() const { return m_version; }

    // Steps whole seconds until the model time reaches timeMs.
    int advanceTo(qint64 timeMs);
    void step();

    int agentCount() const { return int(m_agents.size()); }
    int agentIndexOf(quint16 workNo) const { return m_topology.agentIndexOf(workNo); }
    const AgentState& agent(int index) const { return m_agents[index]; }
    quint32 secondsInStatus(int index) const;

    // Supervisors are named by work number; 0 names the configured one, who is always there.
    // Others join and leave (each desktop of a shared centre is its own supervisor).
    const SupervisorState& supervisor(quint16 who = 0) const;
    quint32 supervisorCallType(quint16 who = 0) const;
    void setSupervisorSignedIn(bool signedIn, quint16 who = 0);
    void addSupervisor(quint16 workNo);
    // Releases the supervisor's line first; the configured supervisor stays.
    void removeSupervisor(quint16 workNo);
    bool hasSupervisor(quint16 workNo) const { return findSupervisor(workNo) >= 0; }

    // Supervisor operations; false when they cannot take effect.
    bool forceIdle(quint16 workNo);
    bool forceBusy(quint16 workNo);
    bool forceOut(quint16 workNo);
    bool monitorPhone(quint16 workNo, quint16 who = 0);
    bool monitorScreen(quint16 workNo, quint16 who = 0) const;
    bool beListened(quint16 workNo) const;
    bool insertIntoCall(quint16 who = 0);
    bool interceptCall(quint16 who = 0);
    bool releaseSupervisorCall(quint16 who = 0);
    bool callInner(quint16 workNo, quint16 who = 0);
    bool sendNotice(quint16 workNo) const;
    bool requestQc(quint16 fromWorkNo, quint16 targetWorkNo);

    // Operations of a CTI supervisor's extension (they leave the host supervisor's line alone).
    // The agent's talking call moves to the supervisor; the agent goes on to wrap-up.
    bool takeOverCall(quint16 workNo);
    // Ends whatever call the agent is in (a ringing inbound call goes back to its queue).
    bool disconnectCall(quint16 workNo);
    // An internal call from a supervisor's extension rings the agent.
    bool ringAgent(quint16 workNo);
    // An allowed break request: resting now, or once the current call and wrap-up are over.
    bool startRequestedBreak(quint16 workNo);
    // The limit of a leave status in seconds, 0 for the others.
    static quint32 leaveLimitSeconds(quint16 status);

    QVector<ModelEvent> takeEvents();

    SkillSnapshot skillSnapshot() const;
    SystemSnapshot systemSnapshot() const;
    int queuedCalls(int skill) const { return int(m_queues[skill].size()); }
    quint32 longestWaitSec(int skill) const;
    // A call answered within this many seconds of joining its queue counts for the service level.
    static constexpr int kServiceTargetSec = 20;
    const SkillDay& skillDay(int skill) const { return m_skillDay[skill]; }
    const std::array<HotlineSlot, 48>& hotlineDay(int hotline) const { return m_hotline[hotline]; }
    qint64 hotlineDayStartMs() const { return m_dayStartMs; }
    quint16 qcChecksToday(int agentIndex) const { return m_qcChecks[agentIndex]; }

    // A stable digest of the dynamic state, for determinism checks.
    QByteArray stateDigest() const;

private:
    struct QueuedCall
    {
        qint64 arrivalMs = 0;
        qint64 giveUpMs = 0;
    };
    struct PendingMessage
    {
        qint64 dueMs = 0;
        ModelEvent event;
    };

    void startDay(qint64 dayStartMs, bool synthesizeHistory);
    void arrivals(double profile);
    void abandonments();
    void advanceAgents();
    void advanceAgent(int index);
    void route();
    void deliverMessages();
    void supervisorTick();

    void setStatus(int index, quint16 status, qint64 phaseMs);
    void becomeIdle(int index);
    void startBreak(int index, quint16 status);
    void endBreak(int index);
    void startTalk(int index);
    void endCall(int index, bool byAgent);
    void afterWrapUp(int index);
    void signOut(int index, qint64 awayMs);
    void idleActivity(int index);
    void agentCallEnded(int index);
    void queueMessage(qint64 dueMs, quint32 workNo, quint32 messageId, const QString& serial,
                      quint16 supervisor);
    int findSupervisor(quint16 workNo) const;
    SupervisorState* supervisorSlot(quint16 who);
    void freeLine(SupervisorState& s);
    QString nextSerial();
    int slotOf(qint64 ms) const;
    double dailyProfile(qint64 ms) const;

    SimConfig m_config;
    Topology m_topology;
    Random m_rng;
    qint64 m_nowMs = 0;
    qint64 m_dayStartMs = 0;
    quint64 m_version = 0;
    quint32 m_serialSeq = 0;
    double m_peakRate = 0.0; // agent calls per second at the busiest hour
    double m_weightSum = 0.0;

    QVector<AgentState> m_agents;
    QVector<quint16> m_qcChecks;
    std::vector<std::deque<QueuedCall>> m_queues;
    std::vector<std::deque<std::pair<int, quint32>>> m_idle; // per skill: agent, idle epoch
    std::vector<double> m_talkSum;                           // per skill, today's talk seconds
    std::vector<quint32> m_talkCount;
    std::vector<SkillDay> m_skillDay;
    std::array<std::array<HotlineSlot, 48>, 2> m_hotline{};
    quint32 m_abandonedToday = 0;
    std::vector<SupervisorState> m_supervisors; // the configured one first
    std::vector<PendingMessage> m_pending;
    QVector<ModelEvent> m_events;
};

} // namespace sim
