/*
 * Turns the call centre model into the JSON that wallboard pages receive. Construction encodes
 * what stays fixed (sites, seats, names, thresholds, colours) and then runs a first update. Each
 * update whose clock has moved compares the agents with the status and start time remembered from
 * before, writes the changed ones into one text piece per site and emits stepped(). frame() joins
 * the pieces of a set of sites, while keyframe() writes out the whole remembered state, so a page
 * needs one keyframe before frames mean anything to it. Both read what update() stored rather than
 * the model, so they describe the same step.
 */
#include "sim/centre/wallboard/WallboardFeed.h"

#include "platform/core/IniFile.h"
#include "sim/servers/SimOrvBackend.h"
#include "sim/db/SimPictures.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace sim {

namespace {

// The position is the status code and the text is the key looked up in StatusAlarm.cfg, so a
// changed word here makes that lookup fall back to 240.
const char* const kStatusNames[11] = {"未签入", "空闲", "预占用", "占用", "应答", "通话",
                                      "整理",   "示忙", "休息",   "学习", "调整"};

QByteArray compact(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A JSON string literal of the text, quotes included.
QByteArray jsonString(const QString& text)
{
    // QJsonDocument holds an array or an object but no bare string, so the text is escaped inside
    // a one-element array and the brackets are cut off: ["a"] becomes "a".
    const QByteArray a = compact(QJsonArray{text});
    return a.mid(1, a.size() - 2);
}

void appendNumber(QByteArray& out, qint64 n)
{
    out += QByteArray::number(n);
}

// The key of a set of sites, independent of order.
QByteArray scopeKey(QList<quint16> ids)
{
    // Sorts its own copy, so {3,1} and {1,3} both give "1,3,".
    std::sort(ids.begin(), ids.end());
    QByteArray key;
    // The comma after each id keeps sets apart: {1,23} gives "1,23," and {12,3} gives "3,12,".
    for (quint16 id : ids)
        key += QByteArray::number(id) + ',';
    return key;
}

} // namespace

std::array<quint32, 11> WallboardFeed::alarmThresholds(const QString& programDir)
{
    std::array<quint32, 11> out;
    // These values stay when there is no program folder or the file cannot be loaded.
    out.fill(240);
    if (programDir.isEmpty())
        return out;
    platform::IniFile ini;
    if (!ini.load(programDir + QStringLiteral("/CFG/StatusAlarm.cfg")))
        return out;
    const QString path = programDir + QStringLiteral("/CFG/StatusAlarm.cfg");
    for (int i = 0; i < 11; ++i) {
        bool ok = false;
        const uint v =
            platform::readProfileString(QStringLiteral("DefaultValue"), QString::fromUtf8(kStatusNames[i]),
                                        QStringLiteral("240"), path)
                .trimmed()
                .toUInt(&ok);
        // Text that is no unsigned number, such as "abc" or "-5", leaves ok false and the 240 in
        // place.
        if (ok)
            out[std::size_t(i)] = v;
    }
    return out;
}

WallboardFeed::WallboardFeed(std::shared_ptr<SimOrvBackend> backend, QString programDir, QObject* parent)
    : QObject(parent), m_backend(std::move(backend)), m_programDir(std::move(programDir))
{
    // Must come before update(), which indexes the per-agent vectors sized here.
    buildStatic();
    update();
}

void WallboardFeed::buildStatic()
{
    m_backend->withModel([this](const CallCentreModel& m) {
        const Topology& t = m.topology();
        for (int o = 0; o < t.offices.size(); ++o) {
            const SimOffice& office = t.offices[o];
            QString centre;
            for (const SimCity& c : t.cities)
                if (c.id == office.cityId)
                    centre = c.name;
            QJsonArray seats;
            // Seats of an office lie side by side in the topology: firstSeat 10 with seatCount 5
            // covers 10 to 14, cut short if the seat list ends earlier.
            for (int s = office.firstSeat; s < office.firstSeat + office.seatCount && s < t.seats.size();
                 ++s) {
                const SimSeat& seat = t.seats[s];
                // Work number 0 marks a seat that nobody is assigned to.
                const int workNo = seat.agent >= 0 ? t.agents[seat.agent].workNo : 0;
                seats.append(QJsonArray{seat.posX, seat.posY, workNo});
            }
            const QJsonObject json{
                {QStringLiteral("id"), office.id},    {QStringLiteral("name"), office.name},
                {QStringLiteral("centre"), centre},   {QStringLiteral("w"), office.width},
                {QStringLiteral("h"), office.height}, {QStringLiteral("seats"), seats}};
            // Taken before the append, so the size is the index the new site is about to get.
            m_siteIndex.insert(office.id, int(m_sites.size()));
            m_sites.append({office.id, compact(json), storedNameToPath(office.mapFile, m_programDir)});
        }
        const int n = int(t.agents.size());
        m_agentSite.assign(std::size_t(n), -1);
        m_agentName.resize(std::size_t(n));
        m_workNo.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const SimAgentProfile& a = t.agents[i];
            // The seat's office serves directly as an index into m_sites, which works because the
            // loop above appends one site per office in topology order.
            if (a.seat >= 0)
                m_agentSite[std::size_t(i)] = t.seats[a.seat].office;
            m_agentName[std::size_t(i)] = jsonString(a.name);
            m_workNo[std::size_t(i)] = a.workNo;
        }
        QJsonArray skills;
        for (const SimSkill& k : t.skills)
            skills.append(QJsonArray{qint64(k.id), k.name});
        m_skillNames = compact(skills);
    });
    m_status.assign(m_workNo.size(), 0xFFFF); // every agent counts as changed in the first step
    m_since.assign(m_workNo.size(), -1);
    QJsonArray alarm, colors;
    for (quint32 v : alarmThresholds(m_programDir))
        alarm.append(qint64(v));
    for (int s = 0; s < 11; ++s)
        colors.append(statusColor(s).name());
    m_alarm = compact(alarm);
    m_colors = compact(colors);
}

QByteArray WallboardFeed::skillsJson() const
{
    return m_skills;
}

void WallboardFeed::update()
{
    const bool moved = m_backend->withModel([this](const CallCentreModel& m) {
        // An unchanged clock means no new step, so the pieces, sequence number and cached frames
        // stay valid.
        if (m.nowMs() == m_nowMs)
            return false;
        m_nowMs = m.nowMs();
        // Drops the changes of the step before; the extra last slot collects agents without a
        // site.
        m_pieces.assign(std::size_t(m_sites.size()) + 1, QByteArray());
        for (int i = 0; i < m.agentCount(); ++i) {
            const AgentState& a = m.agent(i);
            const auto k = std::size_t(i);
            // The start time is compared too, so an agent who left a status and came back to it
            // between two steps is still sent.
            if (a.status == m_status[k] && a.sinceMs == m_since[k])
                continue;
            m_status[k] = a.status;
            m_since[k] = a.sinceMs;
            const int site = m_agentSite[k];
            QByteArray& piece = m_pieces[site >= 0 ? std::size_t(site) : m_pieces.size() - 1];
            // Entries within a piece are parted by commas with none at the ends, so frame() can
            // join pieces with commas of its own.
            if (!piece.isEmpty())
                piece += ',';
            piece += '[';
            appendNumber(piece, m_workNo[k]);
            piece += ',';
            appendNumber(piece, a.status);
            piece += ',';
            appendNumber(piece, a.sinceMs);
            piece += ']';
        }
        // Unlike the agents, the skills are written in full at each step, so a page can replace
        // its figures outright.
        QByteArray q = "[";
        for (int s = 0; s < m.topology().skills.size(); ++s) {
            const SkillDay& day = m.skillDay(s);
            if (s > 0)
                q += ',';
            q += '[' + QByteArray::number(m.topology().skills[s].id) + ',' +
                 QByteArray::number(m.queuedCalls(s)) + ',' + QByteArray::number(m.longestWaitSec(s)) + ',' +
                 QByteArray::number(day.offered) + ',' + QByteArray::number(day.answered) + ',' +
                 QByteArray::number(day.abandoned) + ',' + QByteArray::number(day.answeredInTarget) + ']';
        }
        m_skills = q + ']';
        return true;
    });
    if (!moved)
        return;
    ++m_seq;
    m_sentMs = QDateTime::currentMSecsSinceEpoch();
    // Has to happen before stepped(), or a listener calling frame() would get the previous step's
    // text.
    m_frames.clear();
    Q_EMIT stepped();
}

QByteArray WallboardFeed::frame(const QList<quint16>& siteIds)
{
    const QByteArray key = scopeKey(siteIds);
    auto it = m_frames.constFind(key);
    if (it != m_frames.constEnd())
        return *it;
    QByteArray out = "{\"t\":\"step\",\"seq\":" + QByteArray::number(m_seq) +
                     ",\"now\":" + QByteArray::number(m_nowMs) + ",\"sent\":" + QByteArray::number(m_sentMs) +
                     ",\"a\":[";
    bool first = true;
    auto add = [&](const QByteArray& piece) {
        // A site without changes has an empty piece; skipping it avoids a doubled comma, which
        // would break the JSON.
        if (piece.isEmpty())
            return;
        if (!first)
            out += ',';
        out += piece;
        first = false;
    };
    for (quint16 id : siteIds)
        if (const int s = m_siteIndex.value(id, -1); s >= 0)
            add(m_pieces[std::size_t(s)]);
    // Compares counts, not ids, so siteIds must hold each site once.
    if (siteIds.size() == m_sites.size())
        add(m_pieces.back()); // those outside the map belong to whoever sees every site
    out += "],\"q\":" + m_skills + '}';
    m_frames.insert(key, out);
    return out;
}

QByteArray WallboardFeed::keyframe(const QList<quint16>& siteIds) const
{
    QList<int> sites;
    for (quint16 id : siteIds)
        if (const int s = m_siteIndex.value(id, -1); s >= 0)
            sites.append(s);
    const bool everySite = siteIds.size() == m_sites.size();
    QByteArray out = "{\"t\":\"key\",\"seq\":" + QByteArray::number(m_seq) +
                     ",\"now\":" + QByteArray::number(m_nowMs) + ",\"sent\":" + QByteArray::number(m_sentMs) +
                     ",\"target\":{\"sec\":" + QByteArray::number(CallCentreModel::kServiceTargetSec) +
                     ",\"pct\":80},\"colors\":" + m_colors + ",\"alarm\":" + m_alarm +
                     ",\"skills\":" + m_skillNames + ",\"q\":" + m_skills + ",\"sites\":[";
    for (int k = 0; k < sites.size(); ++k)
        out += (k ? "," : "") + m_sites[sites[k]].staticJson;
    out += "],\"agents\":[";
    bool first = true;
    for (std::size_t i = 0; i < m_workNo.size(); ++i) {
        const int site = m_agentSite[i];
        // An agent with a site is shown if that site was asked for; one without a site needs the
        // full set.
        if (site >= 0 ? !sites.contains(site) : !everySite)
            continue;
        if (!first)
            out += ',';
        first = false;
        // Same order as in a frame, with name and site id added after the work number; site id 0
        // means outside the map.
        out += '[' + QByteArray::number(m_workNo[i]) + ',' + m_agentName[i] + ',' +
               QByteArray::number(site >= 0 ? m_sites[site].id : 0) + ',' + QByteArray::number(m_status[i]) +
               ',' + QByteArray::number(m_since[i]) + ']';
    }
    return out + "]}";
}

QByteArray WallboardFeed::floorPlan(quint16 siteId)
{
    const int s = m_siteIndex.value(siteId, -1);
    if (s < 0)
        return {};
    auto it = m_plans.constFind(siteId);
    if (it != m_plans.constEnd())
        return *it;
    QImage image(m_sites[s].mapPath);
    QByteArray png;
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // The result is kept even when empty, so a picture that could not be read is not tried again
    // while this object lives.
    m_plans.insert(siteId, png);
    return png;
}

} // namespace sim
