#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

namespace sim {

// Size and seed of a simulated call centre.
struct SimConfig
{
    quint64 seed = 1;
    int agents = 300;
    int sites = 0;   // 0: 6 up to 1,200 agents, then one site per 200 agents, at most 50
    int centres = 2; // cities
    quint16 supervisorWorkNo = 1000;
    double loadFactor = 0.9; // peak offered load relative to the agents on duty

    int effectiveSites() const;
};

struct SimCity
{
    quint8 id = 0;
    QString name;
    QString description;
    QString mapFile; // stored form, "<ORVSC>\..."
};

struct SimOffice
{
    quint8 cityId = 0;
    quint16 id = 0;
    QString name;
    QString description;
    QString mapFile;
    qint32 posX = 0, posY = 0; // icon on the city map
    int width = 0, height = 0; // floor plan size in pixels
    bool jpeg = false;
    int firstSeat = 0, seatCount = 0;
};

struct SimSeat
{
    quint16 officeId = 0;
    int office = -1; // index into Topology::offices
    QString ip;
    QString description;
    qint32 posX = 0, posY = 0;
    int agent = -1; // index of the agent seated here, -1 = empty seat
};

struct SimWorkGroup
{
    quint16 id = 0;
    QString name;
};

struct SimRole
{
    int id = 0;
    QString name;
    QString imageName; // empty: no picture assigned
};

struct SimSkill
{
    quint32 id = 0;
    QString name;
    int workGroup = -1; // index, -1 for skills outside the work-group scheme
    int hotline = 0;    // 0 = 6581, 1 = 6582
    double weight = 1.0;
    double talkMeanSec = 170.0;
};

struct SimAgentProfile
{
    quint16 workNo = 0;
    QString name;
    int workGroup = 0; // index
    int roleId = 1;
    int seat = -1;     // index, -1 = signed in at a PC outside the map
    QString pcIp;      // the PC the agent signs in at
    QString extension; // telephone extension (DN)
    QString staffId;
    QVector<int> skills; // indexes, at most three
    bool onDuty = true;  // false: stays signed out the whole day
};

struct Topology
{
    QVector<SimCity> cities;
    QVector<SimOffice> offices;
    QVector<SimSeat> seats;
    QVector<SimWorkGroup> workGroups;
    QVector<SimRole> roles;
    QVector<SimSkill> skills;
    QVector<SimAgentProfile> agents;

    int agentIndexOf(quint16 workNo) const; // -1 when unknown
};

// Builds the static part of the call centre; the same config always gives the same topology.
Topology buildTopology(const SimConfig& config);

} // namespace sim
