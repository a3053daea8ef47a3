/*
 * Compares each agent with the picture kept from the previous scan and encodes the differences as
 * datagrams. scan() goes through the agents in index order and updates the picture after the
 * comparisons; announce() then adds the cyclic datagrams, which use the call keys scan() has just
 * stored. Telephone numbers and recording GUIDs are computed from call key, work number or serial
 * instead of being stored, so repeated datagrams of one call agree.
 */
#include "sim/servers/SimNotifier.h"

#include "sim/model/CallCentreModel.h"
#include "sim/servers/SimDatagrams.h"

#include <QUuid>

namespace sim {

namespace {

// Multiplying by an odd constant modulo 2^32 keeps different work numbers different, so agents
// whose calls began in the same millisecond get different hashes.
quint32 callHash(qint64 callKey, quint16 workNo)
{
    return quint32(qHash(callKey) ^ (quint32(workNo) * 2654435761u));
}

} // namespace

QString SimNotifier::callerNumber(const CallCentreModel& model, int index, qint64 callKey)
{
    const AgentState& a = model.agent(index);
    const SimAgentProfile& p = model.topology().agents[index];
    switch (a.call) {
    case CallKind::Inbound:
        // Nine padded digits after "13" make 11: a remainder of 42 gives 13000000042.
        return QStringLiteral("13%1").arg(callHash(callKey, p.workNo) % 1000000000u, 9, 10, QLatin1Char('0'));
    case CallKind::Outgoing:
    case CallKind::Internal:
        return p.extension;
    case CallKind::None:
        break;
    }
    return {};
}

QString SimNotifier::calledNumber(const CallCentreModel& model, int index, qint64 callKey)
{
    const AgentState& a = model.agent(index);
    switch (a.call) {
    case CallKind::Inbound:
        // The skill can be negative, so it is tested before it serves as an index; such a call
        // shows 6581.
        return a.skill >= 0 && model.topology().skills[a.skill].hotline == 1 ? QStringLiteral("6582")
                                                                             : QStringLiteral("6581");
    case CallKind::Outgoing:
        return QStringLiteral("0%1").arg(
            callHash(callKey, model.topology().agents[index].workNo) % 100000000u, 8, 10, QLatin1Char('0'));
    case CallKind::Internal:
    case CallKind::None:
        break;
    }
    return {};
}

QString SimNotifier::recordGuid(const QString& serial)
{
    // A version 5 UUID depends only on namespace and name, so the start and end datagrams of a
    // recording carry the same GUID with nothing stored. Without braces it has 36 characters, the
    // width of its field.
    static const QUuid space(QStringLiteral("{6f1c2a4e-0b9d-4e51-9a57-3c2d8e1f4b60}"));
    return QUuid::createUuidV5(space, serial).toString(QUuid::WithoutBraces);
}

QList<QByteArray> SimNotifier::scan(const CallCentreModel& model, const QDateTime& now)
{
    QList<QByteArray> out;
    const int n = model.agentCount();
    // Another agent count makes the old indexes meaningless, so the picture is taken afresh and no
    // changes are reported.
    const bool first = m_seen.size() != n;
    if (first)
        m_seen = QVector<Seen>(n);
    const Topology& t = model.topology();
    for (int i = 0; i < n; ++i) {
        const AgentState& a = model.agent(i);
        Seen& seen = m_seen[i];
        const SimAgentProfile& p = t.agents[i];
        const auto agentId = [&] { return QString::number(p.workNo); };
        // Numbers stay the same from ringing to hanging up: they hang on the moment the call began.
        if (quint8(a.call) != seen.call)
            seen.callKey = a.sinceMs;
        const qint64 key = seen.callKey;
        const auto ani = [&] { return callerNumber(model, i, key); };
        const auto dnis = [&] { return calledNumber(model, i, key); };
        // sinceMs also reveals an agent who left a state and came back to it between two scans.
        if (!first && (a.status != seen.status || quint8(a.call) != seen.call || a.sinceMs != seen.sinceMs)) {
            datagram::ChangeAgent d{qint16(a.status), agentId(), p.extension, ani(), dnis()};
            out.append(datagram::encode(d, now));
        }
        // When one serial replaces another within a scan, the end of the old recording goes out
        // before the start of the new one. The end carries no numbers, as the agent's state
        // already describes what came after.
        if (!first && a.serial != seen.serial) {
            if (!seen.serial.isEmpty())
                out.append(datagram::encode(datagram::Record{0, i + 1, agentId(), p.extension, QString(),
                                                             QString(), recordGuid(seen.serial)},
                                            now));
            if (!a.serial.isEmpty())
                out.append(datagram::encode(
                    datagram::Record{1, i + 1, agentId(), p.extension, ani(), dnis(), recordGuid(a.serial)},
                    now));
        }
        const quint32 limit = CallCentreModel::leaveLimitSeconds(a.status);
        // sinceMs identifies the leave period, so each is reported once. A period already over its
        // limit on the first scan is marked as reported without being sent.
        if (limit > 0 && seen.timedOutSince != a.sinceMs && model.secondsInStatus(i) > limit) {
            if (!first)
                out.append(datagram::encode(datagram::StatusTimeout{agentId(), qint16(a.status)}, now));
            seen.timedOutSince = a.sinceMs;
        }
        seen.status = a.status;
        seen.call = quint8(a.call);
        seen.sinceMs = a.sinceMs;
        seen.serial = a.serial;
    }
    announce(model, now, out);
    return out;
}

// Reads the key from m_seen, so scan() must have filled it for this index.
QByteArray SimNotifier::changeOf(const CallCentreModel& model, int index, const QDateTime& now) const
{
    const AgentState& a = model.agent(index);
    const SimAgentProfile& p = model.topology().agents[index];
    const qint64 key = m_seen[index].callKey;
    return datagram::encode(datagram::ChangeAgent{qint16(a.status), QString::number(p.workNo), p.extension,
                                                  callerNumber(model, index, key),
                                                  calledNumber(model, index, key)},
                            now);
}

void SimNotifier::announceUpTo(const CallCentreModel& model, int due, const QDateTime& now,
                               QList<QByteArray>& out)
{
    // Agents not signed in are skipped but still counted, which keeps the pace even.
    for (; m_announced < due; ++m_announced) {
        if (model.agent(m_announced).status != StatusNotSignedIn)
            out.append(changeOf(model, m_announced, now));
    }
}

void SimNotifier::announce(const CallCentreModel& model, const QDateTime& now, QList<QByteArray>& out)
{
    if (m_announceCycleMs <= 0)
        return;
    const qint64 t = now.toMSecsSinceEpoch();
    const int n = model.agentCount();
    // A clock set back also starts a new cycle.
    if (m_cycleStartMs < 0 || t < m_cycleStartMs) {
        m_cycleStartMs = t;
        m_announced = 0;
    }
    // With a 3000 ms cycle begun at 0, a scan at 3500 starts the next at 3000, one at 7000 starts
    // it at 7000.
    if (t - m_cycleStartMs >= m_announceCycleMs) {
        announceUpTo(model, n, now, out); // the rest of the cycle that ended
        // After a long pause the next cycle starts now rather than announcing every one missed.
        m_cycleStartMs = t - m_cycleStartMs >= 2 * m_announceCycleMs ? t : m_cycleStartMs + m_announceCycleMs;
        m_announced = 0;
    }
    // With 100 agents and 750 of 3000 ms gone, 25 are due; if 20 have been handled, indexes 20 to
    // 24 follow. The product is taken in 64 bits so that it cannot overflow an int.
    announceUpTo(model, int(qint64(n) * (t - m_cycleStartMs) / m_announceCycleMs), now, out);
}

} // namespace sim
