/*
 * Brings up one supervisor's desktop around a single add-in, either with a simulated centre of its
 * own or against a shared one described by a grant. start() goes in a fixed order: centre,
 * SystemDB.ini, host interface, feed key, add-in, each step using what the one before left behind.
 * The destructor takes it down the other way round. Whether m_options.shared is set decides where
 * the ports, the login and the database come from.
 */
#include "apps/monvista-cti-host/CtiDesktop.h"

#include "platform/component/RunningObjectTable.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramDir.h"
#include "platform/core/SaveFile.h"
#include "platform/multicast/FeedKey.h"
#include "sim/db/SimDatabase.h"
#include "sim/servers/SimCtiServer.h"

#include <QDir>
#include <QFileInfo>

namespace host {

namespace {

const QString kSection = QStringLiteral("CTI");

// The add-in's database on a shared centre: selects through the pass-through, its one write as a
// statement the centre checks.
class CentreDatabase final : public platform::SqlExecutor
{
public:
    explicit CentreDatabase(std::shared_ptr<RemoteOrvBackend> remote) : m_remote(std::move(remote)) {}

    // The rows are appended to out, so the caller passes an empty one. On failure out is left
    // untouched.
    bool select(const QString& sql, const QVariantList& params, Rows& out, QString* error) override
    {
        platform::DataPacket packet;
        if (!m_remote->openBySql(QStringLiteral("ORVSC_SELFSQL"), sql, params, packet)) {
            *error = RemoteOrvBackend::lastSqlError();
            return false;
        }
        out.names = packet.fieldNames;
        for (const QVariantList& row : std::as_const(packet.rows))
            out.rows.append(QVector<QVariant>(row.begin(), row.end()));
        return true;
    }
    bool write(const QString& sql, const QVariantList& params, int* affected, QString* error) override
    {
        const int n = m_remote->writeStatement(sql, params);
        // A negative count stands for a refusal; 0 is a success that changed no row.
        if (n < 0) {
            *error = QStringLiteral("the centre refused the statement");
            return false;
        }
        *affected = n;
        return true;
    }

private:
    std::shared_ptr<RemoteOrvBackend> m_remote;
};

} // namespace

CtiDesktop::CtiDesktop(CtiDesktopOptions options)
    : m_options(std::move(options)), m_ctiPassword(sim::ctiRunPassword())
{
    // A reference into m_options, so the values filled in here are the ones startCentre() later
    // hands to the centre.
    sim::SimCallCentreOptions& centre = m_options.centre;
    if (centre.backend.dbUrl.isEmpty())
        centre.backend.dbUrl = sim::defaultDbUrl(platform::programDir());
    centre.feedsFromParameters = true;
    // Its datagrams are told apart from those of other centres on this machine.
    if (centre.feedKey == 0)
        centre.feedKey = platform::newFeedKey();
    // The same user and password go into SystemDB.ini for a centre of its own, which is how the
    // add-in gets past that centre's login.
    centre.ctiUser = QString::fromLatin1(kCtiUser);
    centre.ctiPassword = m_ctiPassword;
    if (m_options.componentFolder.isEmpty())
        m_options.componentFolder = platform::programDir();
}

CtiDesktop::~CtiDesktop()
{
    // The add-in is closed while the interface, the soft phone and the centre are all still there,
    // since closing it calls back into the host.
    close();
    m_addin.reset();
    // 0 means that start() never got as far as registering the soft phone.
    if (m_softPhoneCookie)
        platform::revokeRunningObject(m_softPhoneCookie);
    m_hostInterface.reset();
    m_centre.reset(); // last: the add-in's logout still reaches its CTI server
    // The default key belongs to the process, not to this object, so it is put back to 0 for
    // whatever is made next.
    platform::setDefaultFeedKey(0);
}

QString CtiDesktop::systemDbPath() const
{
    return QDir(m_options.componentFolder).filePath(QStringLiteral("SystemDB.ini"));
}

bool CtiDesktop::start(QString* error)
{
    // The || and && keep the order and stop at the first failure. A shared desktop skips
    // startCentre(), so m_centre stays null; otherwise writeSystemDb() needs the centre running to
    // learn its CTI port.
    if (!(m_options.shared || startCentre(error)) || !writeSystemDb(error) || !startHostInterface(error))
        return false;
    // Waits until the host interface is up, because notice() can write to the log only from then
    // on.
    if (m_centre) {
        for (const QString& warning : m_centre->warnings())
            notice(QStringLiteral("centre: ") + warning);
    }
    // The add-in's receivers and senders take the key of this desktop's centre when they are made.
    platform::setDefaultFeedKey(m_centre ? m_centre->options().feedKey : sharedFeedKey());
    return startAddin(error);
}

// What a shared centre wrote at its start; 0 (every datagram taken) when it wrote none.
quint64 CtiDesktop::sharedFeedKey() const
{
    auto rows = m_hostInterface->HostDatabase()->GetConnection()->Execute(
        QStringLiteral("SELECT PARAMETERVALUE FROM SYSC_PARAMETER WHERE PARAMETER_ID = ?"),
        {QString::fromLatin1(sim::kFeedKeyParameter)});
    // A failed query counts the same as a missing row, so the desktop still starts and takes every
    // datagram.
    if (rows->Failed() || rows->Eof())
        return 0;
    return platform::feedKeyFromText(rows->Fields(QStringLiteral("PARAMETERVALUE")).toString());
}

void CtiDesktop::notice(const QString& text)
{
    // Kept in the list in any case; the log and the callback get it only if they exist.
    m_notices.append(text);
    if (m_hostInterface)
        m_hostInterface->HostLogger()->WriteLine(text);
    if (m_options.onNotice)
        m_options.onNotice(text);
}

bool CtiDesktop::startCentre(QString* error)
{
    m_centre = std::make_unique<sim::SimCallCentre>(m_options.centre);
    if (m_centre->start())
        return true;
    *error = m_centre->errorText();
    return false;
}

// Section "CTI" points at the centre's CTI server; other sections and keys are kept. The file
// holds the server's password, so only its owner may read it.
bool CtiDesktop::writeSystemDb(QString* error) const
{
    const QString path = systemDbPath();
    platform::IniFile ini;
    ini.load(path);
    const auto& shared = m_options.shared;
    // Without a grant this reads the running centre's port and not the option, which may be 0 for
    // a free port. m_centre must not be null then.
    const QString port = QString::number(shared ? shared->ctiPort : m_centre->ctiPort());
    const QList<QPair<QString, QString>> keys{
        {QStringLiteral("AgentGroup"), QStringLiteral("1")},
        {QStringLiteral("DN"), shared ? shared->dn : QString::fromLatin1(kSupervisorDn)},
        {QStringLiteral("DNType"), QStringLiteral("1")},
        {QStringLiteral("CTIServer"),
         shared ? shared->ctiHost : m_options.centre.interfaceAddress.toString()},
        {QStringLiteral("CTIPort"), port},
        {QStringLiteral("CTIUserName"), shared ? shared->ctiUser : QString::fromLatin1(kCtiUser)},
        {QStringLiteral("CTIUserPW"), shared ? shared->ctiPassword : m_ctiPassword},
        {QStringLiteral("PBXType"), QStringLiteral("1")},
    };
    for (const auto& [key, value] : keys)
        ini.writeString(kSection, key, value);
    QString reason;
    const bool written = platform::saveFileAtomically(path, ini.toData(), &reason,
                                                      {QFileDevice::ReadOwner | QFileDevice::WriteOwner});
    if (!written)
        *error = QStringLiteral("could not write ") + reason;
    return written;
}

bool CtiDesktop::startHostInterface(QString* error)
{
    registerCtiHostClasses();
    const sim::SimCallCentreOptions& centre = m_options.centre;
    CtiHostSettings settings;
    const auto& shared = m_options.shared;
    settings.userName = QString::number(shared ? shared->workNo : centre.backend.config.supervisorWorkNo);
    settings.userKey = settings.userName;
    settings.logFolder = m_options.logFolder;
    settings.databaseUrl = centre.backend.dbUrl;
    // The add-in's SQL goes through the centre only when there is both a grant and a remote
    // backend; otherwise databaseUrl is what the interface has.
    if (shared && m_options.remote)
        settings.centreDatabase = std::make_shared<CentreDatabase>(m_options.remote);
    m_hostInterface = std::make_unique<CtiHostInterface>(settings);
    if (!m_hostInterface->start(error))
        return false;
    // The add-in hands its start name back when its window goes, often at shutdown when no event
    // loop runs any more: logged at once (a log line unloads nothing, so it is safe inside the call).
    QObject::connect(m_hostInterface->HostLoader(), &CtiLoader::releaseRequested, m_hostInterface.get(),
                     [this](const QString& name) {
                         m_hostInterface->HostLogger()->WriteLine(QStringLiteral("Released: ") + name);
                     });
    // The interface is the context object, so the connection is cut when it is reset and the
    // lambda cannot reach a logger that is gone.
    QObject::connect(&m_softPhone, &CESoftPhone::requested, m_hostInterface.get(),
                     [this](const QString& operation, const QStringList& arguments) {
                         m_hostInterface->HostLogger()->WriteLine(QStringLiteral("SoftPhone ") + operation +
                                                                  QLatin1Char(' ') + arguments.join(u','));
                     });
    // Makes the soft phone findable by its ProgID before the add-in starts. The cookie is needed
    // to take it out again.
    m_softPhoneCookie =
        platform::registerRunningObject(QString::fromLatin1(CESoftPhone::kProgId), &m_softPhone);
    return true;
}

bool CtiDesktop::startAddin(QString* error)
{
    m_addin = std::make_unique<CtiAddin>(m_options.addinLibrary, QString::fromLatin1(kProgId),
                                         QString::fromLatin1(kStartName));
    // start() runs only if create() has made the object. On failure m_addin stays set, and the
    // destructor closes it.
    return m_addin->create(error) && m_addin->start(*m_hostInterface, error);
}

// Takes a new grant from a shared centre by rewriting SystemDB.ini. The running add-in is not told
// here. A desktop with its own centre has no grant to replace, so it reports success.
bool CtiDesktop::updateGrant(const CentreGrant& grant, QString* error)
{
    if (!m_options.shared)
        return true;
    m_options.shared = grant;
    return writeSystemDb(error);
}

// Can be called more than once, as CtiAddin::close() remembers that it has run. The add-in object
// itself stays until the destructor.
void CtiDesktop::close()
{
    if (m_addin)
        m_addin->close();
}

} // namespace host
