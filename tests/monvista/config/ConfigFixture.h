/*
 * Answers the SQL and log calls of configuration tests from memory. The constructor hands the
 * client to the context and installs default actions for openBySql and writeLog. A test fills
 * m_tables, directly or through setVersion and seedDatabase, before it runs the code that queries,
 * and reads m_calls and m_log afterwards. Setting m_failAll makes queries fail even when their
 * table is present.
 */
#pragma once
// A program directory, a scripted host behind a shared client, and a database whose tables are
// answered by the text of the query.

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigDB.h"
#include "monvista/config/UnitConfigFile.h"
#include "monvista/host/MonvistaContext.h"
#include "tests/support/FakeOrvBackend.h"
#include "tests/support/TempProgramDir.h"

#include <QHash>
#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

struct SqlCall
{
    QString flag;
    QString sql;
    QVariantList params;
};

class ConfigFixture : public ::testing::Test
{
protected:
    ConfigFixture()
    {
        m_context.setOrvClient(&m_client);
        ON_CALL(*m_backend, openBySql)
            .WillByDefault([this](const QString& flag, const QString& sql, const QVariantList& params,
                                  platform::DataPacket& out) {
                // Recorded before the failure check, so m_calls also holds the queries that were
                // refused.
                m_calls.append({flag, sql, params});
                // The key is the whole SQL text, so one changed blank or column name makes the
                // query fail; the parameters play no part in the choice.
                if (m_failAll || !m_tables.contains(sql))
                    return false;
                out = m_tables.value(sql);
                return true;
            });
        ON_CALL(*m_backend, writeLog).WillByDefault([this](const QString& text, const QString&) {
            m_log.append(text);
        });
    }

    static platform::DataPacket packet(const QStringList& fields, const QList<QVariantList>& rows)
    {
        platform::DataPacket p;
        p.fieldNames = fields;
        p.rows = rows;
        return p;
    }

    void setVersion(int v)
    {
        // insert replaces the row stored under the same text, so a test can call this again after
        // seedDatabase to change the version alone.
        m_tables.insert(QStringLiteral("select VersionNo from Evaluat_AgentFigureControl"),
                        packet({QStringLiteral("VersionNo")}, {{v}}));
    }

    // A small database map: two cities, three offices, four seats.
    void seedDatabase(int version, const QString& options = QStringLiteral("16,48,"))
    {
        setVersion(version);
        m_tables.insert(
            QStringLiteral("select ParamValues from T_Pub_SystemParam t where t.Class = ? and t.id = ?"),
            packet({QStringLiteral("ParamValues")}, {{QStringLiteral("0")}}));
        m_tables.insert(QStringLiteral("select Options from Evaluat_AgentFigureControl"),
                        packet({QStringLiteral("Options")}, {{options}}));
        m_tables.insert(QStringLiteral("select ID, Name, Description, MapFile from Evaluat_AgentFigureCitys"),
                        packet({"ID", "Name", "Description", "MapFile"},
                               {{1, "北京", "总部", "<ORVSC>\\Map\\C1.bmp"}, {3, "上海", "", ""}}));
        // Neither ids nor owning cities arrive sorted: the offices come as 10, 30, 11, where 10
        // and 11 belong to city 1 and 30 to city 3.
        m_tables.insert(
            QStringLiteral(
                "select ID, Name, Description, MapFile, PosX, PosY, CityID from Evaluat_AgentFigureOffices"),
            packet({"ID", "Name", "Description", "MapFile", "PosX", "PosY", "CityID"},
                   {{10, "一楼", "a", "<ORVSC>\\Map\\B1.bmp", 5, 6, 1},
                    {30, "二楼", "b", "", 7, 8, 3},
                    {11, "三楼", "c", "", 9, 10, 1}}));
        m_tables.insert(
            QStringLiteral("select IP, Description, PosX, PosY, OfficeID from Evaluat_AgentFigureSeats"),
            packet({"IP", "Description", "PosX", "PosY", "OfficeID"}, {{"10.1.2.3", "座席1", 100, 200, 10},
                                                                       {"10.1.2.300", "坏地址", 1, 2, 10},
                                                                       {"10.1.3.1", "", 3, 4, 30},
                                                                       {"10.1.4.1", "无场所", 3, 4, 99}}));
    }

    QString iniPath() const { return m_dir.file(QStringLiteral("CFG/AgentFigure.ini")); }

    TempProgramDir m_dir;
    testsupport::ScopedFakeOrvBackend m_backend;
    TOrvClient m_client;
    // The context the objects under test are handed, as the monitor window hands its own.
    host::MonvistaContext m_context;
    QHash<QString, platform::DataPacket> m_tables;
    QList<SqlCall> m_calls;
    QStringList m_log;
    bool m_failAll = false;
};
