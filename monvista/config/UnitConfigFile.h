#pragma once
// The seat-map configuration store: cities, offices and seats, the display options of the agent
// statuses and the role tables. The master copy lives in the database (TConfigDB); a copy is
// cached in ".\CFG\AgentFigure.ini", and the version number decides which one is loaded.

#include "monvista/status/Misc.h"
#include "platform/core/NameValueList.h"

#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class TConfigDB;

namespace host {
class MonvistaContext;
}

namespace platform {
class IniFile;
}

struct AF_City
{
    quint8 ID = 0;
    QString Name;
    QString Description;
    QString MapFile;
};

struct AF_Office
{
    quint8 CityID = 0;
    quint16 ID = 0;
    QString Name;
    QString Description;
    QString MapFile;
    qint32 PosX = 0;
    qint32 PosY = 0;
};

struct AF_Seat
{
    quint16 OfficeID = 0;
    quint32 IP = 0; // first octet in the lowest byte; kInvalidIP when the text was no address
    QString Description;
    qint32 PosX = 0;
    qint32 PosY = 0;
    QString Reserved1; // carried, never filled
    QString Reserved2;
};

// Display of the eleven agent statuses: a colour each in colour mode, a picture each otherwise.
inline constexpr std::array<TColor, kAgentStatusCount> kDefaultStatusColors = {
    0x00808080, // gray
    0x00008000, // green
    0x00800080, // purple
    0x00000080, // maroon
    0x00FF00FF, // fuchsia
    0x00FF0000, // blue
    0x0000FFFF, // yellow
    0x000000FF, // red
    0x00000000, // black
    0x00008080, // olive
    0x00800000, // navy
};
// The colour an options entry gets when it is not a number.
inline constexpr TColor kInvalidStatusColor = 0x0000FFFF;
// "Image\AgentStatus<code + 1>.bmp", relative to the program directory.
QString DefaultStatusPictureName(int status);

inline constexpr char16_t kAgentFigureIni[] = u".\\CFG\\AgentFigure.ini";

// What a map can show: figures lie within 0..kMaxMapCoordinate on both axes and are 1 to
// kMaxFigureSize pixels a side, so a position plus a size never overflows and no surface grows
// past about kMaxMapCoordinate + kMaxFigureSize pixels a side (a larger one would take gigabytes).
inline constexpr int kMaxMapCoordinate = 8192;
inline constexpr int kMaxFigureSize = 256;
inline constexpr int kDefaultAgentFigureSize = 16;
inline constexpr int kDefaultOfficeIconSize = 48;
inline constexpr int ClampMapCoordinate(qint64 value)
{
    return int(value < 0 ? 0 : value > kMaxMapCoordinate ? kMaxMapCoordinate : value);
}
inline constexpr int ClampFigureSize(qint64 value)
{
    return int(value < 0 ? 0 : value > kMaxFigureSize ? kMaxFigureSize : value);
}

class TConfigFile final
{
public:
    using ChangeEvent = std::function<void(TConfigFile* sender, bool modified)>;

    TConfigFile();
    // When the local file was written during this store's life, its version becomes Version + 1.
    ~TConfigFile();
    TConfigFile(const TConfigFile&) = delete;
    TConfigFile& operator=(const TConfigFile&) = delete;

    // Database or local file, whichever carries the newer version (equal versions: the file). A
    // cache that cannot be read, or holds what no map can be read from, is logged and rebuilt from
    // the database when the database has a version.
    bool LoadConfig();
    // Reads everything from the database and then caches it in the local file.
    bool LoadFromDB();
    // Writes the whole store to the local file (atomically: the old file stays whole on failure).
    bool SaveToIni();

    int CityCount() const { return int(m_cities.size()); }
    int OfficeCount() const { return int(m_offices.size()); }
    int SeatCount() const { return int(m_seats.size()); }
    // Out of range throws std::out_of_range with "无效的座席索引(%d)。".
    void GetCity(int index, AF_City& city) const;
    void GetOffice(int index, AF_Office& office) const;
    void GetSeat(int index, AF_Seat& seat) const;
    // Index of the first match (copied out) or -1.
    int FindCity(quint8 id, AF_City& city) const;
    int FindOffice(quint16 id, AF_Office& office) const;
    // Edit mode only, city and office must exist; returns the office ID, or 0 when refused.
    quint16 UpdateOffice(const AF_Office& office);

    // Editing helpers of the edit mode (adding, moving, deleting seats and records).
    void AddCity(const AF_City& city) { m_cities.push_back(city); }
    void AddOffice(const AF_Office& office) { m_offices.push_back(office); }
    void AddSeat(const AF_Seat& seat) { m_seats.push_back(seat); }
    const std::vector<AF_City>& Cities() const { return m_cities; }
    const std::vector<AF_Office>& Offices() const { return m_offices; }
    const std::vector<AF_Seat>& Seats() const { return m_seats; }
    std::vector<AF_Seat>& SeatsForEdit() { return m_seats; }
    void ClearMap();

    bool CheckEditMode();
    void SetEditMode(bool editMode);
    void SetModified(bool modified);
    bool EditMode() const { return m_editMode; }
    bool IniWritten() const { return m_iniWritten; }

    // Out of range (0..10) throws std::out_of_range with "无效的座席索引(%d)。".
    TColor StatusColor(int index) const;
    QString StatusPicture(int index) const;
    const QImage& StatusBitmap(int index) const;
    void SetStatusColor(int index, TColor color);
    // Stores the file name and loads the bitmap when the file exists.
    void SetStatusPicture(int index, const QString& fileName);

    // The options text: "%d,%d," and eleven colour or picture entries by the display type.
    QString FormatOptions() const;
    // Empty text changes nothing. A size that is no number throws std::invalid_argument (and
    // changes nothing); one outside 1..kMaxFigureSize gets its default size and a log line.
    void ParseOptions(const QString& options);
    // The display type (trimmed) is "0".
    bool IsColorMode() const;

    int Version() const { return m_version; }
    void SetVersion(int version) { m_version = version; }

    TConfigDB* ConfigDB = nullptr; // not owned
    // The plug-in's context, for the host's log; not owned. Null: nothing logged.
    host::MonvistaContext* Context = nullptr;
    QString LastError;
    bool Modified = false;
    bool Changed = false;
    ChangeEvent OnChange;
    int OfficeIconSize = kDefaultOfficeIconSize;
    int AgentFigureSize = kDefaultAgentFigureSize;
    QString DisType = QStringLiteral("0");
    platform::NameValueList RoleNames;  // role ID -> role name
    platform::NameValueList StaffRoles; // staff work number -> role ID
    platform::NameValueList RoleImages; // role ID -> image index

private:
    void fail(const QString& text);
    // LoadFromDB with that version; a bad cache is first kept aside.
    bool loadFromDatabase(int version, bool cacheBad);
    void keepBadCache();
    // ParseOptions under the given display type; a conversion error sets LastError to failure and
    // the reason, logs it and leaves the store as it was.
    bool parseOptionsAs(const QString& options, const QString& disType, const QString& failure);
    // False with LastError set when a count is larger than the sections that could hold it.
    bool readFromIni(const platform::IniFile& ini);
    bool takeCount(const platform::IniFile& ini, const QString& section, qsizetype& budget, int& count);
    bool readCities(const platform::IniFile& ini, qsizetype& budget);
    bool readOffices(const platform::IniFile& ini, qsizetype& budget);
    bool readSeats(const platform::IniFile& ini, qsizetype& budget);
    // Logs, once per load, how many positions lie outside what a map can show.
    void reportOffMapPositions();
    void writeCities(platform::IniFile& ini) const;
    void writeOffices(platform::IniFile& ini) const;
    void writeSeats(platform::IniFile& ini) const;
    void writeVersionAtClose();

    bool m_editMode = false;
    bool m_iniWritten = false;
    int m_version = 0;
    std::vector<AF_City> m_cities;
    std::vector<AF_Office> m_offices;
    std::vector<AF_Seat> m_seats;
    std::array<TColor, kAgentStatusCount> m_statusColors = kDefaultStatusColors;
    std::array<QString, kAgentStatusCount> m_statusPictures;
    std::array<QImage, kAgentStatusCount> m_statusBitmaps;
};

// The store of the open monitor window, reached by the other windows; null when none exists.
TConfigFile* ConfigFile();
void SetConfigFile(TConfigFile* store);
