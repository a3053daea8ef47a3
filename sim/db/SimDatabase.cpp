/*
 * Opens the simulator's SQLite or PostgreSQL database, creates its tables, fills them from a
 * topology, and offers helpers to check and run SQL text. A location is parsed into a DbUrl,
 * openDatabase registers it as a named Qt connection, createSchema makes the tables, and
 * seedDatabase then replaces the centre's rows in one transaction. The SIM_INFO row records what
 * the data was made from, so seeding again with the same figures leaves the database alone.
 */
#include "sim/db/SimDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

namespace sim {

namespace {

struct TableDef
{
    const char* name;
    const char* columns;
};

// Column names are those the products' queries use; unquoted, so both engines match them.
const TableDef kTables[] = {
    {"SIM_INFO", "SEED VARCHAR(24), AGENTS INTEGER, SITES INTEGER, CENTRES INTEGER"},
    {"Evaluat_AgentFigureControl", "VersionNo INTEGER, Options VARCHAR(4000)"},
    {"Evaluat_AgentFigureCitys",
     "ID INTEGER, Name VARCHAR(100), Description VARCHAR(200), MapFile VARCHAR(260)"},
    {"Evaluat_AgentFigureOffices",
     "ID INTEGER, Name VARCHAR(100), Description VARCHAR(200), MapFile VARCHAR(260), "
     "PosX INTEGER, PosY INTEGER, CityID INTEGER"},
    {"Evaluat_AgentFigureSeats", "IP VARCHAR(16), Description VARCHAR(200), PosX INTEGER, PosY INTEGER, "
                                 "OfficeID INTEGER"},
    {"T_PM_ROLE", "ROLEID INTEGER, ROLENAME VARCHAR(50)"},
    {"EVALUAT_ROLEIMAGE", "ROLEID VARCHAR(20), IMAGENAME VARCHAR(100)"},
    {"T_PM_STAFFROLE", "STAFFNO INTEGER, ROLEID INTEGER"},
    {"T_Pub_SystemParam",
     "Class VARCHAR(20), ID INTEGER, ParamValues VARCHAR(200), Description VARCHAR(200)"},
    {"T_WF_DOUBLESERVICEINFO", "NEWSERIALNO VARCHAR(30), BASESERIALNO VARCHAR(30)"},
    {"T_PM_WORKGROUP", "ID INTEGER, Name VARCHAR(50)"},
    {"T_PM_ORGA", "ORGAID INTEGER, ORGANAME VARCHAR(50)"},
    {"T_PM_SKILL", "SKILLID INTEGER, SKILLNAME VARCHAR(200)"},
    {"T_QC_CANEVTSTAFF", "QCWORKNO INTEGER, CCSWORKNO INTEGER"},
    {"SYSC_PARAMETER", "PARAMETER_ID VARCHAR(20), PARAMETERVALUE VARCHAR(200), DESCRIPTION VARCHAR(200)"},
    {"Staff", "Staff_ID VARCHAR(20), Agent_ID VARCHAR(20), StaffName VARCHAR(50), EXTENSION VARCHAR(20), "
              "WORKSTATUS VARCHAR(10), RoleGroup_ID VARCHAR(20)"},
    {"Online_Login",
     "Agent_id VARCHAR(20), HostIP VARCHAR(16), Project_ID VARCHAR(20), LoginTime VARCHAR(20)"},
    {"DN_IP_Relation", "DN VARCHAR(20), IP VARCHAR(16)"},
    {"RoleGroup", "RoleGroup_ID VARCHAR(20), RoleGroupDescription VARCHAR(100)"},
    {"T_AuxLog",
     "AuxLog_GUID VARCHAR(40), AgentID VARCHAR(20), StaffID VARCHAR(20), RoleGroup VARCHAR(20), "
     "Extension VARCHAR(20), PositionID VARCHAR(20), ExtraInfo VARCHAR(400), ProcessFlag INTEGER, "
     "ProcessNotes VARCHAR(400), ProcessBy VARCHAR(50), ProcessDate VARCHAR(20)"},
};

// Tables that describe the simulated centre; T_AuxLog and the serial pairs are history and stay.
const char* const kSeededTables[] = {
    "SIM_INFO",
    "Evaluat_AgentFigureControl",
    "Evaluat_AgentFigureCitys",
    "Evaluat_AgentFigureOffices",
    "Evaluat_AgentFigureSeats",
    "T_PM_ROLE",
    "EVALUAT_ROLEIMAGE",
    "T_PM_STAFFROLE",
    "T_Pub_SystemParam",
    "T_PM_WORKGROUP",
    "T_PM_ORGA",
    "T_PM_SKILL",
    "T_QC_CANEVTSTAFF",
    "SYSC_PARAMETER",
    "Staff",
    "Online_Login",
    "DN_IP_Relation",
    "RoleGroup",
};

// Depends on the seed alone, so seedParameters and viewerPasswordOf agree. The last six digits of
// the product are kept, zero-padded: seed 1 gives 2654435761 and so v435761, seed 0 gives v000000.
// A database already seeded keeps its old value, so a changed formula reaches it only with a
// reseed.
QString viewerPassword(const SimConfig& config)
{
    return QStringLiteral("v%1").arg((config.seed * 2654435761ull) % 1000000ull, 6, 10, QLatin1Char('0'));
}

// Latches the first failure: after it, run and insertRows do nothing, so the seed functions need
// no checks between calls, the first error message is kept, and seedDatabase tests ok once at the
// end.
class Seeder final
{
public:
    Seeder(const QSqlDatabase& db, QString* error) : m_db(db), m_error(error) {}

    bool run(const QString& sql, const QVariantList& params = {})
    {
        if (!m_ok)
            return false;
        QSqlQuery q(m_db);
        m_ok = execBound(q, sql, params, m_error);
        return m_ok;
    }
    // Inserts many rows through one prepared statement.
    bool insertRows(const QString& table, const QString& columns, int arity, const QList<QVariantList>& rows)
    {
        if (!m_ok || rows.isEmpty())
            return m_ok;
        // Arity must match the names in columns: 2 with "ROLEID, ROLENAME" gives VALUES (?,?).
        QStringList marks;
        for (int i = 0; i < arity; ++i)
            marks << QStringLiteral("?");
        QSqlQuery q(m_db);
        if (!q.prepare(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks.join(u',')))) {
            fail(q);
            return false;
        }
        for (const QVariantList& row : rows) {
            // Past its end row.value gives an invalid QVariant, so a short row binds NULL for the
            // rest.
            for (int i = 0; i < arity; ++i)
                q.bindValue(i, row.value(i));
            if (!q.exec()) {
                fail(q);
                return false;
            }
        }
        return true;
    }
    bool ok() const { return m_ok; }

private:
    void fail(const QSqlQuery& q)
    {
        m_ok = false;
        if (m_error)
            *m_error = q.lastError().text();
    }

    // A copied QSqlDatabase is a handle to the same connection, so these statements fall inside
    // the transaction seedDatabase began.
    QSqlDatabase m_db;
    QString* m_error;
    bool m_ok = true;
};

// A failed query or an empty SIM_INFO counts as not seeded, and the error is not reported. Only
// seed, agents, sites and centres are compared, so a change in another config value alone does not
// cause a reseed.
bool alreadySeeded(const QSqlDatabase& db, const SimConfig& config)
{
    QSqlQuery q(db);
    if (!execBound(q, QStringLiteral("SELECT SEED, AGENTS, SITES, CENTRES FROM SIM_INFO"), {}, nullptr) ||
        !q.next())
        return false;
    return q.value(0).toString() == QString::number(config.seed) && q.value(1).toInt() == config.agents &&
           q.value(2).toInt() == config.effectiveSites() && q.value(3).toInt() == config.centres;
}

void seedSeatMap(Seeder& s, const Topology& t, const SimConfig& config)
{
    // The marker alreadySeeded looks for. It may be written first because it is committed together
    // with the rows that follow.
    s.run(QStringLiteral("INSERT INTO SIM_INFO (SEED, AGENTS, SITES, CENTRES) VALUES (?, ?, ?, ?)"),
          {QString::number(config.seed), config.agents, config.effectiveSites(), config.centres});
    s.run(QStringLiteral("INSERT INTO Evaluat_AgentFigureControl (VersionNo, Options) VALUES (?, ?)"),
          {1, seatMapOptionsText()});
    QList<QVariantList> rows;
    for (const SimCity& c : t.cities)
        rows.append(QVariantList{int(c.id), c.name, c.description, c.mapFile});
    s.insertRows(QStringLiteral("Evaluat_AgentFigureCitys"), QStringLiteral("ID, Name, Description, MapFile"),
                 4, rows);
    // The list is reused for the next table; without the clear, the city rows would be inserted as
    // offices.
    rows.clear();
    for (const SimOffice& o : t.offices)
        rows.append(QVariantList{int(o.id), o.name, o.description, o.mapFile, o.posX, o.posY, int(o.cityId)});
    s.insertRows(QStringLiteral("Evaluat_AgentFigureOffices"),
                 QStringLiteral("ID, Name, Description, MapFile, PosX, PosY, CityID"), 7, rows);
    rows.clear();
    for (const SimSeat& seat : t.seats)
        rows.append(QVariantList{seat.ip, seat.description, seat.posX, seat.posY, int(seat.officeId)});
    s.insertRows(QStringLiteral("Evaluat_AgentFigureSeats"),
                 QStringLiteral("IP, Description, PosX, PosY, OfficeID"), 5, rows);
}

// Collects the rows of eight tables, then inserts them. A work group goes out three times under
// one id: as work group, as organisation and as role group, the last with the id as text because
// RoleGroup_ID is a VARCHAR.
void seedRolesAndGroups(Seeder& s, const Topology& t, const SimConfig& config)
{
    QList<QVariantList> roles, images, staffRoles, groups, orgas, skills, permitted, roleGroups;
    for (const SimRole& r : t.roles) {
        roles.append(QVariantList{r.id, r.name});
        // Roles without an image get no row here. ROLEID is text in this table but a number in
        // T_PM_ROLE.
        if (!r.imageName.isEmpty())
            images.append(QVariantList{QString::number(r.id), r.imageName});
    }
    for (const SimAgentProfile& a : t.agents) {
        staffRoles.append(QVariantList{int(a.workNo), a.roleId});
        permitted.append(QVariantList{int(config.supervisorWorkNo), int(a.workNo)});
    }
    for (const SimWorkGroup& g : t.workGroups) {
        groups.append(QVariantList{int(g.id), g.name});
        orgas.append(QVariantList{int(g.id), g.name});
        roleGroups.append(QVariantList{QString::number(g.id), QString(g.name + QStringLiteral("话务组"))});
    }
    for (const SimSkill& k : t.skills)
        skills.append(QVariantList{int(k.id), k.name});
    s.insertRows(QStringLiteral("T_PM_ROLE"), QStringLiteral("ROLEID, ROLENAME"), 2, roles);
    s.insertRows(QStringLiteral("EVALUAT_ROLEIMAGE"), QStringLiteral("ROLEID, IMAGENAME"), 2, images);
    s.insertRows(QStringLiteral("T_PM_STAFFROLE"), QStringLiteral("STAFFNO, ROLEID"), 2, staffRoles);
    s.insertRows(QStringLiteral("T_PM_WORKGROUP"), QStringLiteral("ID, Name"), 2, groups);
    s.insertRows(QStringLiteral("T_PM_ORGA"), QStringLiteral("ORGAID, ORGANAME"), 2, orgas);
    s.insertRows(QStringLiteral("T_PM_SKILL"), QStringLiteral("SKILLID, SKILLNAME"), 2, skills);
    s.insertRows(QStringLiteral("T_QC_CANEVTSTAFF"), QStringLiteral("QCWORKNO, CCSWORKNO"), 2, permitted);
    s.insertRows(QStringLiteral("RoleGroup"), QStringLiteral("RoleGroup_ID, RoleGroupDescription"), 2,
                 roleGroups);
}

void seedParameters(Seeder& s, const SimConfig& config)
{
    const QList<QVariantList> system = {
        {QStringLiteral("ORVSC"), 92, QStringLiteral("Y"), QStringLiteral("状态6显示为整理")},
        {QStringLiteral("ORVSC"), 125, QStringLiteral("1"), QStringLiteral("座席图显示图片")},
        {QStringLiteral("QC"), 6, QStringLiteral("Y"), QStringLiteral("中心监控功能")},
    };
    s.insertRows(QStringLiteral("T_Pub_SystemParam"), QStringLiteral("Class, ID, ParamValues, Description"),
                 4, system);
    const char* const params[][2] = {
        {"QUEHEI", "1605"},  {"SHOWMS", "1"},        {"AGENTF", "1"}, {"CTIIP", "239.255.42.1"},
        {"CTIPOR", "18101"}, {"QUEUE", "6581,6582"}, {"NOTSQU", "0"}, {"QUEIP", "127.0.0.1"},
        {"QUEPOT", "18102"}, {"SCRTIM", "5"},        {"CUSTIF", ""},  {"CUSTMS", "0"},
        {"PLAYBP", "0"},     {"SOFAGN", "0"},        {"AUXLMT", "1"}, {"AUXIP", "239.255.42.2"},
        {"AUXPOR", "18103"}, {"AUXLOC", "18104"},    {"REGAGT", ""},  {"LOGSTS", "1"},
        {"CTILOG", "1"},     {"KHNEOL", "1"},        {"VIECOP", "1"}, {"LISTEN", "1"},
        {"SCCOFI", ".wav"},
    };
    QList<QVariantList> rows;
    for (const auto& p : params)
        rows.append(QVariantList{QString::fromLatin1(p[0]), QString::fromLatin1(p[1]), QString()});
    // Kept out of the list above because it depends on the config: for seed 1 the value is
    // 5900,v435761.
    rows.append(QVariantList{QStringLiteral("PORPWD"),
                             QString(QStringLiteral("5900,") + viewerPassword(config)), QString()});
    s.insertRows(QStringLiteral("SYSC_PARAMETER"),
                 QStringLiteral("PARAMETER_ID, PARAMETERVALUE, DESCRIPTION"), 3, rows);
}

// Each agent gets a Staff row and an extension-to-PC row; only those on duty get a login row, so
// WORKSTATUS and Online_Login agree.
void seedStaff(Seeder& s, const Topology& t)
{
    QList<QVariantList> staff, online, dnIp;
    // Digits and colons are not format letters, so this is today's date with a fixed 08:00:00,
    // whatever the hour of seeding.
    const QString loginTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd 08:00:00"));
    for (const SimAgentProfile& a : t.agents) {
        const QString agentId = QString::number(a.workNo);
        // workGroup is an index into t.workGroups, not an id, and must be in range; the id found
        // there matches the RoleGroup_ID written by seedRolesAndGroups.
        staff.append(QVariantList{a.staffId, agentId, a.name, a.extension,
                                  a.onDuty ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"),
                                  QString::number(t.workGroups[a.workGroup].id)});
        if (a.onDuty)
            online.append(QVariantList{agentId, a.pcIp, QStringLiteral("------"), loginTime});
        dnIp.append(QVariantList{a.extension, a.pcIp});
    }
    s.insertRows(QStringLiteral("Staff"),
                 QStringLiteral("Staff_ID, Agent_ID, StaffName, EXTENSION, WORKSTATUS, RoleGroup_ID"), 6,
                 staff);
    s.insertRows(QStringLiteral("Online_Login"), QStringLiteral("Agent_id, HostIP, Project_ID, LoginTime"), 4,
                 online);
    s.insertRows(QStringLiteral("DN_IP_Relation"), QStringLiteral("DN, IP"), 2, dnIp);
}

} // namespace

// Leaves the password out; openDatabase puts this text into its error message.
QString DbUrl::displayText() const
{
    if (!isPostgres())
        return QStringLiteral("sqlite:") + database;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

// Splits a PostgreSQL address with QUrl, strips the SQLite prefixes, and takes text without a
// scheme as an SQLite path. Text it cannot use, an empty path included, comes back as a DbUrl with
// nothing filled in, so check isValid before use, as openDatabase does.
DbUrl parseDbUrl(const QString& text)
{
    DbUrl url;
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("postgresql://")) || t.startsWith(QLatin1String("postgres://"))) {
        const QUrl u(t);
        if (!u.isValid() || u.host().isEmpty())
            return url;
        url.driver = QStringLiteral("QPSQL");
        url.host = u.host();
        url.port = u.port(5432);
        url.user = u.userName();
        url.password = u.password();
        url.database = u.path().mid(1);
        if (url.database.isEmpty())
            url.database = QStringLiteral("postgres");
        return url;
    }
    QString path = t;
    if (path.startsWith(QLatin1String("sqlite://")))
        path = path.mid(9);
    else if (path.startsWith(QLatin1String("sqlite:")))
        path = path.mid(7);
    else if (path.contains(QLatin1String("://")))
        return url; // an engine we do not speak
    if (!path.isEmpty()) {
        url.driver = QStringLiteral("QSQLITE");
        url.database = path;
    }
    return url;
}

// A slash is added only where it is missing: data and data/ both give sqlite:data/monvista-sim.db.
// With no directory the path stays relative to the working directory.
QString defaultDbUrl(const QString& programDir)
{
    QString dir = programDir;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return QStringLiteral("sqlite:") + dir + QStringLiteral("monvista-sim.db");
}

namespace {

// The file holds the viewer's password: owner-only, as SystemDB.ini. SQLite gives its journal the
// mode of the database file, so the journal follows.
bool restrictToOwner(const QString& path, QString* error)
{
    if (path.isEmpty() || path.startsWith(u':') || path.startsWith(QLatin1String("file:")))
        return true; // in memory, or a URI whose options SQLite reads itself
    constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    // A missing file is created empty, so the narrow mode holds before SQLite writes anything;
    // SQLite takes an empty file as a new database. NewOnly makes this fail if another process
    // creates the file in between.
    const bool ok = file.exists() ? file.setPermissions(kOwnerOnly)
                                  : file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
    if (!ok && error)
        *error = QStringLiteral("sqlite:") + path + QStringLiteral(": ") + file.errorString();
    return ok;
}

} // namespace

// The connection stays registered with Qt under connectionName, which is how a caller reaches it
// afterwards, since only success or failure is returned. error may be null.
bool openDatabase(const DbUrl& url, const QString& connectionName, QString* error)
{
    if (!url.isValid()) {
        if (error)
            *error = QStringLiteral("unknown database location");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(url.driver)) {
        if (error)
            *error = QStringLiteral("Qt SQL driver %1 is not installed").arg(url.driver);
        return false;
    }
    // Must come before db.open(), which would create a missing file itself with the process's
    // default mode.
    if (!url.isPostgres() && !restrictToOwner(url.database, error))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(url.driver, connectionName);
    db.setDatabaseName(url.database);
    if (url.isPostgres()) {
        db.setHostName(url.host);
        db.setPort(url.port);
        db.setUserName(url.user);
        db.setPassword(url.password);
    }
    if (!db.open()) {
        if (error)
            *error = url.displayText() + QStringLiteral(": ") + db.lastError().text();
        return false;
    }
    // SQLite then waits up to 5000 ms for another connection's lock before reporting the database
    // busy. The setting belongs to the connection, so it is made at each open.
    if (!url.isPostgres()) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    }
    return true;
}

QStringList schemaTables()
{
    QStringList names;
    for (const TableDef& t : kTables)
        names << QString::fromLatin1(t.name);
    return names;
}

// Run this before seedDatabase, whose DELETEs need the tables. An existing table is left as it is,
// so a column changed in kTables does not reach a database that already has that table. Stops at
// the first failure.
bool createSchema(const QSqlDatabase& db, QString* error)
{
    for (const TableDef& t : kTables) {
        QSqlQuery q(db);
        const QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                                .arg(QString::fromLatin1(t.name), QString::fromLatin1(t.columns));
        if (!execBound(q, sql, {}, error))
            return false;
    }
    return true;
}

// Deletes and inserts share one transaction, so after a failure the old rows are still there. db
// is taken by value because transaction, commit and rollback are not const; the copy uses the same
// connection.
bool seedDatabase(QSqlDatabase db, const Topology& topology, const SimConfig& config, QString* error)
{
    if (alreadySeeded(db, config))
        return true;
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    Seeder s(db, error);
    // Old rows must go first: the tables declare no keys that would stop duplicates.
    for (const char* table : kSeededTables)
        s.run(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
    seedSeatMap(s, topology, config);
    seedRolesAndGroups(s, topology, config);
    seedParameters(s, config);
    seedStaff(s, topology);
    if (!s.ok()) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

// Two numbers, then eleven image paths numbered from 1: status 0 gives AgentStatus1.bmp and status
// 10 gives AgentStatus11.bmp. Each item ends in a comma, the last one too.
QString seatMapOptionsText()
{
    QString text = QStringLiteral("16,48,");
    for (int status = 0; status < 11; ++status)
        text += QStringLiteral("<ORVSC>\\Image\\AgentStatus%1.bmp,").arg(status + 1);
    return text;
}

namespace {

// Position just after the first statement: skips quoted texts and comments.
qsizetype firstStatementEnd(const QString& sql)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // A doubled quote, as in 'it''s', ends one text and at once starts another, so it
            // needs no case of its own. An unclosed quote runs to the end.
            for (++i; i < n && sql.at(i) != c; ++i) {
            }
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // Stops on the slash of the closing mark, which the loop's ++i then passes; an
            // unclosed comment takes the rest of the text.
            i = end < 0 ? n : end + 1;
        } else if (c == u';') {
            return i;
        }
    }
    return n;
}

} // namespace

// Semicolons and spaces may follow the statement: SELECT 1;; passes, SELECT 1; SELECT 2 does not.
// SELECT ';' passes because the quoted semicolon is skipped. Other text after the semicolon, even
// a comment, gives false, as do an empty text and a lone semicolon.
bool isSingleStatement(const QString& sql)
{
    const qsizetype end = firstStatementEnd(sql);
    if (end >= sql.size())
        return !sql.trimmed().isEmpty();
    for (qsizetype i = end; i < sql.size(); ++i) {
        if (!sql.at(i).isSpace() && sql.at(i) != u';')
            return false;
    }
    return !sql.left(end).trimmed().isEmpty();
}

// The first word, cut at whitespace and upper-cased, decides: select 1 gives SELECT and passes,
// while UPDATE does not, nor does a text that opens with a comment.
bool isSingleSelect(const QString& sql)
{
    if (!isSingleStatement(sql))
        return false;
    const QString head = sql.trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    return head == QLatin1String("SELECT") || head == QLatin1String("WITH");
}

// Values are bound by position from 0, so the ? marks must follow the order of params. After
// success the query stands before its first row and the caller steps with next; after failure
// *error, if given, holds the driver's text.
bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& params, QString* error)
{
    // Without values the text runs as it is: PostgreSQL cannot prepare every statement (DDL).
    bool ok = params.isEmpty() ? query.exec(sql) : query.prepare(sql);
    if (ok && !params.isEmpty()) {
        for (int i = 0; i < params.size(); ++i)
            query.bindValue(i, params.at(i));
        ok = query.exec();
    }
    if (!ok && error)
        *error = query.lastError().text();
    return ok;
}

// Expects a query already executed and not yet stepped: reading goes on from the current position,
// so rows taken earlier would be missing. A result without rows still gives its field names.
platform::DataPacket toDataPacket(QSqlQuery& query)
{
    platform::DataPacket packet;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        packet.fieldNames << record.fieldName(i);
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row << query.value(i);
        packet.rows.append(row);
    }
    return packet;
}

} // namespace sim

namespace sim {

// Gives code outside this unit the file-local formula, so its password matches the PORPWD row
// seeded for the same config.
QString viewerPasswordOf(const SimConfig& config)
{
    return viewerPassword(config);
}

} // namespace sim
