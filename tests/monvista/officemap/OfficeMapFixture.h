#pragma once
// An office map over a small store of its own and a refresh object fed by hand.

#include "monvista/officemap/UnitOfficeMap.h"

#include "monvista/config/UnitConfigFile.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/UnitDataThread.h"

#include <QPoint>

#include <gtest/gtest.h>

#include <memory>

inline quint32 Ip(int a, int b, int c, int d)
{
    return quint32(a) | quint32(b) << 8 | quint32(c) << 16 | quint32(d) << 24;
}

inline AF_Seat MakeSeat(quint16 office, quint32 ip, int x, int y, const QString& description = {})
{
    AF_Seat seat;
    seat.OfficeID = office;
    seat.IP = ip;
    seat.PosX = x;
    seat.PosY = y;
    seat.Description = description;
    return seat;
}

inline TAgentStatusRec MakeRecord(quint16 workNo, quint16 status, const QString& name = QStringLiteral("AB"))
{
    TAgentStatusRec r;
    r.setWorkNo(workNo);
    r.setStatus(status);
    r.setName(name);
    return r;
}

class OfficeMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetConfigFile(&store);
        map = std::make_unique<TfrmOfficeMap>(nullptr, context.get());
        map->resize(800, 600);
        map->RefreshData = &refresh;
    }
    void TearDown() override
    {
        map.reset();
        SetConfigFile(nullptr);
    }

    AF_Office office(quint16 id)
    {
        AF_Office o;
        o.ID = id;
        o.Name = QStringLiteral("场所%1").arg(id);
        return o;
    }

    // The status data of one pass: each agent's record at its PC address.
    void deliver(const std::vector<std::pair<quint32, TAgentStatusRec>>& agents)
    {
        TPassData data;
        data.Count = int(agents.size());
        for (const auto& [ip, record] : agents) {
            data.WorkNos.push_back(record.workNo());
            data.IPs.push_back(ip);
            data.Statuses.push_back(record);
        }
        // Sizes the arrays; without a host client the worker ends at once and delivers nothing.
        if (refresh.Count() != data.Count)
            refresh.SetWorkNos(data.Count, data.WorkNos.data());
        refresh.DeliverData(data);
    }

    // Office 1 with agent 1001 (status 1) at (20, 20) and agent 1002 (status 5) at second, refreshed.
    void openTwoAgents(QPoint second = QPoint(100, 20))
    {
        store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 1), 20, 20));
        store.AddSeat(MakeSeat(1, Ip(10, 0, 0, 2), second.x(), second.y()));
        map->LoadOffice(office(1));
        deliver({{Ip(10, 0, 0, 1), MakeRecord(1001, 1)}, {Ip(10, 0, 0, 2), MakeRecord(1002, 5)}});
        map->RefreshOffice();
    }

    TAgentImage* figure(int index) const { return map->Agents().at(index); }

    // The context the map is made with; the tests bind a client to it when they need a host.
    const std::shared_ptr<host::MonvistaContext> context = std::make_shared<host::MonvistaContext>();
    TConfigFile store;
    TRefresh refresh;
    std::unique_ptr<TfrmOfficeMap> map;
};
