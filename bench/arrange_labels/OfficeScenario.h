#pragma once
// A generated office for the office-map benchmarks: seats in rows with some jitter, one agent
// signed in at each, among a centre of 9,999 monitored agents.

#include "monvista/officemap/UnitOfficeMap.h"

#include "monvista/config/UnitConfigFile.h"
#include "monvista/status/UnitDataThread.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <random>

inline quint32 ScenarioIp(int i)
{
    return quint32(10) | quint32(1 + i / 62500) << 8 | quint32((i / 250) % 250) << 16 |
           quint32(i % 250 + 1) << 24;
}

class OfficeScenario final
{
public:
    // seats: figures on the office map; agents: records in the refresh data (seats first).
    OfficeScenario(int seats, int agents, unsigned seed = 1)
    {
        SetConfigFile(&store);
        std::mt19937 rng(seed);
        const int perRow = 100;
        for (int i = 0; i < seats; ++i) {
            AF_Seat seat;
            seat.OfficeID = 1;
            seat.IP = ScenarioIp(i);
            seat.PosX = 10 + (i % perRow) * 44 + int(rng() % 9);
            seat.PosY = 10 + (i / perRow) * 34 + int(rng() % 7);
            store.AddSeat(seat);
        }
        for (int i = 0; i < agents; ++i) {
            store.StaffRoles.addPair(QString::number(1 + i), QString::number(i % 3));
        }
        for (int r = 0; r < 3; ++r) {
            store.RoleNames.addPair(QString::number(r), QStringLiteral("角色%1").arg(r));
            store.RoleImages.addPair(QString::number(r), QString::number(r));
        }
        const QStringList names = {"张三", "李四", "王小明", "欧阳修远", "AB", "Mary"};
        passA.Count = passB.Count = agents;
        for (int i = 0; i < agents; ++i) {
            TAgentStatusRec r;
            r.setWorkNo(quint16(1 + i));
            r.setName(names[i % names.size()]);
            r.setStatus(quint16(1 + rng() % 10));
            r.setStatusSeconds(rng() % 600);
            passA.WorkNos.push_back(quint16(1 + i));
            passA.IPs.push_back(ScenarioIp(i));
            passA.Statuses.push_back(r);
            // The next pass: about one agent in five has moved on.
            if (rng() % 5 == 0) {
                r.setStatus(quint16(1 + rng() % 10));
                r.setStatusSeconds(0);
            } else {
                r.setStatusSeconds(r.statusSeconds() + 12);
            }
            passB.Statuses.push_back(r);
        }
        passB.WorkNos = passA.WorkNos;
        passB.IPs = passA.IPs;
        refresh.SetWorkNos(agents, passA.WorkNos.data());
        refresh.DeliverData(passA);

        map = std::make_unique<TfrmOfficeMap>();
        map->resize(1200, 900);
        map->RefreshData = &refresh;
        map->RoleImageCount = 3;
        AF_Office office;
        office.ID = 1;
        map->LoadOffice(office);
        map->SetLabelStyle(lsWorkNoAndName);
        map->RefreshOffice();
        map->MapHost()->PaintMap(); // figures become visible at their first paint
        map->RefreshOffice();
        drain();
    }
    ~OfficeScenario()
    {
        map.reset();
        SetConfigFile(nullptr);
    }

    void deliver(bool second) { refresh.DeliverData(second ? passB : passA); }
    // Redraw messages posted by changed figures.
    static void drain() { QCoreApplication::processEvents(); }

    TConfigFile store;
    TRefresh refresh;
    TPassData passA;
    TPassData passB;
    std::unique_ptr<TfrmOfficeMap> map;
};
