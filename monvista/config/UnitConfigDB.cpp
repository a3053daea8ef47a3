/*
 * Reads the map (cities, offices, seats), the role lists and single parameters from the database
 * through the host client. Most loads call open(), which puts the answer into the shared
 * m_dataSet, and then read it from there. Each new answer replaces the one before, so a load must
 * take out its values before the next query starts. Loads of several rows collect them in a local
 * list first and pass it on only when all rows were read.
 */
#include "monvista/config/UnitConfigDB.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"

#include <exception>

namespace {

// The server flag sent with each statement that open() runs.
const QString kSelfSql = QStringLiteral("ORVSC_SELFSQL");

// The first field of the first row; null when the packet has no rows or no fields.
QVariant firstField(platform::ClientDataSet& set)
{
    // Without this test field(0) would ask for a column that is not there. The callers turn the
    // null into 0 or empty text and still report success.
    if (set.fieldCount() == 0)
        return {};
    set.first();
    return set.field(0);
}

} // namespace

TConfigDB::TConfigDB(host::MonvistaContext* context) : m_context(context)
{
}

TConfigDB::~TConfigDB()
{
    m_dataSet.close();
}

// On failure m_dataSet still holds the answer of an earlier query, so a caller must return at once
// and not read it.
bool TConfigDB::open(const QString& sql, const QVariantList& params)
{
    TOrvClient* client = host::orvClientOf(m_context);
    if (!client)
        return false;
    platform::DataPacket packet;
    // The QString() argument picks the text overload of OpenBySQL; values from outside belong in
    // params, never in sql.
    const bool ok = params.isEmpty() ? client->OpenBySQL(kSelfSql, sql, QString(), packet)
                                     : client->OpenBySQL(kSelfSql, sql, params, packet);
    if (!ok)
        return false;
    m_dataSet.setData(packet);
    return true;
}

void TConfigDB::log(const QString& text)
{
    if (TOrvClient* client = host::orvClientOf(m_context))
        client->WriteLog(text);
}

// An empty table gives version 0 and true. TConfigFile::LoadConfig treats 0 as having no database
// map to load.
bool TConfigDB::LoadVersion(int& version)
{
    if (!open(QStringLiteral("select VersionNo from Evaluat_AgentFigureControl")))
        return false;
    version = firstField(m_dataSet).toInt();
    return true;
}

// An empty table gives empty options, on which TConfigFile::ParseOptions returns without changing
// a setting.
bool TConfigDB::LoadOptions(QString& options)
{
    if (!open(QStringLiteral("select Options from Evaluat_AgentFigureControl")))
        return false;
    options = firstField(m_dataSet).toString();
    return true;
}

bool TConfigDB::LoadCities(std::vector<AF_City>& cities)
{
    if (!open(QStringLiteral("select ID, Name, Description, MapFile from Evaluat_AgentFigureCitys")))
        return false;
    // Rows gather here so that an exception halfway adds nothing to cities.
    std::vector<AF_City> rows;
    try {
        for (m_dataSet.first(); !m_dataSet.eof(); m_dataSet.next()) {
            AF_City city;
            // Fields are read by position, so the order of the select list must match. The ID has
            // to fit 0 to 255: 257 would be stored as 1.
            city.ID = quint8(m_dataSet.field(0).toInt());
            city.Name = m_dataSet.field(1).toString();
            city.Description = m_dataSet.field(2).toString();
            city.MapFile = m_dataSet.field(3).toString();
            rows.push_back(std::move(city));
        }
    } catch (const std::exception&) {
        return false; // a packet short of the expected fields
    }
    // Appends without looking for duplicates; LoadFromDB clears its map before it calls this.
    cities.insert(cities.end(), rows.begin(), rows.end());
    return true;
}

bool TConfigDB::LoadOffices(std::vector<AF_Office>& offices)
{
    if (!open(QStringLiteral(
            "select ID, Name, Description, MapFile, PosX, PosY, CityID from Evaluat_AgentFigureOffices")))
        return false;
    std::vector<AF_Office> rows;
    try {
        for (m_dataSet.first(); !m_dataSet.eof(); m_dataSet.next()) {
            AF_Office office;
            // Office IDs have 16 bits, city IDs only 8; 65537 would be stored as 1.
            office.ID = quint16(m_dataSet.field(0).toInt());
            office.Name = m_dataSet.field(1).toString();
            office.Description = m_dataSet.field(2).toString();
            office.MapFile = m_dataSet.field(3).toString();
            office.PosX = m_dataSet.field(4).toInt();
            office.PosY = m_dataSet.field(5).toInt();
            // Cut to 8 bits just as LoadCities does with the city's ID, so that the two still
            // match.
            office.CityID = quint8(m_dataSet.field(6).toInt());
            rows.push_back(std::move(office));
        }
    } catch (const std::exception&) {
        return false; // a packet short of the expected fields
    }
    offices.insert(offices.end(), rows.begin(), rows.end());
    return true;
}

bool TConfigDB::LoadSeats(std::vector<AF_Seat>& seats)
{
    if (!open(QStringLiteral("select IP, Description, PosX, PosY, OfficeID from Evaluat_AgentFigureSeats")))
        return false;
    std::vector<AF_Seat> rows;
    rows.reserve(std::size_t(m_dataSet.recordCount()));
    try {
        for (m_dataSet.first(); !m_dataSet.eof(); m_dataSet.next()) {
            AF_Seat seat;
            // The table holds the address as text; the file cache turns it back with IPToStr.
            seat.IP = StrToIP(m_dataSet.field(0).toString());
            seat.Description = m_dataSet.field(1).toString();
            seat.PosX = m_dataSet.field(2).toInt();
            seat.PosY = m_dataSet.field(3).toInt();
            // Has to keep the width of AF_Office::ID, by which the cache groups the seats.
            seat.OfficeID = quint16(m_dataSet.field(4).toInt());
            rows.push_back(std::move(seat));
        }
    } catch (const std::exception&) {
        return false; // a packet short of the expected fields
    }
    seats.insert(seats.end(), rows.begin(), rows.end());
    return true;
}

// Reads the two columns by name, so their order in the select does not matter, but the names must
// agree with the statement.
bool TConfigDB::loadPairs(const QString& sql, const QString& nameField, const QString& valueField,
                          platform::NameValueList& list)
{
    if (!open(sql))
        return false;
    // Takes over the separator of the caller's list, because the assignment at the end replaces
    // that list as a whole.
    platform::NameValueList rows(list.separator());
    try {
        for (m_dataSet.first(); !m_dataSet.eof(); m_dataSet.next())
            rows.addPair(m_dataSet.fieldByName(nameField).toString(),
                         m_dataSet.fieldByName(valueField).toString());
    } catch (const std::exception&) {
        return false; // a packet without the named fields
    }
    list = rows;
    return true;
}

bool TConfigDB::LoadRoles(platform::NameValueList& roles)
{
    return loadPairs(QStringLiteral("SELECT ROLEID,ROLENAME FROM T_PM_ROLE"), QStringLiteral("ROLEID"),
                     QStringLiteral("ROLENAME"), roles);
}

bool TConfigDB::LoadRoleImages(platform::NameValueList& roleImages)
{
    return loadPairs(QStringLiteral("SELECT ROLEID,IMAGENAME FROM EVALUAT_ROLEIMAGE"),
                     QStringLiteral("ROLEID"), QStringLiteral("IMAGENAME"), roleImages);
}

// The value here is a role ID, the key of the lists from LoadRoles and LoadRoleImages; finding a
// person's role name takes both steps.
bool TConfigDB::LoadStaffRoles(platform::NameValueList& staffRoles)
{
    return loadPairs(QStringLiteral("SELECT STAFFNO,ROLEID FROM T_PM_STAFFROLE"), QStringLiteral("STAFFNO"),
                     QStringLiteral("ROLEID"), staffRoles);
}

bool TConfigDB::LoadStatusNaming(int& naming)
{
    if (!open(QStringLiteral("select Class, ID, ParamValues from T_Pub_SystemParam t where t.Class = 'ORVSC' "
                             "and t.id = 92")))
        return false;
    m_dataSet.first();
    // Field 2 is ParamValues. A missing row or column becomes empty text and so gives 0; "y"
    // counts as "Y", but " Y" does not, as blanks are not trimmed.
    const QVariant flag = m_dataSet.fieldCount() > 2 ? m_dataSet.field(2) : QVariant();
    naming = flag.toString().toUpper() == QLatin1String("Y") ? 1 : 0;
    log(QStringLiteral("状态为") + QString::number(naming));
    return true;
}

bool TConfigDB::GetSystemParam(const QString& paramClass, const QString& paramId, QString& value)
{
    // The ID column is numeric: a numeric ID is bound as a number so the comparison stays numeric.
    bool numeric = false;
    // " 125 " is bound as the number 125, while "A1" is bound as the original text.
    const qlonglong id = paramId.trimmed().toLongLong(&numeric);
    const QVariantList params{paramClass, numeric ? QVariant(id) : QVariant(paramId)};
    if (!open(QStringLiteral("select ParamValues from T_Pub_SystemParam t where t.Class = ? and t.id = ?"),
              params))
        return false;
    // A query that succeeded but left no open data set returns true with value unchanged. An open
    // set without rows makes value empty instead.
    if (!m_dataSet.active())
        return true;
    value = firstField(m_dataSet).toString();
    log(QStringLiteral("系统参数表【") + paramId + QStringLiteral("】对应值：") + value);
    return true;
}

QString TConfigDB::GetBaseSerialNo(const QString& serialNo)
{
    // Leaves before a query is sent, since an empty serial has no base to look up.
    if (serialNo.isEmpty() || !host::orvClientOf(m_context))
        return {};
    if (!open(QStringLiteral("select BASESERIALNO from T_WF_DOUBLESERVICEINFO t where t.NEWSERIALNO = ?"),
              {serialNo}))
        return {};
    if (!m_dataSet.active() || m_dataSet.isEmpty())
        return {};
    return firstField(m_dataSet).toString();
}

// Uses OpenByServerFlag directly, because open() handles SQL text only.
bool TConfigDB::LoadOrgaNames(QStringList& names)
{
    TOrvClient* client = host::orvClientOf(m_context);
    if (!client)
        return false;
    platform::DataPacket packet;
    if (!client->OpenByServerFlag(QStringLiteral("ORVSC_AG_SELCITY"), QString(), packet))
        return false;
    m_dataSet.setData(packet);
    // Cleared only after the query succeeded, so a failure keeps the old names.
    names.clear();
    // Looked up once for all rows. If the column is missing, each row adds an empty string, so the
    // list still has one entry per row.
    const int field = packet.fieldIndex(QStringLiteral("OrgaName"));
    for (m_dataSet.first(); !m_dataSet.eof(); m_dataSet.next())
        names.append(field < 0 ? QString() : m_dataSet.field(field).toString());
    return true;
}

// Sends no query and records nothing; the edit state itself is kept by TConfigFile::SetEditMode.
bool TConfigDB::RequestEditMode(quint16 userId, bool editMode)
{
    Q_UNUSED(userId);
    Q_UNUSED(editMode);
    return true;
}
