#include "monvista/config/UnitConfigFile.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/config/UnitConfigDB.h"
#include "monvista/host/MonvistaContext.h"
#include "monvista/status/Misc.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramDir.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <stdexcept>
#include <unordered_map>

namespace {

// Not owned. SetConfigFile() stores the pointer, and the destructor of the registered store resets
// it, so ConfigFile() returns null afterwards.
TConfigFile* g_store = nullptr;

const QString kVersion = QStringLiteral("VERSION");
const QString kReadIniFailed = QStringLiteral("读取INI配置文件失败");
const QString kValues = QStringLiteral("VALUES");
const QString kNum = QStringLiteral("NUM");

[[noreturn]] void throwIndexError(int index)
{
    throw std::out_of_range(QStringLiteral("无效的座席索引(%1)。").arg(index).toStdString());
}

void hostLog(const host::MonvistaContext* context, const QString& text)
{
    if (TOrvClient* client = host::orvClientOf(context))
        client->WriteLog(text);
}

QString iniPath()
{
    return platform::resolvePath(QString::fromUtf16(kAgentFigureIni));
}

// "CITY_%d", "CITY_%d_OFFICE", "CITY_%d_OFFICE_%d", "OFFICE_%d_SEAT", "OFFICE_%d_SEAT_%d".
QString citySection(int i)
{
    // i is the 1-based place in the list, whereas the office and seat sections below are named by
    // ID. A first city with ID 7 is described in CITY_1, and its offices are counted in
    // CITY_7_OFFICE.
    return u"CITY_" + QString::number(i);
}
QString cityOfficeSection(int city)
{
    return u"CITY_" + QString::number(city) + u"_OFFICE";
}
QString cityOfficeSection(int city, int j)
{
    // city is an ID and j a 1-based place: the third office of city 7 is CITY_7_OFFICE_3.
    return u"CITY_" + QString::number(city) + u"_OFFICE_" + QString::number(j);
}
QString officeSeatSection(int office)
{
    return u"OFFICE_" + QString::number(office) + u"_SEAT";
}
QString officeSeatSection(int office, int k)
{
    // office is an ID and k a 1-based place, as for the offices of a city.
    return u"OFFICE_" + QString::number(office) + u"_SEAT_" + QString::number(k);
}

// Decimal, or hexadecimal after "$" or "0x": existing configuration files hold all three.
bool parseInteger(const QString& text, qint64& value)
{
    bool ok = false;
    // The prefix is cut off before the conversion, so "$FF" and "0xFF" both give 255.
    if (text.startsWith(u'$'))
        value = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toLongLong(&ok, 16);
    else
        value = text.toLongLong(&ok, 10);
    // The range joins signed and unsigned 32-bit values, so "-1" passes as well as a colour with
    // its top bit set, such as "$FF000010". value may have been written even when the result is
    // false.
    return ok && value >= INT32_MIN && value <= UINT32_MAX;
}

// Takes the trimmed text before the next comma of rest as a size; rest continues after it. Text
// that is no number throws; a number no map can show costs only itself: it becomes the default.
int takeSize(const host::MonvistaContext* context, QString& rest, const QString& what, int defaultSize)
{
    const qsizetype comma = rest.indexOf(u',');
    const QString part = (comma < 0 ? rest : rest.left(comma)).trimmed();
    rest = comma < 0 ? QString() : rest.mid(comma + 1).trimmed();
    qint64 value = 0;
    if (!parseInteger(part, value) || value > INT32_MAX)
        throw std::invalid_argument(NotAnIntegerText(part).toStdString());
    if (value < 1 || value > kMaxFigureSize) {
        hostLog(context, QStringLiteral("%1(%2)超出范围(1..%3)，使用默认值%4")
                             .arg(what, part)
                             .arg(kMaxFigureSize)
                             .arg(defaultSize));
        return defaultSize;
    }
    return int(value);
}

} // namespace

// Statuses count from 0 and the files from 1: status 0 has AgentStatus1.bmp. The path is relative;
// the constructor puts the program directory in front.
QString DefaultStatusPictureName(int status)
{
    return QStringLiteral("Image\\AgentStatus%1.bmp").arg(status + 1);
}

TConfigFile* ConfigFile()
{
    return g_store;
}

// The caller keeps ownership; a null store unregisters the current one.
void SetConfigFile(TConfigFile* store)
{
    g_store = store;
}

TConfigFile::TConfigFile()
    : RoleNames(platform::kNameValueSeparator), StaffRoles(platform::kNameValueSeparator)
{
    // Sets names without loading any bitmap; that happens in SetStatusPicture(). The two parts are
    // joined as they are, so the directory has to end with its separator.
    const QString dir = platform::programDir();
    for (int i = 0; i < kAgentStatusCount; ++i)
        m_statusPictures[std::size_t(i)] = dir + DefaultStatusPictureName(i);
    SetModified(false);
}

TConfigFile::~TConfigFile()
{
    // A store that did not write the cache leaves the version in the file alone.
    if (m_iniWritten)
        writeVersionAtClose();
    // Another store may have been registered in the meantime; its pointer must stay.
    if (g_store == this)
        g_store = nullptr;
}

void TConfigFile::fail(const QString& text)
{
    LastError = text;
    hostLog(Context, text);
}

// Drops the map records; sizes, colours, pictures and DisType stay as they are.
void TConfigFile::ClearMap()
{
    m_cities.clear();
    m_offices.clear();
    m_seats.clear();
}

bool TConfigFile::LoadConfig()
{
    ClearMap();
    int dbVersion = 0;
    if (!ConfigDB || !ConfigDB->LoadVersion(dbVersion)) {
        dbVersion = 0;
        fail(QStringLiteral("读取数据库配置失败。"));
    }
    platform::IniFile ini;
    // A missing file reads as version 0 and an empty map. One that is there and cannot be read is
    // logged and reads as version 0 too, so a database map still loads.
    const bool iniReadable = ini.load(iniPath()) || !QFileInfo::exists(iniPath());
    if (!iniReadable)
        fail(kReadIniFailed);
    const int fileVersion = ini.readInteger(kVersion, kVersion, 0);
    if (dbVersion == 0 && fileVersion == 0) {
        LastError = QStringLiteral("无法从数据库或者本地INI文件中读取配置数据！");
        return false;
    }
    bool result = true;
    if (quint32(dbVersion) > quint32(fileVersion)) {
        result = loadFromDatabase(dbVersion, !iniReadable);
    } else {
        hostLog(Context, QStringLiteral("从本地INI文件读取配置"));
        m_version = fileVersion;
        result = readFromIni(ini);
        // A cache that names no centre shows an empty monitor (no command of the window empties a
        // map): said, and rebuilt when the database can.
        if (result && m_cities.empty()) {
            const QString why = kReadIniFailed + QStringLiteral("：文件中没有中心");
            if (dbVersion != 0) {
                fail(why);
                result = false;
            } else {
                hostLog(Context, why);
            }
        }
        // The file's fault is logged already; the database still holds the master copy.
        if (!result && dbVersion != 0)
            result = loadFromDatabase(dbVersion, true);
    }
    SetModified(false);
    Changed = false;
    return result;
}

bool TConfigFile::loadFromDatabase(int version, bool cacheBad)
{
    if (cacheBad)
        keepBadCache();
    hostLog(Context, QStringLiteral("从数据库读取配置"));
    m_version = version;
    return LoadFromDB();
}

// The cache a database load is about to replace may hold the only copy of edits saved locally:
// it is kept beside, under its name with ".bad" added.
void TConfigFile::keepBadCache()
{
    const QString path = iniPath();
    if (!QFileInfo(path).isFile())
        return;
    const QString aside = path + QStringLiteral(".bad");
    QFile::remove(aside);
    if (QFile::rename(path, aside))
        hostLog(Context, QStringLiteral("有误的本地INI配置文件已另存为") + QFileInfo(aside).fileName());
}

// True when everything including the seats was loaded. A failure at the cities or offices returns
// before SaveToIni(), so the cache file keeps its earlier content.
bool TConfigFile::LoadFromDB()
{
    if (!ConfigDB)
        return false;
    QString disType;
    ConfigDB->GetSystemParam(QStringLiteral("ORVSC"), QStringLiteral("125"), disType);
    QString options;
    if (!ConfigDB->LoadOptions(options)) {
        ClearMap();
        DisType = disType;
        LastError = QStringLiteral("从数据库读取选项信息失败。");
        return false;
    }
    // Options that cannot be read leave the store as it was, the map included.
    if (!parseOptionsAs(options, disType, QStringLiteral("从数据库读取选项信息失败。")))
        return false;
    ClearMap();
    if (!ConfigDB->LoadCities(m_cities)) {
        LastError = QStringLiteral("从数据库读取城市信息失败");
        return false;
    }
    if (!ConfigDB->LoadOffices(m_offices)) {
        LastError = QStringLiteral("从数据库读取场所信息失败");
        return false;
    }
    // The tables store map files with the program-directory macro, as the cache does; expanded
    // here too, so a map loaded from the database opens the same pictures as one from the file.
    for (AF_City& city : m_cities)
        city.MapFile = MacroToPath(city.MapFile);
    for (AF_Office& office : m_offices)
        office.MapFile = MacroToPath(office.MapFile);
    const bool seatsLoaded = ConfigDB->LoadSeats(m_seats);
    if (!seatsLoaded)
        LastError = QStringLiteral("从数据库读取座席位置信息失败");
    reportOffMapPositions();
    // The file cache always follows a database load, even a partial one.
    SaveToIni();
    Changed = false;
    return seatsLoaded;
}

bool TConfigFile::parseOptionsAs(const QString& options, const QString& disType, const QString& failure)
{
    // ParseOptions() reads the entries as colours or as picture names depending on DisType, so the
    // new mode has to be in place before the call.
    const QString previous = DisType;
    DisType = disType;
    try {
        ParseOptions(options);
        return true;
    } catch (const std::invalid_argument& e) {
        // takeSize() throws before ParseOptions() has assigned anything, so putting DisType back
        // is enough to undo the attempt.
        DisType = previous;
        fail(failure + QString::fromStdString(e.what()));
        return false;
    }
}

bool TConfigFile::readFromIni(const platform::IniFile& ini)
{
    if (!parseOptionsAs(ini.readString(QStringLiteral("OPTIONS"), kValues),
                        ini.readString(QStringLiteral("DisType"), kValues, QStringLiteral("0")),
                        kReadIniFailed + u'：'))
        return false;
    // Each entry of a count has a section of its own, so no count can exceed the sections left.
    qsizetype budget = ini.sectionCount();
    // The order matters: readOffices() names its sections by the IDs in m_cities, and readSeats()
    // by those in m_offices. The first failure ends the chain, with the map already cleared by
    // takeCount().
    if (!readCities(ini, budget) || !readOffices(ini, budget) || !readSeats(ini, budget))
        return false;
    reportOffMapPositions();
    return true;
}

// Such figures are drawn at the map's edge (the graphics clamp them); the records keep what was
// stored, so a later save loses nothing.
void TConfigFile::reportOffMapPositions()
{
    const auto offMap = [](qint32 x, qint32 y) {
        return x != ClampMapCoordinate(x) || y != ClampMapCoordinate(y);
    };
    const auto seats = std::count_if(m_seats.begin(), m_seats.end(),
                                     [&](const AF_Seat& s) { return offMap(s.PosX, s.PosY); });
    const auto offices = std::count_if(m_offices.begin(), m_offices.end(),
                                       [&](const AF_Office& o) { return offMap(o.PosX, o.PosY); });
    if (seats + offices > 0)
        hostLog(Context, QStringLiteral("%1个座席、%2个场所的位置超出地图范围(0..%3)，显示在地图边缘")
                             .arg(seats)
                             .arg(offices)
                             .arg(kMaxMapCoordinate));
}

// Reads the NUM of one section and charges it to the budget shared by the whole load. With 12
// sections, NUM=5 leaves 7, and a following NUM=8 fails. Without this bound a damaged count would
// fill the map with records of default values, because keys that are absent still read as
// something.
bool TConfigFile::takeCount(const platform::IniFile& ini, const QString& section, qsizetype& budget,
                            int& count)
{
    count = ini.readInteger(section, kNum, 0);
    if (count <= budget) {
        // A negative NUM takes nothing from the budget, and the caller's loop then does not run.
        budget -= std::max(count, 0);
        return true;
    }
    fail(kReadIniFailed +
         QStringLiteral("：[%1] NUM=%2，文件中只有%3个小节").arg(section).arg(count).arg(budget));
    // Records read before the bad count go too, so no half-read map remains.
    ClearMap();
    return false;
}

bool TConfigFile::readCities(const platform::IniFile& ini, qsizetype& budget)
{
    int n = 0;
    if (!takeCount(ini, QStringLiteral("CITY_DEFINES"), budget, n))
        return false;
    // Sections are numbered from 1, as writeCities() numbers them.
    for (int i = 1; i <= n; ++i) {
        const QString s = citySection(i);
        AF_City city;
        city.ID = quint8(ini.readInteger(s, QStringLiteral("CITY_ID"), 0));
        city.Name = ini.readString(s, QStringLiteral("NAME"));
        city.Description = ini.readString(s, QStringLiteral("DESC"));
        city.MapFile = MacroToPath(ini.readString(s, QStringLiteral("MAPFILE")));
        m_cities.push_back(std::move(city));
    }
    return true;
}

bool TConfigFile::readOffices(const platform::IniFile& ini, qsizetype& budget)
{
    // A city ID listed twice names one section: read once, or every load and save doubles it.
    QSet<int> read;
    for (std::size_t c = 0; c < m_cities.size(); ++c) {
        const int cityId = m_cities[c].ID;
        if (read.contains(cityId))
            continue;
        read.insert(cityId);
        int m = 0;
        if (!takeCount(ini, cityOfficeSection(cityId), budget, m))
            return false;
        for (int j = 1; j <= m; ++j) {
            const QString s = cityOfficeSection(cityId, j);
            AF_Office office;
            office.ID = quint16(ini.readInteger(s, QStringLiteral("OFFICE_ID"), 0));
            office.Name = ini.readString(s, QStringLiteral("NAME"));
            office.Description = ini.readString(s, QStringLiteral("DESC"));
            office.MapFile = MacroToPath(ini.readString(s, QStringLiteral("MAPFILE")));
            // Taken from the section's own key, not from cityId. writeOffices() groups by this
            // value, so it decides under which city the office is saved next.
            office.CityID = quint8(ini.readInteger(s, QStringLiteral("CITY_ID"), 0));
            office.PosX = ini.readInteger(s, QStringLiteral("POS_X"), 0);
            office.PosY = ini.readInteger(s, QStringLiteral("POS_Y"), 0);
            m_offices.push_back(std::move(office));
        }
    }
    return true;
}

bool TConfigFile::readSeats(const platform::IniFile& ini, qsizetype& budget)
{
    // As for cities: the seats of an office ID listed twice are read once.
    QSet<int> read;
    for (std::size_t o = 0; o < m_offices.size(); ++o) {
        const int officeId = m_offices[o].ID;
        if (read.contains(officeId))
            continue;
        read.insert(officeId);
        int m = 0;
        if (!takeCount(ini, officeSeatSection(officeId), budget, m))
            return false;
        for (int k = 1; k <= m; ++k) {
            const QString s = officeSeatSection(officeId, k);
            AF_Seat seat;
            // As with offices, the seat's own key decides where writeSeats() puts it.
            seat.OfficeID = quint16(ini.readInteger(s, QStringLiteral("OFFICE_ID"), 0));
            seat.IP = StrToIP(ini.readString(s, QStringLiteral("SEAT_IP")));
            seat.Description = ini.readString(s, QStringLiteral("DESC"));
            seat.PosX = ini.readInteger(s, QStringLiteral("POS_X"), 0);
            seat.PosY = ini.readInteger(s, QStringLiteral("POS_Y"), 0);
            m_seats.push_back(std::move(seat));
        }
    }
    return true;
}

bool TConfigFile::SaveToIni()
{
    // Built in memory and saved in one step (temporary file renamed over the old one), so the
    // previous cache stays whole when the write fails; the layout is that of a fresh file.
    platform::IniFile ini;
    // The version is written as it stands; raising it is left to writeVersionAtClose().
    ini.writeInteger(kVersion, kVersion, m_version);
    ini.writeString(QStringLiteral("OPTIONS"), kValues, FormatOptions());
    writeCities(ini);
    writeOffices(ini);
    writeSeats(ini);
    ini.writeString(QStringLiteral("DisType"), kValues, DisType.isEmpty() ? QStringLiteral("0") : DisType);
    if (!ini.save(iniPath())) {
        fail(QStringLiteral("写入INI配置文件失败"));
        return false;
    }
    // Makes the destructor raise the version in the file. A failed save returns earlier and leaves
    // both this flag and Modified untouched.
    m_iniWritten = true;
    SetModified(false);
    return true;
}

void TConfigFile::writeCities(platform::IniFile& ini) const
{
    ini.writeInteger(QStringLiteral("CITY_DEFINES"), kNum, CityCount());
    for (std::size_t i = 0; i < m_cities.size(); ++i) {
        const AF_City& city = m_cities[i];
        const QString s = citySection(int(i) + 1);
        ini.writeInteger(s, QStringLiteral("CITY_ID"), city.ID);
        ini.writeString(s, QStringLiteral("NAME"), city.Name);
        ini.writeString(s, QStringLiteral("DESC"), city.Description);
        // Turned back into the macro form, the reverse of MacroToPath() on reading, so the cache
        // is not tied to one program directory.
        ini.writeString(s, QStringLiteral("MAPFILE"), PathToMacro(city.MapFile));
    }
}

void TConfigFile::writeOffices(platform::IniFile& ini) const
{
    // Offices grouped by city once, so the write stays linear in the size of the map.
    std::unordered_map<int, std::vector<const AF_Office*>> byCity;
    // The pointers stay valid because m_offices does not change during the write.
    for (const AF_Office& office : m_offices)
        byCity[office.CityID].push_back(&office);
    std::unordered_map<int, bool> written;
    // Walks the listed cities, so an office whose CityID matches none of them gets no section.
    for (const AF_City& city : m_cities) {
        // A new key starts as false. std::exchange returns that old value and sets true, so the
        // first visit goes on and later ones are skipped.
        if (std::exchange(written[city.ID], true))
            continue; // a second city with the same ID would write the very same sections
        const int c = city.ID;
        // Creates the count section before those of its entries; the final number replaces the 0
        // after the loop. A city without offices ends with NUM=0.
        ini.writeInteger(cityOfficeSection(c), kNum, 0);
        int j = 0;
        for (const AF_Office* office : byCity[c]) {
            const QString s = cityOfficeSection(c, ++j);
            ini.writeInteger(s, QStringLiteral("OFFICE_ID"), office->ID);
            ini.writeString(s, QStringLiteral("NAME"), office->Name);
            ini.writeString(s, QStringLiteral("DESC"), office->Description);
            ini.writeString(s, QStringLiteral("MAPFILE"), PathToMacro(office->MapFile));
            ini.writeInteger(s, QStringLiteral("CITY_ID"), office->CityID);
            ini.writeInteger(s, QStringLiteral("POS_X"), office->PosX);
            ini.writeInteger(s, QStringLiteral("POS_Y"), office->PosY);
        }
        ini.writeInteger(cityOfficeSection(c), kNum, j);
    }
}

// Same scheme as writeOffices(), grouped by office ID. Two seats of office 12 give OFFICE_12_SEAT
// with NUM=2 and the sections OFFICE_12_SEAT_1 and OFFICE_12_SEAT_2.
void TConfigFile::writeSeats(platform::IniFile& ini) const
{
    std::unordered_map<int, std::vector<const AF_Seat*>> byOffice;
    for (const AF_Seat& seat : m_seats)
        byOffice[seat.OfficeID].push_back(&seat);
    std::unordered_map<int, bool> written;
    for (const AF_Office& office : m_offices) {
        if (std::exchange(written[office.ID], true))
            continue;
        const int o = office.ID;
        ini.writeInteger(officeSeatSection(o), kNum, 0);
        int k = 0;
        for (const AF_Seat* seat : byOffice[o]) {
            const QString s = officeSeatSection(o, ++k);
            ini.writeInteger(s, QStringLiteral("OFFICE_ID"), seat->OfficeID);
            ini.writeString(s, QStringLiteral("SEAT_IP"), IPToStr(seat->IP));
            ini.writeString(s, QStringLiteral("DESC"), seat->Description);
            ini.writeInteger(s, QStringLiteral("POS_X"), seat->PosX);
            ini.writeInteger(s, QStringLiteral("POS_Y"), seat->PosY);
        }
        ini.writeInteger(officeSeatSection(o), kNum, k);
    }
}

void TConfigFile::writeVersionAtClose()
{
    ++m_version;
    platform::IniFile ini;
    // A cache that is gone or cannot be read is not replaced by one that holds only the version.
    if (!ini.load(iniPath())) {
        hostLog(Context, QStringLiteral("写入INI配置文件失败"));
        return;
    }
    ini.writeInteger(kVersion, kVersion, m_version);
    if (!ini.save(iniPath()))
        hostLog(Context, QStringLiteral("写入INI配置文件失败"));
}

// Copies the record out. Indexes run from 0 to CityCount() - 1; on any other the exception leaves
// city untouched. GetOffice() and GetSeat() work alike.
void TConfigFile::GetCity(int index, AF_City& city) const
{
    if (index < 0 || index >= CityCount())
        throwIndexError(index);
    city = m_cities[std::size_t(index)];
}

void TConfigFile::GetOffice(int index, AF_Office& office) const
{
    if (index < 0 || index >= OfficeCount())
        throwIndexError(index);
    office = m_offices[std::size_t(index)];
}

void TConfigFile::GetSeat(int index, AF_Seat& seat) const
{
    if (index < 0 || index >= SeatCount())
        throwIndexError(index);
    seat = m_seats[std::size_t(index)];
}

// Linear search in which the first of several equal IDs wins. On -1 city is unchanged, so check
// the result before using it.
int TConfigFile::FindCity(quint8 id, AF_City& city) const
{
    for (std::size_t i = 0; i < m_cities.size(); ++i) {
        if (m_cities[i].ID == id) {
            city = m_cities[i];
            return int(i);
        }
    }
    return -1;
}

int TConfigFile::FindOffice(quint16 id, AF_Office& office) const
{
    for (std::size_t i = 0; i < m_offices.size(); ++i) {
        if (m_offices[i].ID == id) {
            office = m_offices[i];
            return int(i);
        }
    }
    return -1;
}

// Replaces the stored office of the same ID with the whole given record and returns the ID; 0
// means refused. The edit stays in memory until SaveToIni() runs.
quint16 TConfigFile::UpdateOffice(const AF_Office& office)
{
    if (!CheckEditMode())
        return 0;
    AF_City city;
    AF_Office stored;
    const int index = FindOffice(office.ID, stored);
    // The city must exist because writeOffices() saves offices under listed cities. It may differ
    // from the stored one, which moves the office. A refusal here does not set LastError.
    if (FindCity(office.CityID, city) < 0 || index < 0)
        return 0;
    m_offices[std::size_t(index)] = office;
    SetModified(true);
    return office.ID;
}

// More than a query: a refusal also sets LastError for the caller to show.
bool TConfigFile::CheckEditMode()
{
    if (!m_editMode)
        LastError = QStringLiteral("浏览状态下禁止修改配置数据！");
    return m_editMode;
}

// Sets the flags directly, so OnChange is not called. Records already edited keep their new
// values; just the marks of the change are dropped.
void TConfigFile::SetEditMode(bool editMode)
{
    m_editMode = editMode;
    Modified = false;
    Changed = false;
}

// Modified follows the latest call, while Changed stays set after an edit until a load or
// SetEditMode() clears it. After an edit and a save, Modified is false and Changed is true.
// OnChange runs on each call, even when the value stays the same.
void TConfigFile::SetModified(bool modified)
{
    Modified = modified;
    if (modified)
        Changed = true;
    if (OnChange)
        OnChange(this, modified);
}

TColor TConfigFile::StatusColor(int index) const
{
    if (index < 0 || index >= kAgentStatusCount)
        throwIndexError(index);
    return m_statusColors[std::size_t(index)];
}

QString TConfigFile::StatusPicture(int index) const
{
    if (index < 0 || index >= kAgentStatusCount)
        throwIndexError(index);
    return m_statusPictures[std::size_t(index)];
}

// The reference points into the store: it is valid while the store lives, and the image behind it
// changes when SetStatusPicture() loads another.
const QImage& TConfigFile::StatusBitmap(int index) const
{
    if (index < 0 || index >= kAgentStatusCount)
        throwIndexError(index);
    return m_statusBitmaps[std::size_t(index)];
}

// Does not call SetModified(), and neither does SetStatusPicture(), so a changed option alone does
// not raise Modified.
void TConfigFile::SetStatusColor(int index, TColor color)
{
    if (index < 0 || index >= kAgentStatusCount)
        throwIndexError(index);
    m_statusColors[std::size_t(index)] = color;
}

void TConfigFile::SetStatusPicture(int index, const QString& fileName)
{
    if (index < 0 || index >= kAgentStatusCount)
        throwIndexError(index);
    // The name is kept even when no picture can be loaded, so FormatOptions() still writes it.
    m_statusPictures[std::size_t(index)] = fileName;
    const QString path = platform::resolvePath(fileName);
    // A missing picture keeps the bitmap it had; only a regular file is opened (a pipe would wait).
    if (QFileInfo(path).isFile()) {
        QImage image(path);
        // A file that cannot be decoded gives a null image; the earlier bitmap then stays.
        if (!image.isNull())
            m_statusBitmaps[std::size_t(index)] = image;
    }
}

bool TConfigFile::IsColorMode() const
{
    // "0" with or without spaces around it means colours; an empty text or "1" means pictures.
    return DisType.trimmed() == QLatin1String("0");
}

QString TConfigFile::FormatOptions() const
{
    // Produces text such as "32,48,$000000FF, ...". Every entry ends with a comma, the last
    // included, because ParseOptions() ignores an entry without one; it trims the space that
    // follows a colour's comma.
    QString text = QStringLiteral("%1,%2,").arg(AgentFigureSize).arg(OfficeIconSize);
    const bool colors = IsColorMode();
    for (int i = 0; i < kAgentStatusCount; ++i) {
        if (colors)
            text += QString::asprintf("$%08X, ", m_statusColors[std::size_t(i)]);
        else
            text += m_statusPictures[std::size_t(i)] + u',';
    }
    return text;
}

void TConfigFile::ParseOptions(const QString& options)
{
    if (options.isEmpty())
        return;
    QString rest = options;
    const int figureSize = takeSize(Context, rest, QStringLiteral("座席图标大小"), kDefaultAgentFigureSize);
    const int iconSize = takeSize(Context, rest, QStringLiteral("场所图标大小"), kDefaultOfficeIconSize);
    AgentFigureSize = figureSize;
    OfficeIconSize = iconSize;
    const bool colors = IsColorMode();
    for (int i = 0; i < kAgentStatusCount; ++i) {
        const qsizetype comma = rest.indexOf(u',');
        if (comma < 0)
            break; // this and the later entries keep their values
        const QString entry = rest.left(comma).trimmed();
        rest = rest.mid(comma + 1);
        if (!colors) {
            SetStatusPicture(i, MacroToPath(entry));
            continue;
        }
        qint64 value = 0;
        m_statusColors[std::size_t(i)] = parseInteger(entry, value) ? TColor(value) : kInvalidStatusColor;
    }
}
