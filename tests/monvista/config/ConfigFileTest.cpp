/*
 * Checks TConfigFile, which keeps the map of centres, offices and seats with its display options,
 * and moves it between the database and a local INI cache. Tests on loading first place a cache,
 * database answers or both, then call LoadConfig or LoadFromDB and inspect the store, its
 * LastError, the log and the file left behind. A store also writes to the cache when it is
 * destroyed, so the moment a store dies matters wherever the file is read afterwards. Other tests
 * fill a store by hand and follow it through saving, editing and option parsing.
 */
#include "tests/monvista/config/ConfigFixture.h"

#include "platform/core/Ansi.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>

namespace {

// Returns raw bytes, for checks on line ends and encoding that an IniFile would hide. A file that
// can't be opened gives an empty array.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The result of the load isn't reported, so an unreadable cache shows up in a test as missing
// values.
platform::IniFile readIni(const QString& path)
{
    platform::IniFile ini;
    ini.load(path);
    return ini;
}

// A cache of one centre with office 10 and the given number of seats, without their records.
platform::IniFile oneOfficeCache(int seats)
{
    platform::IniFile ini;
    ini.writeInteger("VERSION", "VERSION", 3);
    ini.writeInteger("CITY_DEFINES", "NUM", 1);
    ini.writeInteger("CITY_1", "CITY_ID", 1);
    ini.writeInteger("CITY_1_OFFICE", "NUM", 1);
    ini.writeInteger("CITY_1_OFFICE_1", "OFFICE_ID", 10);
    ini.writeInteger("CITY_1_OFFICE_1", "CITY_ID", 1);
    ini.writeInteger("OFFICE_10_SEAT", "NUM", seats);
    return ini;
}

// Loads before saving, so other entries already in the file survive. ASSERT_TRUE needs a void
// function and leaves just this helper: a failed save marks the test as failed, but the caller
// carries on.
void writeFileVersion(const QString& path, int version)
{
    platform::IniFile ini;
    ini.load(path);
    ini.writeInteger(QStringLiteral("VERSION"), QStringLiteral("VERSION"), version);
    ASSERT_TRUE(ini.save(path));
}

// Adds one database reader on the fixture's context. It belongs to the fixture and outlives the
// stores, which are locals of the tests and may still use it while they are destroyed.
class ConfigFileTest : public ConfigFixture
{
protected:
    // Gives a store wired to the database and the log. A plain TConfigFile in the tests below has
    // neither, so it works from the cache or from records added by hand.
    std::unique_ptr<TConfigFile> makeStore()
    {
        auto store = std::make_unique<TConfigFile>();
        store->ConfigDB = &m_db;
        store->Context = &m_context;
        return store;
    }
    TConfigDB m_db{&m_context};
};

// The version rule: the database only when strictly newer (unsigned); the loaded version is kept and
// the cache is written; at destruction a written cache carries V + 1.
TEST_F(ConfigFileTest, VersionRuleChoosesSourceAndBumpsCacheAtClose)
{
    struct Case
    {
        int db;
        int file;
        bool fromDb;
        int fileAfterClose;
    };
    const Case cases[] = {
        {5, 5, false, 5}, // equal: the file, nothing written
        {6, 5, true, 7},  // database newer: cache written with 6, 7 at close
        {5, 6, false, 6}, {0, 4, false, 4},
        {-1, 5, true, 0}, // 0xFFFFFFFF is the larger one unsigned; -1 + 1 at close
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "db " << c.db << " file " << c.file);
        QFile::remove(iniPath());
        seedDatabase(c.db);
        {
            // A file map that differs from the database's.
            platform::IniFile ini;
            // City 7 with its own name appears in the file alone, so the name of the first city
            // tells which source was used.
            ini.writeInteger("VERSION", "VERSION", c.file);
            ini.writeInteger("CITY_DEFINES", "NUM", 1);
            ini.writeInteger("CITY_1", "CITY_ID", 7);
            ini.writeString("CITY_1", "NAME", "本地");
            ASSERT_TRUE(ini.save(iniPath()));
        }
        auto store = makeStore();
        ASSERT_TRUE(store->LoadConfig());
        // The version in memory is the one that was loaded; the extra 1 goes into the file at
        // close and never shows here.
        EXPECT_EQ(store->Version(), c.fromDb ? c.db : c.file);
        ASSERT_GE(store->CityCount(), 1);
        AF_City first;
        store->GetCity(0, first);
        EXPECT_EQ(first.Name, c.fromDb ? QString("北京") : QString("本地"));
        EXPECT_EQ(store->IniWritten(), c.fromDb);
        // Read while the store is still alive: for database 6 and file 5 the cache holds 6 now and
        // 7 after the reset below.
        EXPECT_EQ(readIni(iniPath()).readInteger("VERSION", "VERSION"), c.fromDb ? c.db : c.file);
        EXPECT_FALSE(store->Modified);
        EXPECT_FALSE(store->Changed);
        // Destroying the store triggers the last write, so this must come before the final read of
        // the file.
        store.reset();
        EXPECT_EQ(readIni(iniPath()).readInteger("VERSION", "VERSION"), c.fileAfterClose);
    }
}

TEST_F(ConfigFileTest, BothVersionsZeroFails)
{
    // The database answers version 0 and there is no cache, which counts as 0 too. Neither source
    // is then taken as valid, and no cache may be created from nothing.
    setVersion(0);
    auto store = makeStore();
    EXPECT_FALSE(store->LoadConfig());
    EXPECT_EQ(store->LastError, QString("无法从数据库或者本地INI文件中读取配置数据！"));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

// A host that fails every query: the local file still loads; without one the load fails.
TEST_F(ConfigFileTest, FailingHostFallsBackToFile)
{
    m_failAll = true;
    auto store = makeStore();
    EXPECT_FALSE(store->LoadConfig());
    EXPECT_THAT(m_log, testing::Contains(QString("读取数据库配置失败。")));

    // A cache with a version and no centres is enough here: with the database failing, the load
    // still succeeds from the file.
    writeFileVersion(iniPath(), 3);
    store = makeStore();
    EXPECT_TRUE(store->LoadConfig());
    EXPECT_EQ(store->Version(), 3);
    // LastError keeps the database failure although the load as a whole succeeded, so it can't be
    // used to tell success from failure.
    EXPECT_EQ(store->LastError, QString("读取数据库配置失败。"));
    // Called directly, the database load has no file to fall back on and stops at its first
    // failing stage, the options.
    EXPECT_FALSE(store->LoadFromDB());
    EXPECT_EQ(store->LastError, QString("从数据库读取选项信息失败。"));
}

TEST_F(ConfigFileTest, DatabaseLoadFailuresByStage)
{
    seedDatabase(2);
    const QString seats = "select IP, Description, PosX, PosY, OfficeID from Evaluat_AgentFigureSeats";
    const QString offices =
        "select ID, Name, Description, MapFile, PosX, PosY, CityID from Evaluat_AgentFigureOffices";
    // A statement without a packet fails, so removing one entry breaks the load at exactly that
    // stage while the earlier stages succeed.
    m_tables.remove(seats);
    auto store = makeStore();
    EXPECT_FALSE(store->LoadFromDB());
    EXPECT_EQ(store->LastError, QString("从数据库读取座席位置信息失败"));
    // The cache is still written with what was loaded.
    EXPECT_EQ(readIni(iniPath()).readInteger("CITY_1_OFFICE", "NUM"), 2);
    // Losing the seats doesn't undo the offices: all 3 stay in the store, 2 of them under city 1
    // as the cache shows.
    EXPECT_EQ(store->OfficeCount(), 3);

    m_tables.remove(offices);
    EXPECT_FALSE(store->LoadFromDB());
    EXPECT_EQ(store->LastError, QString("从数据库读取场所信息失败"));
    // The second load fails at the offices, and the 3 from the load before must not linger in the
    // store.
    EXPECT_EQ(store->OfficeCount(), 0);
}

TEST_F(ConfigFileTest, SeatsFromDatabaseAndInvalidIp)
{
    seedDatabase(2);
    auto store = makeStore();
    ASSERT_TRUE(store->LoadConfig());
    ASSERT_EQ(store->SeatCount(), 4);
    AF_Seat seat;
    store->GetSeat(0, seat);
    // The first part of the address sits in the lowest byte: 0x0A, 0x01, 0x02, 0x03 from low to
    // high is 10.1.2.3.
    EXPECT_EQ(seat.IP, 0x0302010Au);
    EXPECT_EQ(seat.Description, QString("座席1"));
    AF_Office office;
    store->GetOffice(0, office);
    EXPECT_EQ(office.MapFile, platform::programDir() + "Map\\B1.bmp");
    store->GetSeat(1, seat);
    // An address that can't be read doesn't cost the seat. The record stays with a marker value,
    // which the cache writes as 255.255.255.255.
    EXPECT_EQ(seat.IP, kInvalidIP);
    // Seats of an office that is not in the store are not written.
    const platform::IniFile ini = readIni(iniPath());
    EXPECT_EQ(ini.readString("OFFICE_10_SEAT_2", "SEAT_IP"), QString("255.255.255.255"));
    EXPECT_FALSE(ini.hasSection("OFFICE_99_SEAT"));
    // The store holds 4 seats, but each office section counts its own, so office 10 has 2.
    EXPECT_EQ(ini.readInteger("OFFICE_10_SEAT", "NUM"), 2);
}

TEST_F(ConfigFileTest, IndexErrorsCarryTheirText)
{
    TConfigFile store;
    // Returns the text of the exception, read as UTF-8. A call that doesn't throw yields "no
    // error" and fails the comparison, and an exception of another type isn't caught here and
    // fails the test.
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const std::out_of_range& e) {
            return QString::fromUtf8(e.what());
        }
        return QString("no error");
    };
    AF_City city;
    AF_Office office;
    AF_Seat seat;
    EXPECT_EQ(message([&] { store.GetCity(-1, city); }), QString("无效的座席索引(-1)。"));
    EXPECT_EQ(message([&] { store.GetOffice(0, office); }), QString("无效的座席索引(0)。"));
    EXPECT_EQ(message([&] { store.GetSeat(3, seat); }), QString("无效的座席索引(3)。"));
    // There are 11 statuses, numbered 0 to 10, so 11 is the first index past the end.
    EXPECT_EQ(message([&] { store.StatusColor(11); }), QString("无效的座席索引(11)。"));
    EXPECT_EQ(message([&] { store.StatusBitmap(-2); }), QString("无效的座席索引(-2)。"));
    EXPECT_EQ(store.StatusColor(3), 0x00000080u); // maroon, red in the lowest byte
}

TEST_F(ConfigFileTest, UpdateOfficeNeedsEditModeAndExistingRecords)
{
    TConfigFile store;
    store.AddCity({1, "北京", "", ""});
    store.AddOffice({1, 10, "一楼", "", "", 0, 0});
    QList<bool> events;
    // Collects the flag of each notification, so the test can check both that refused updates stay
    // silent and that one accepted update notifies once.
    store.OnChange = [&](TConfigFile*, bool modified) { events.append(modified); };

    AF_Office changed{1, 10, "新名字", "", "", 40, 50};
    // UpdateOffice returns the office's ID on success and 0 on refusal, so the 10 expected below
    // is the ID and not a count.
    EXPECT_EQ(store.UpdateOffice(changed), 0);
    EXPECT_EQ(store.LastError, QString("浏览状态下禁止修改配置数据！"));
    EXPECT_TRUE(events.isEmpty());

    // From here the mode no longer stands in the way, so the next two calls are refused because
    // the city or the office isn't in the store.
    store.SetEditMode(true);
    EXPECT_EQ(store.UpdateOffice(AF_Office{2, 10, "", "", "", 0, 0}), 0); // no city 2
    EXPECT_EQ(store.UpdateOffice(AF_Office{1, 11, "", "", "", 0, 0}), 0); // no office 11
    EXPECT_EQ(store.UpdateOffice(changed), 10);
    AF_Office stored;
    // FindOffice returns a position, so 0 means the first office was found and not that the search
    // failed.
    ASSERT_EQ(store.FindOffice(10, stored), 0);
    EXPECT_EQ(stored.Name, QString("新名字"));
    EXPECT_EQ(stored.PosX, 40);
    EXPECT_TRUE(store.Modified);
    EXPECT_TRUE(store.Changed);
    EXPECT_EQ(events, QList<bool>{true});
    // Leaving edit mode clears both flags without a save.
    store.SetEditMode(false);
    EXPECT_FALSE(store.Modified);
    EXPECT_FALSE(store.Changed);
}

TEST_F(ConfigFileTest, OptionsTextCases)
{
    TConfigFile store;
    // The text is the two sizes followed by 11 colours. Each entry ends in a comma, the last one
    // included, which matters because ParseOptions ignores an entry without one.
    EXPECT_EQ(store.FormatOptions(),
              QString("16,48,$00808080, $00008000, $00800080, $00000080, $00FF00FF, $00FF0000, $0000FFFF, "
                      "$000000FF, $00000000, $00008080, $00800000, "));

    // A text with the sizes alone is valid, and the colours it doesn't mention keep their
    // defaults.
    store.ParseOptions("20,40,");
    EXPECT_EQ(store.AgentFigureSize, 20);
    EXPECT_EQ(store.OfficeIconSize, 40);
    for (int i = 0; i < kAgentStatusCount; ++i)
        EXPECT_EQ(store.StatusColor(i), kDefaultStatusColors[std::size_t(i)]);

    // Blanks around entries are dropped. Colours may be hexadecimal with "$" or decimal, and one
    // that is neither becomes the invalid marker without stopping the parse.
    store.ParseOptions(" 18 , 30 , $000000FF, xyz, 255, $00ABCDEF");
    EXPECT_EQ(store.AgentFigureSize, 18);
    EXPECT_EQ(store.StatusColor(0), 0x000000FFu);
    EXPECT_EQ(store.StatusColor(1), kInvalidStatusColor);
    EXPECT_EQ(store.StatusColor(2), 255u);
    EXPECT_EQ(store.StatusColor(3), 0x00000080u); // no comma after it: keeps its value

    // A size, unlike a colour, must be a number. The exception comes before the figure size is
    // touched, so it still holds 18 from the call above.
    EXPECT_THROW(store.ParseOptions("abc,48,"), std::invalid_argument);
    EXPECT_EQ(store.AgentFigureSize, 18);
    store.ParseOptions(""); // nothing to read
    EXPECT_EQ(store.AgentFigureSize, 18);
}

// Picture mode, and an empty display type read as picture mode but saved as "0".
TEST_F(ConfigFileTest, PictureEntriesAndEmptyDisplayType)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(m_dir.file("Image/Busy.bmp"), "BMP"));

    TConfigFile store;
    store.DisType = "";
    // The first entry uses the macro and is expanded to the program folder. The second names a
    // file that doesn't exist: its path is kept as given and its bitmap stays null.
    store.ParseOptions("16,48,<ORVSC>\\Image\\Busy.bmp, Image\\Missing.bmp,");
    EXPECT_EQ(store.StatusPicture(0), platform::programDir() + "Image\\Busy.bmp");
    EXPECT_EQ(store.StatusBitmap(0).size(), QSize(4, 4));
    EXPECT_EQ(store.StatusPicture(1), QString("Image\\Missing.bmp"));
    EXPECT_TRUE(store.StatusBitmap(1).isNull());
    // Statuses the text leaves out get a default picture whose number is the index plus one, so
    // index 2 gives AgentStatus3.bmp.
    EXPECT_EQ(store.StatusPicture(2), platform::programDir() + "Image\\AgentStatus3.bmp");

    ASSERT_TRUE(store.SaveToIni());
    const platform::IniFile ini = readIni(iniPath());
    EXPECT_EQ(ini.readString("DisType", "VALUES"), QString("0"));
    // Status pictures are saved with their full path; the macro from the input text isn't put
    // back, unlike the map files in MapFilesUseTheProgramDirMacro.
    EXPECT_TRUE(ini.readString("OPTIONS", "VALUES")
                    .startsWith("16,48," + platform::programDir() + "Image\\Busy.bmp,Image\\Missing.bmp,"));
}

TEST_F(ConfigFileTest, SwitchingDisplayTypeWritesOnlyCurrentEntries)
{
    TConfigFile store;
    ASSERT_TRUE(store.SaveToIni());
    QString options = readIni(iniPath()).readString("OPTIONS", "VALUES");
    // Each colour entry starts with "$", so counting the signs counts the entries: one for each of
    // the 11 statuses and none from the picture list.
    EXPECT_EQ(options.count('$'), 11);
    EXPECT_FALSE(options.contains("AgentStatus"));

    store.DisType = "1";
    ASSERT_TRUE(store.SaveToIni());
    const platform::IniFile ini = readIni(iniPath());
    options = ini.readString("OPTIONS", "VALUES");
    EXPECT_EQ(options.count('$'), 0);
    EXPECT_EQ(options.count("AgentStatus"), 11);
    EXPECT_EQ(ini.readString("DisType", "VALUES"), QString("1"));
}

TEST_F(ConfigFileTest, OfficesNumberedPerCity)
{
    TConfigFile store;
    store.AddCity({1, "A", "", ""});
    store.AddCity({3, "B", "", ""});
    store.AddOffice({1, 10, "o1", "", "", 0, 0});
    store.AddOffice({3, 31, "o2", "", "", 0, 0});
    store.AddOffice({1, 11, "o3", "", "", 0, 0});
    // City 9 isn't in the store, so this office has no section to go under and is left out of the
    // cache.
    store.AddOffice({9, 90, "orphan", "", "", 0, 0});
    store.AddOffice({3, 32, "o5", "", "", 0, 0});
    ASSERT_TRUE(store.SaveToIni());
    const platform::IniFile ini = readIni(iniPath());
    EXPECT_EQ(ini.readInteger("CITY_3_OFFICE", "NUM"), 2);
    // Offices count from 1 within their city, in store order. Office 31 is second in the store but
    // first in city 3, and 32 follows it as number 2 although it was added last.
    EXPECT_EQ(ini.readInteger("CITY_3_OFFICE_1", "OFFICE_ID"), 31);
    EXPECT_EQ(ini.readInteger("CITY_3_OFFICE_2", "OFFICE_ID"), 32);
    EXPECT_FALSE(ini.hasSection("CITY_3_OFFICE_3"));
    EXPECT_FALSE(ini.hasSection("CITY_9_OFFICE"));
    EXPECT_EQ(ini.readInteger("CITY_DEFINES", "NUM"), 2);
    EXPECT_EQ(ini.sections().first(), QString("VERSION"));
    EXPECT_EQ(ini.sections().last(), QString("DisType"));
}

TEST_F(ConfigFileTest, MapFilesUseTheProgramDirMacro)
{
    // The program folder is passed with its closing backslash, and one backslash remains after the
    // macro, so the conversion can be reversed without losing or doubling a separator.
    EXPECT_EQ(PathToMacro("D:\\App\\Map\\B1.bmp", QString::fromUtf16(kOrvscMacro), "D:\\App\\"),
              QString("<ORVSC>\\Map\\B1.bmp"));
    EXPECT_EQ(MacroToPath("<ORVSC>\\Map\\B1.bmp", QString::fromUtf16(kOrvscMacro), "D:\\App\\"),
              QString("D:\\App\\Map\\B1.bmp"));
    EXPECT_EQ(PathToMacro("d:\\app\\Map\\B1.bmp", QString::fromUtf16(kOrvscMacro), "D:\\App\\"),
              QString("d:\\app\\Map\\B1.bmp")); // case-sensitive

    TConfigFile store;
    const QString map = platform::programDir() + "Map\\B1.bmp";
    store.AddCity({1, "A", "", map});
    store.AddOffice({1, 10, "o", "", map, 0, 0});
    // Without a database a version of 0 would make the later load fail, so the cache needs some
    // other version.
    store.SetVersion(1);
    ASSERT_TRUE(store.SaveToIni());
    EXPECT_EQ(readIni(iniPath()).readString("CITY_1_OFFICE_1", "MAPFILE"), QString("<ORVSC>\\Map\\B1.bmp"));
    TConfigFile again;
    ASSERT_TRUE(again.LoadConfig());
    AF_Office office;
    again.GetOffice(0, office);
    EXPECT_EQ(office.MapFile, map);
}

// A cache as a Windows installation writes it: code page 936, CRLF, keys and sections in mixed case.
TEST_F(ConfigFileTest, WindowsWrittenCacheLoads)
{
    // Two kinds of number meet here: "city_1" is the first city listed, while "CITY_2_office" uses
    // that city's ID, which is 2. Seat sections use the office ID, 21, in the same way.
    const QString text = "[Version]\r\nversion=4\r\n[options]\r\nValues=20,40,$000000FF, \r\n"
                         "[distype]\r\nvalues=0\r\n[City_Defines]\r\nNum=1\r\n"
                         "[city_1]\r\nCity_ID=2\r\nName=广州\r\nDesc=南区\r\nMapFile=<ORVSC>\\Map\\GZ.bmp\r\n"
                         "[CITY_2_office]\r\nnum=1\r\n[City_2_Office_1]\r\noffice_id=21\r\nname=一楼\r\n"
                         "desc=\r\nMAPFILE=x.bmp\r\ncity_id=2\r\npos_x=15\r\nPos_Y=-3\r\n"
                         "[office_21_seat]\r\nNUM=1\r\n[Office_21_Seat_1]\r\nOffice_ID=21\r\n"
                         "Seat_IP=192.168.1.1\r\nDesc=窗口\r\nPos_X=7\r\nPos_Y=8\r\n";
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written as encoded bytes without IniFile, so the reader faces the mixed case and line ends
    // exactly as given.
    f.write(platform::Ansi::encode(text));
    f.close();

    TConfigFile store;
    ASSERT_TRUE(store.LoadConfig());
    EXPECT_EQ(store.Version(), 4);
    EXPECT_EQ(store.AgentFigureSize, 20);
    EXPECT_EQ(store.StatusColor(0), 0x000000FFu);
    AF_City city;
    store.GetCity(0, city);
    EXPECT_EQ(city.ID, 2);
    EXPECT_EQ(city.Name, QString("广州"));
    EXPECT_EQ(city.Description, QString("南区"));
    EXPECT_EQ(city.MapFile, platform::programDir() + "Map\\GZ.bmp");
    AF_Office office;
    store.GetOffice(0, office);
    EXPECT_EQ(office.ID, 21);
    EXPECT_EQ(office.PosY, -3);
    AF_Seat seat;
    ASSERT_EQ(store.SeatCount(), 1);
    store.GetSeat(0, seat);
    EXPECT_EQ(seat.IP, 0x0101A8C0u);
    EXPECT_EQ(seat.Description, QString("窗口"));
    EXPECT_EQ(seat.PosX, 7);
}

// An ID listed twice (two offices of one ID, two cities of one ID) names one section of
// seats or offices: loading and saving again keeps their number instead of doubling it.
TEST_F(ConfigFileTest, RepeatedIdsDoNotMultiplyOverSaves)
{
    // Sections are found by ID, so both offices numbered 7 point at OFFICE_7_SEAT and both cities
    // numbered 1 at CITY_1_OFFICE. Reading such a section once for each mention would give 2 seats
    // or 2 offices where the file holds 1.
    const struct
    {
        const char* what;
        const char* text;
        int offices;
    } cases[] = {
        {"two offices of one ID",
         "[VERSION]\r\nVERSION=4\r\n[CITY_DEFINES]\r\nNUM=1\r\n[CITY_1]\r\nCITY_ID=1\r\n"
         "[CITY_1_OFFICE]\r\nNUM=2\r\n[CITY_1_OFFICE_1]\r\nOFFICE_ID=7\r\nCITY_ID=1\r\n"
         "[CITY_1_OFFICE_2]\r\nOFFICE_ID=7\r\nCITY_ID=1\r\n[OFFICE_7_SEAT]\r\nNUM=1\r\n"
         "[OFFICE_7_SEAT_1]\r\nOFFICE_ID=7\r\nSEAT_IP=10.0.0.1\r\n",
         2},
        {"two cities of one ID",
         "[VERSION]\r\nVERSION=4\r\n[CITY_DEFINES]\r\nNUM=2\r\n[CITY_1]\r\nCITY_ID=1\r\n"
         "[CITY_2]\r\nCITY_ID=1\r\n[CITY_1_OFFICE]\r\nNUM=1\r\n[CITY_1_OFFICE_1]\r\nOFFICE_ID=7\r\n"
         "CITY_ID=1\r\n[OFFICE_7_SEAT]\r\nNUM=1\r\n[OFFICE_7_SEAT_1]\r\nOFFICE_ID=7\r\n"
         "SEAT_IP=10.0.0.1\r\n",
         1},
    };
    for (const auto& c : cases) {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        // Each round reads what the round before saved. A section read twice would give 2 entries
        // at first, then 4, then 8, so the repetition exposes growth as well as the first wrong
        // count.
        for (int round = 0; round < 3; ++round) {
            TConfigFile store;
            ASSERT_TRUE(store.LoadConfig()) << c.what;
            EXPECT_EQ(store.OfficeCount(), c.offices) << c.what << ", round " << round;
            EXPECT_EQ(store.SeatCount(), 1) << c.what << ", round " << round;
            ASSERT_TRUE(store.SaveToIni()) << c.what;
        }
    }
}

// What we save reads back identically, and saving what was read gives the same bytes.
TEST_F(ConfigFileTest, SavedCacheRoundTrips)
{
    seedDatabase(8, "20,30,$000000FF, $0000FF00, ");
    auto store = makeStore();
    ASSERT_TRUE(store->LoadConfig());
    // LoadConfig has already written this cache, because the database version 8 was newer than the
    // missing file.
    const QByteArray first = readAll(iniPath());
    EXPECT_TRUE(first.contains("\r\n"));
    EXPECT_TRUE(first.contains(platform::Ansi::encode(u"北京")));

    TConfigFile again;
    ASSERT_TRUE(again.LoadConfig());
    ASSERT_EQ(again.CityCount(), store->CityCount());
    ASSERT_EQ(again.OfficeCount(), store->OfficeCount());
    ASSERT_EQ(again.SeatCount(), 3); // the seat of office 99 was not written
    for (int i = 0; i < again.OfficeCount(); ++i) {
        AF_Office a;
        AF_Office b;
        again.GetOffice(i, a);
        // Matched by ID because the reload groups offices by city, so the same index may mean
        // different offices in the two stores.
        store->FindOffice(a.ID, b);
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.MapFile, b.MapFile);
        EXPECT_EQ(a.PosX, b.PosX);
        EXPECT_EQ(a.CityID, b.CityID);
    }
    EXPECT_EQ(again.FormatOptions(), store->FormatOptions());
    // A reload groups offices by city; from then on a save and a load change nothing.
    ASSERT_TRUE(again.SaveToIni());
    // The stores all stay alive until the final comparison. If one were destroyed earlier, the
    // version it writes at close could change the file between the two reads.
    const QByteArray second = readAll(iniPath());
    TConfigFile third;
    ASSERT_TRUE(third.LoadConfig());
    ASSERT_TRUE(third.SaveToIni());
    EXPECT_EQ(readAll(iniPath()).toStdString(), second.toStdString());
}

// A cache that cannot be written is reported, not claimed.
TEST_F(ConfigFileTest, FailedSaveIsReported)
{
    // A folder that isn't empty stands where the cache should go, so the save can neither open it
    // as a file nor put a new file in its place.
    ASSERT_TRUE(QDir().mkpath(iniPath() + "/blocker"));
    TConfigFile store;
    // Set beforehand to show that a failed save doesn't clear it, so the changes still count as
    // unsaved.
    store.SetModified(true);
    EXPECT_FALSE(store.SaveToIni());
    EXPECT_FALSE(store.IniWritten());
    EXPECT_TRUE(store.Modified);
    EXPECT_TRUE(QFileInfo(iniPath()).isDir());
}

// A cache that cannot be read, or holds what no map can be read from, says why in the log and
// gives way to the database: the map loads, the cache is rebuilt, a bad file is kept beside it.
// Without a database the load fails, the reason still logged.
TEST_F(ConfigFileTest, BadCacheIsReportedAndRebuiltFromTheDatabase)
{
    // Starts from a valid cache and spoils one entry; note that the key comes before the section.
    // Version 9 is newer than the database's 4, so the file is chosen first and the database takes
    // over just because the file turns out bad.
    const auto cacheWith = [this](const char* key, const char* section, const char* value) {
        platform::IniFile ini = oneOfficeCache(0);
        ini.writeInteger("VERSION", "VERSION", 9);
        ini.writeString(section, key, value);
        return ini.save(iniPath());
    };
    struct Case
    {
        const char* what;
        // Puts the bad cache in place and tells whether that worked. It runs once with and once
        // without a database, each time after the clean-up in the loop.
        std::function<bool()> make;
        QString logged;
        bool keptAside; // a regular file is moved to AgentFigure.ini.bad
        // Whether a new cache ends up at the path. The pipe gives way to a regular file, while the
        // folder stays and blocks the write.
        bool rewritten;
        bool loadsAlone = false; // without a database the load still succeeds, with an empty map
    };
    const Case cases[] = {
        {"a folder", [this] { return QDir().mkpath(iniPath()); }, "读取INI配置文件失败", false, false},
        {"a pipe", [this] { return mkfifo(QFile::encodeName(iniPath()).constData(), 0600) == 0; },
         "读取INI配置文件失败", false, true},
        {"a count past the file", [&] { return cacheWith("NUM", "CITY_DEFINES", "9"); },
         "读取INI配置文件失败：[CITY_DEFINES] NUM=9，文件中只有", true, true},
        {"a size that is no number", [&] { return cacheWith("VALUES", "OPTIONS", "abc,48,"); },
         "读取INI配置文件失败：'abc' 不是有效的整数值", true, true},
        {"no centre", [&] { return cacheWith("NUM", "CITY_DEFINES", "0"); },
         "读取INI配置文件失败：文件中没有中心", true, true, true},
    };
    // The prefix is captured by value because the matcher is used after this lambda has returned,
    // when a reference to its argument could be dangling.
    const auto startsWith = [](const QString& prefix) {
        return testing::Truly([prefix](const QString& line) { return line.startsWith(prefix); });
    };
    for (const Case& c : cases) {
        for (const bool database : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (database ? " with" : " without") << " a database");
            // The previous case may have left a folder, a pipe or a regular file. The first call
            // clears a folder and the second removes the other two.
            QDir(iniPath()).removeRecursively();
            QFile::remove(iniPath());
            QFile::remove(iniPath() + ".bad");
            // With no packets the queries fail, which stands for having no database; seedDatabase
            // fills them again when the run wants one.
            m_tables.clear();
            m_log.clear();
            if (database)
                seedDatabase(4);
            ASSERT_TRUE(c.make());
            auto store = makeStore();
            EXPECT_EQ(store->LoadConfig(), database || c.loadsAlone);
            EXPECT_THAT(m_log, testing::Contains(startsWith(c.logged)));
            // The bad file is moved aside only once the database can replace it. Without a
            // database it stays where it is.
            EXPECT_EQ(QFileInfo(iniPath() + ".bad").isFile(), database && c.keptAside);
            if (!database) {
                EXPECT_EQ(store->CityCount(), 0);
                continue;
            }
            EXPECT_THAT(m_log, testing::Contains(QString("从数据库读取配置")));
            EXPECT_EQ(store->CityCount(), 2);
            EXPECT_EQ(store->Version(), 4);
            EXPECT_EQ(store->IniWritten(), c.rewritten);
            if (c.rewritten) {
                EXPECT_EQ(readIni(iniPath()).readInteger("VERSION", "VERSION"), 4);
            }
            if (c.keptAside) {
                // Version 9 identifies the moved file as the spoiled one, while the rebuilt cache
                // above carries the database's 4.
                EXPECT_EQ(readIni(iniPath() + ".bad").readInteger("VERSION", "VERSION"), 9);
            }
        }
    }
}

// The version written at close goes into the cache that is there; a cache gone (or unreadable)
// meanwhile is not replaced by a file that holds only the version.
TEST_F(ConfigFileTest, VersionAtCloseNeverReplacesACacheItCannotRead)
{
    seedDatabase(6);
    {
        auto store = makeStore();
        ASSERT_TRUE(store->LoadConfig());
        ASSERT_TRUE(store->IniWritten());
        // The cache disappears while the store still counts it as written. The closing brace then
        // destroys the store, and its attempt to write the version is what the checks below are
        // about.
        ASSERT_TRUE(QFile::remove(iniPath()));
    }
    EXPECT_FALSE(QFile::exists(iniPath()));
    EXPECT_THAT(m_log, testing::Contains(QString("写入INI配置文件失败")));
}

// Counts claim sections the file must hold; one larger than the sections there is refused at
// once (it used to allocate and loop for each claimed entry).
TEST_F(ConfigFileTest, CountsLargerThanTheFileAreRefused)
{
    struct Case
    {
        const char* section;
        int num;
    };
    // The huge counts would show up as long loops or large allocations. The last case claims 9
    // centres where the file has one, so a modest excess must be refused too.
    const Case cases[] = {{"CITY_DEFINES", 2147483647},
                          {"CITY_1_OFFICE", 2147483647},
                          {"OFFICE_10_SEAT", 100000},
                          {"CITY_DEFINES", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        m_log.clear();
        platform::IniFile ini = oneOfficeCache(0);
        ini.writeInteger(c.section, "NUM", c.num);
        ASSERT_TRUE(ini.save(iniPath()));
        // No database is seeded in this test, so the refused cache can't be replaced and the
        // reason remains in LastError.
        auto store = makeStore();
        EXPECT_FALSE(store->LoadConfig());
        EXPECT_TRUE(store->LastError.startsWith(
            QString("读取INI配置文件失败：[%1] NUM=%2").arg(c.section).arg(c.num)))
            << store->LastError.toStdString();
        EXPECT_THAT(m_log, testing::Contains(store->LastError));
        // Nothing half-read may stay: in the office and seat cases the centre's own section is in
        // order, yet it isn't kept.
        EXPECT_EQ(store->CityCount() + store->OfficeCount() + store->SeatCount(), 0);
    }
}

// Options whose sizes are no numbers: without a database to rebuild from the load fails with the
// reason, logged, and nothing escapes; a database load keeps the store as it was.
TEST_F(ConfigFileTest, OptionsThatAreNoNumbersFailTheLoad)
{
    struct Case
    {
        const char* options;
        const char* bad;
    };
    // The first and second size are each tested as the bad one; for "16,4x8," the message must
    // name 4x8, though the size before it is fine.
    const Case cases[] = {{"abc,48,", "abc"}, {"16,4x8,", "4x8"}, {",48,", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        platform::IniFile ini;
        ini.writeInteger("VERSION", "VERSION", 9);
        ini.writeString("OPTIONS", "VALUES", c.options);
        ASSERT_TRUE(ini.save(iniPath()));
        m_tables.clear(); // no database to rebuild from
        auto store = makeStore();
        // Starts as true, so if the load throws and assigns nothing, the check for false fails as
        // well.
        bool loaded = true;
        EXPECT_NO_THROW(loaded = store->LoadConfig());
        EXPECT_FALSE(loaded);
        const QString reason = QString::fromUtf8("'%1' 不是有效的整数值").arg(c.bad);
        EXPECT_EQ(store->LastError, QString("读取INI配置文件失败：") + reason);
        EXPECT_THAT(m_log, testing::Contains(store->LastError));

        QFile::remove(iniPath());
        seedDatabase(2);
        // A good load first, so there is a map to lose. The next load brings a newer version with
        // bad options and must fail before it changes anything.
        ASSERT_TRUE(store->LoadFromDB());
        const int cities = store->CityCount();
        seedDatabase(3, c.options);
        EXPECT_NO_THROW(loaded = store->LoadFromDB());
        EXPECT_FALSE(loaded);
        EXPECT_EQ(store->LastError, QString("从数据库读取选项信息失败。") + reason);
        EXPECT_EQ(store->CityCount(), cities) << "the map stays as it was";
        // 16 is the default figure size, still in place because the bad options were never
        // applied.
        EXPECT_EQ(store->AgentFigureSize, 16);
    }
}

// A size past what a map can show costs only itself: it gets its default and a log line, and the
// map loads all the same. Positions past it are kept as stored and reported once.
TEST_F(ConfigFileTest, SizesAndPositionsPastWhatAMapShows)
{
    struct Case
    {
        const char* options;
        int figure;
        int icon;
        const char* logged; // empty: nothing
    };
    // The range includes both ends, as 1 and 256 pass without a log line and 0 and 257 don't. Each
    // size is judged separately: in "20,30000," the 20 is kept and the other falls back to 48.
    const Case cases[] = {
        {"1,256,", 1, 256, ""},
        {"0,40,", 16, 40, "座席图标大小(0)超出范围(1..256)，使用默认值16"},
        {"-16,40,", 16, 40, "座席图标大小(-16)超出范围(1..256)，使用默认值16"},
        {"20,30000,", 20, 48, "场所图标大小(30000)超出范围(1..256)，使用默认值48"},
        {"2147483647,40,", 16, 40, "座席图标大小(2147483647)超出范围(1..256)，使用默认值16"},
        {"257,257,", 16, 48, "场所图标大小(257)超出范围(1..256)，使用默认值48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        m_log.clear();
        TConfigFile store;
        // The log is reached through the context, so this store needs one even though it uses no
        // database.
        store.Context = &m_context;
        EXPECT_NO_THROW(store.ParseOptions(c.options));
        EXPECT_EQ(store.AgentFigureSize, c.figure);
        EXPECT_EQ(store.OfficeIconSize, c.icon);
        if (*c.logged) {
            EXPECT_THAT(m_log, testing::Contains(QString(c.logged)));
        } else {
            EXPECT_TRUE(m_log.isEmpty());
        }
    }
    {
        platform::IniFile ini = oneOfficeCache(0);
        // Compare the text "abc", which fails the whole load: 300 is a number, just too large, so
        // the figure size falls back to 16 while 40 is kept.
        ini.writeString("OPTIONS", "VALUES", "300,40,");
        ASSERT_TRUE(ini.save(iniPath()));
        auto store = makeStore();
        ASSERT_TRUE(store->LoadConfig());
        EXPECT_EQ(store->OfficeCount(), 1) << "one bad size does not cost the map";
        EXPECT_EQ(store->AgentFigureSize, 16);
        EXPECT_EQ(store->OfficeIconSize, 40);
    }

    platform::IniFile ini = oneOfficeCache(3);
    // The first seat is too far right and the second is left of 0. The third sits exactly on the
    // edge at 8192, which still counts as inside, so the single log line names 2 seats and not 3.
    const int positions[3][2] = {{2147483647, 5}, {-1, 5}, {100, 8192}};
    for (int k = 0; k < 3; ++k) {
        const QString s = QString("OFFICE_10_SEAT_%1").arg(k + 1);
        ini.writeInteger(s, "OFFICE_ID", 10);
        ini.writeInteger(s, "POS_X", positions[k][0]);
        ini.writeInteger(s, "POS_Y", positions[k][1]);
    }
    ASSERT_TRUE(ini.save(iniPath()));
    auto store = makeStore();
    ASSERT_TRUE(store->LoadConfig());
    ASSERT_EQ(store->SeatCount(), 3);
    EXPECT_EQ(store->Seats()[0].PosX, 2147483647) << "the record keeps what was stored";
    EXPECT_THAT(m_log,
                testing::Contains(QString("2个座席、0个场所的位置超出地图范围(0..8192)，显示在地图边缘")));
}

// A pipe is never opened as a status picture or a cache file: either would wait for ever.
TEST_F(ConfigFileTest, PipesAreNoPicturesAndNoCaches)
{
    const QString pipe = m_dir.file("Image/pipe.bmp");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    TConfigFile store;
    store.SetStatusPicture(3, pipe);
    // The path is kept even though no picture is loaded from it, so the setting isn't lost; the
    // bitmap is simply null.
    EXPECT_EQ(store.StatusPicture(3), pipe);
    EXPECT_TRUE(store.StatusBitmap(3).isNull());

    ASSERT_EQ(mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
    auto loading = makeStore();
    // No database is seeded here, so refusing the pipe makes the whole load fail. With one, the
    // pipe case of BadCacheIsReportedAndRebuiltFromTheDatabase shows the cache being rebuilt.
    EXPECT_FALSE(loading->LoadConfig());
    EXPECT_THAT(m_log, testing::Contains(QString("读取INI配置文件失败")));
}

} // namespace
