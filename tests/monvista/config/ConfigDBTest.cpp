/*
 * Checks how TConfigDB turns query answers into values and lists, and what it leaves untouched
 * when a query fails. The tests put packets into m_tables under the exact statement text, build a
 * TConfigDB on the shared context, and then look at the outputs and, where it matters, at the
 * recorded calls and log. Organisation names take another path, through the mocked
 * openByServerFlag. A changed statement in the reader needs the same change here, or its packet is
 * no longer found.
 */
#include "tests/monvista/config/ConfigFixture.h"

namespace {

using ConfigDBTest = ConfigFixture;

// The two parameterised queries keep their values out of the statement text.
TEST_F(ConfigDBTest, SystemParamAndSerialAreBound)
{
    const QString param = "select ParamValues from T_Pub_SystemParam t where t.Class = ? and t.id = ?";
    m_tables.insert(param, packet({"ParamValues"}, {{"1"}}));
    TConfigDB db(&m_context);
    QString value = "unchanged";
    ASSERT_TRUE(db.GetSystemParam("ORVSC", "125", value));
    EXPECT_EQ(value, QString("1"));
    ASSERT_FALSE(m_calls.isEmpty());
    EXPECT_EQ(m_calls.last().flag, QString("ORVSC_SELFSQL"));
    // The id goes in as the text "125" but is bound as the number 125, while the class stays text.
    EXPECT_EQ(m_calls.last().params, (QVariantList{"ORVSC", 125LL}));
    EXPECT_THAT(m_log, testing::Contains(QString("系统参数表【125】对应值：1")));

    const QString serialSql = "select BASESERIALNO from T_WF_DOUBLESERVICEINFO t where t.NEWSERIALNO = ?";
    m_tables.insert(serialSql, packet({"BASESERIALNO"}, {{"B-001"}}));
    // The quote and the semicolon must arrive as a plain parameter value, with the statement text
    // unchanged.
    EXPECT_EQ(db.GetBaseSerialNo("N'1'; drop"), QString("B-001"));
    EXPECT_EQ(m_calls.last().sql, serialSql);
    EXPECT_EQ(m_calls.last().params, QVariantList{"N'1'; drop"});

    m_tables.insert(serialSql, packet({"BASESERIALNO"}, {}));
    EXPECT_EQ(db.GetBaseSerialNo("N2"), QString());
    // An empty serial number is answered without asking the host, so the number of calls must not
    // grow.
    const qsizetype calls = m_calls.size();
    EXPECT_EQ(db.GetBaseSerialNo(""), QString());
    EXPECT_EQ(m_calls.size(), calls);
    m_context.setOrvClient(nullptr);
    EXPECT_EQ(db.GetBaseSerialNo("N1"), QString());
    EXPECT_FALSE(db.GetSystemParam("ORVSC", "125", value));
}

TEST_F(ConfigDBTest, RolesAndStatusNaming)
{
    // The packet holds its columns in the opposite order to the SELECT, so the reader must find
    // them by name.
    m_tables.insert("SELECT ROLEID,ROLENAME FROM T_PM_ROLE",
                    packet({"ROLENAME", "ROLEID"}, {{"班长", 1}, {"质检", 2}}));
    m_tables.insert("SELECT STAFFNO,ROLEID FROM T_PM_STAFFROLE", packet({"STAFFNO", "ROLEID"}, {{1001, 2}}));
    TConfigDB db(&m_context);
    platform::NameValueList roles;
    // A successful load replaces the list, so this line must be gone afterwards; LoadRoleImages
    // below keeps its line because it fails.
    roles.add("stale");
    ASSERT_TRUE(db.LoadRoles(roles));
    EXPECT_EQ(roles.lines(), (QStringList{QString("1\x01班长"), QString("2\x01质检")}));
    platform::NameValueList staff;
    ASSERT_TRUE(db.LoadStaffRoles(staff));
    EXPECT_EQ(staff.value("1001"), QString("2"));
    platform::NameValueList images;
    images.add("kept");
    EXPECT_FALSE(db.LoadRoleImages(images)); // the query fails: the list stays
    EXPECT_EQ(images.count(), 1);

    const QString naming = "select Class, ID, ParamValues from T_Pub_SystemParam t where t.Class = 'ORVSC' "
                           "and t.id = 92";
    // Case doesn't matter for "y", and an empty value still counts as a successful load with flag
    // 0. Starting from -1 shows that the flag was really written.
    for (const auto& [text, expected] : {std::pair{"y", 1}, {"Y", 1}, {"N", 0}, {"", 0}}) {
        m_tables.insert(naming, packet({"Class", "ID", "ParamValues"}, {{"ORVSC", 92, text}}));
        int flag = -1;
        ASSERT_TRUE(db.LoadStatusNaming(flag));
        EXPECT_EQ(flag, expected) << text;
    }
    EXPECT_THAT(m_log, testing::Contains(QString("状态为1")));
}

TEST_F(ConfigDBTest, FailingHostLeavesOutputsAlone)
{
    seedDatabase(3);
    m_failAll = true;
    TConfigDB db(&m_context);
    int version = 42;
    QString options = "keep";
    std::vector<AF_City> cities(1);
    std::vector<AF_Seat> seats;
    QStringList names{"old"};
    // Organisation names don't come from m_tables, so this path has to be made to fail separately.
    ON_CALL(*m_backend, openByServerFlag).WillByDefault(testing::Return(false));
    EXPECT_FALSE(db.LoadVersion(version));
    EXPECT_FALSE(db.LoadOptions(options));
    EXPECT_FALSE(db.LoadCities(cities));
    EXPECT_FALSE(db.LoadSeats(seats));
    EXPECT_FALSE(db.LoadOrgaNames(names));
    EXPECT_EQ(version, 42);
    EXPECT_EQ(options, QString("keep"));
    EXPECT_EQ(cities.size(), 1u);
    EXPECT_EQ(names, QStringList{"old"});
    EXPECT_TRUE(db.RequestEditMode(1, true));

    m_failAll = false;
    ASSERT_TRUE(db.LoadCities(cities));
    // The one city from before plus two loaded ones make 3, so the first loaded city sits at index
    // 1.
    EXPECT_EQ(cities.size(), 3u); // appended
    EXPECT_EQ(cities[1].Name, QString("北京"));
    ASSERT_TRUE(db.LoadVersion(version));
    EXPECT_EQ(version, 3);
}

TEST_F(ConfigDBTest, OrganisationNames)
{
    EXPECT_CALL(*m_backend, openByServerFlag(QString("ORVSC_AG_SELCITY"), QString(), testing::_))
        .WillOnce([](const QString&, const QString&, platform::DataPacket& out) {
            out = packet({"ID", "OrgaName"}, {{1, "北京中心"}, {2, "上海中心"}});
            return true;
        });
    TConfigDB db(&m_context);
    // Unlike the cities, organisation names replace what the list held.
    QStringList names{"old"};
    ASSERT_TRUE(db.LoadOrgaNames(names));
    EXPECT_EQ(names, (QStringList{"北京中心", "上海中心"}));
}

} // namespace
