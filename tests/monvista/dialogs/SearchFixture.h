#pragma once
// A seat map of two offices in two cities and a refresh object holding a few agents, for the
// search and agent-list dialogs.

#include "monvista/config/UnitConfigFile.h"
#include "monvista/status/Misc.h"
#include "monvista/status/UnitDataThread.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

struct TestAgent
{
    quint16 workNo;
    QString name;
    quint16 status;
    quint32 ip;
};

inline TAgentStatusRec AgentRecord(const TestAgent& a)
{
    TAgentStatusRec r;
    r.setWorkNo(a.workNo);
    r.setName(a.name);
    r.setStatus(a.status);
    return r;
}

// The pass of the data thread as the refresh object receives it (work numbers ascending).
inline void DeliverAgents(TRefresh& refresh, const std::vector<TestAgent>& agents)
{
    TPassData pass;
    pass.Count = int(agents.size());
    for (const TestAgent& a : agents) {
        pass.WorkNos.push_back(a.workNo);
        pass.IPs.push_back(a.ip);
        pass.Statuses.push_back(AgentRecord(a));
    }
    // Sizes the arrays; without a host client the worker ends at once and delivers nothing.
    refresh.SetWorkNos(pass.Count, pass.WorkNos.data());
    refresh.DeliverData(pass);
}

inline AF_Seat MakeSeat(quint16 office, const QString& ip, const QString& description)
{
    AF_Seat s;
    s.OfficeID = office;
    s.IP = StrToIP(ip);
    s.Description = description;
    return s;
}

class SeatMapFixture : public ::testing::Test
{
protected:
    SeatMapFixture()
    {
        store.AddCity({1, QStringLiteral("北京"), {}, {}});
        store.AddCity({2, QStringLiteral("上海"), {}, {}});
        store.AddOffice({1, 10, QStringLiteral("一楼"), {}, {}, 0, 0});
        store.AddOffice({2, 20, QStringLiteral("二楼"), {}, {}, 0, 0});
        for (const AF_Seat& s : seats)
            store.AddSeat(s);
        SetConfigFile(&store);
        DeliverAgents(refresh, agents);
    }
    ~SeatMapFixture() override { SetConfigFile(nullptr); }

    const std::vector<AF_Seat> seats = {
        MakeSeat(10, QStringLiteral("10.0.0.1"), QStringLiteral("A区1号")),
        MakeSeat(10, QStringLiteral("10.0.0.2"), QStringLiteral("a区11号")),
        MakeSeat(10, QStringLiteral("10.0.0.3"), QStringLiteral("B区1号")),
        MakeSeat(20, QStringLiteral("10.0.0.1"), QStringLiteral("备用1号")), // the same PC address
        MakeSeat(20, QStringLiteral("10.0.0.9"), QStringLiteral("C区")),
    };
    const std::vector<TestAgent> agents = {
        {1001, QStringLiteral("张三"), 1, StrToIP(QStringLiteral("10.0.0.1"))},
        {1002, QStringLiteral("李四"), 0, StrToIP(QStringLiteral("10.0.0.3"))}, // not signed in
        {1003, QStringLiteral("张三丰"), 5, StrToIP(QStringLiteral("10.0.0.9"))},
        {1004, QStringLiteral("Tom"), 7, kInvalidIP}, // no PC address known
    };
    TConfigFile store;
    TRefresh refresh;
};
