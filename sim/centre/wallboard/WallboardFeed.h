#pragma once

// The wallboard's live data, read from the centre's model after each step and encoded once per
// step: each site's changed agents become one piece of JSON, and a page's frame is the pieces of
// the sites it may see, joined once for every page with the same sites.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <array>
#include <memory>
#include <vector>

namespace sim {

class SimOrvBackend;

class WallboardFeed final : public QObject
{
    Q_OBJECT

public:
    WallboardFeed(std::shared_ptr<SimOrvBackend> backend, QString programDir, QObject* parent = nullptr);

    // Reads the model; when its clock has moved on, encodes the step and emits stepped().
    void update();
    quint64 seq() const { return m_seq; }

    // The whole picture of these sites (a page starts from it), and this step's changes of them.
    QByteArray keyframe(const QList<quint16>& siteIds) const;
    QByteArray frame(const QList<quint16>& siteIds);
    // The site's floor plan as PNG; empty when the site or its picture is missing.
    QByteArray floorPlan(quint16 siteId);

    // The seat map's alarm thresholds (seconds per status code), from the centre's program folder.
    static std::array<quint32, 11> alarmThresholds(const QString& programDir);

Q_SIGNALS:
    void stepped();

private:
    struct Site
    {
        quint16 id = 0;
        QByteArray staticJson; // name, centre, size, seats
        QString mapPath;
    };
    void buildStatic();
    QByteArray skillsJson() const;

    std::shared_ptr<SimOrvBackend> m_backend;
    QString m_programDir;
    QList<Site> m_sites;                 // topology order
    QHash<quint16, int> m_siteIndex;     // office id -> index in m_sites
    std::vector<int> m_agentSite;        // per agent: index in m_sites, -1 outside the map
    std::vector<QByteArray> m_agentName; // per agent: JSON string of the name
    std::vector<quint16> m_workNo;
    std::vector<quint16> m_status;
    std::vector<qint64> m_since;
    QByteArray m_skillNames;
    QByteArray m_alarm;
    QByteArray m_colors;

    qint64 m_nowMs = -1;
    qint64 m_sentMs = 0;
    quint64 m_seq = 0;
    std::vector<QByteArray> m_pieces; // per site, then one for agents outside the map
    QByteArray m_skills;
    QHash<QByteArray, QByteArray> m_frames; // this step's frame per set of sites
    QHash<quint16, QByteArray> m_plans;
};

} // namespace sim
