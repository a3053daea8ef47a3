#pragma once

// The host package's backend when the call centre is a shared server (monvista-centre): every
// operation is a remote call to this desktop's session there. The session's replica lives on a
// thread of its own with its own event loop; a caller on any thread blocks until the answer or
// the time-out, after which the call fails as a failing host operation does. A lost connection
// is retried with growing pauses and the session signed in again; calls meanwhile fail at once.

#include "host/orvclient/OrvBackend.h"
#include "host/orvclient/CentreMirror.h"
#include "host/centre/RoleImageBatch.h"
#include "host/centre/SharedFiles.h"

#include <QHash>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

namespace platform {
class BusSubscriber;
}

namespace host {

class CentreLink;

struct RemoteCentreOptions
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    QString workNo;   // the supervisor this desktop signs in as
    QString password; // the supervisor's own password at the centre
    int callTimeoutMs = 5000;
    // A pass-through statement: the centre's own time limit (5 s by default) and some room.
    int sqlTimeoutMs = 15000;
    int retryFirstMs = 500;
    int retryMaxMs = 8000;
    // No message from the centre may be larger (a shared file comes in one answer).
    qint64 maxMessageBytes = 64 * 1024 * 1024;
    // TLS unless plain is asked for; the centre is trusted by caFile when given, else by the
    // certificate pinned in pinFile (pinned there on the first connection).
    bool plain = false;
    QString caFile;
    QString pinFile;
    // A beat every heartbeatMs; a centre that sends nothing for missedBeats beats less half a beat
    // (or does not finish a connection and sign-in in that time) is taken for gone and tried again.
    int heartbeatMs = 2000;
    int missedBeats = 3;
    // The link protocol this desktop speaks (tests try other ones).
    int protocolVersion = centre::kLinkProtocolVersion;
    // A data pass reads one view of the mirror for this long before it takes a newer one.
    int passViewMs = 250;
    // The bus to read the picture from (nodes nearest first, their CA); empty: the link's own
    // push. Used only when the centre grants a bus user at sign-in.
    QString busUrls;
    QString busCaFile;
};

// What the centre tells a signed-in desktop.
struct CentreGrant
{
    int workNo = 0;
    QString dn; // the desktop's own CTI extension
    QString ctiHost;
    int ctiPort = 0;
    QString ctiUser;     // the worker number
    QString ctiPassword; // this session's CTI token, never the CTI master password
    // This session's bus user when the centre publishes on a bus (the seed is a secret).
    QString busCentre;
    QByteArray busJwt, busSeed;
};

// One host event as the centre pushed it to this desktop.
struct OrvEvent
{
    enum class Kind
    {
        Message,
        ReleaseSuccess,
        ChangeAfterCcsMenuClick,
    };
    Kind kind = Kind::Message;
    int messageId = 0;
    QByteArray data;
};

class RemoteOrvBackend final : public OrvBackend
{
public:
    using EventObserver = std::function<void(const OrvEvent&)>;

    explicit RemoteOrvBackend(RemoteCentreOptions options);
    ~RemoteOrvBackend() override;
    RemoteOrvBackend(const RemoteOrvBackend&) = delete;
    RemoteOrvBackend& operator=(const RemoteOrvBackend&) = delete;

    // Connects and signs in, waiting at most timeoutMs; false with the reason (and the link goes on
    // trying in the background).
    bool start(int timeoutMs, QString* error);
    bool isUp() const;
    CentreGrant grant() const;
    // The last line the link reported.
    QString statusText() const;
    // Called on the link's thread each time the link comes up (true) or goes down, with a line
    // for the status bar and the log.
    void setStatusHook(std::function<void(bool up, const QString& text)> hook);
    // Every event is raised to this process's TOrvClients; the observer (on the link's thread)
    // sees them too, with the desktop they came to.
    void setEventObserver(EventObserver observer);
    // Copies the centre's shared files (pictures, floor plans, pages) into the folder, each only
    // when missing or different (by size and SHA-256), each through a temporary file renamed into
    // place; `copied`, when given, counts the files fetched.
    bool syncFiles(const QString& folder, QString* error, int* copied = nullptr);
    // Signs this desktop's supervisor out; the link stays down until start() again.
    void signOut();
    // One statement that writes, for the centre to run if it allows it; the rows changed, -1 when
    // refused or not answered.
    int writeStatement(const QString& sql, const QVariantList& params);
    // The centre's error for the last pass-through statement that failed on this thread.
    static QString lastSqlError();

    // The host frame's window list stays in this process.
    void setWindowHooks(std::function<void(platform::WindowHandle)> added,
                        std::function<void(platform::WindowHandle)> removed);

    bool openBySql(const QString& serverFlag, const QString& sql, const QVariantList& params,
                   platform::DataPacket& out) override;
    bool openByServerFlag(const QString& serverFlag, const QString& paramText,
                          platform::DataPacket& out) override;
    bool commonMultiSql(const QString& serverFlag, const QList<SqlStatement>& statements,
                        bool inTransaction) override;
    bool storeProcedure(const QString& name, const QString& paramText, QVariant& result) override;
    bool callDll(const QString& libraryName, const QVariant& in, QVariant& out, bool flag) override;
    QString getSysParam(const QString& paramClass, const QString& paramId) override;
    bool getPublicData(const QString& name, platform::DataPacket& out) override;
    bool queryComponentEnable(const QString& actionName, bool& enabled) override;

    bool queryAgentStatusEx2(const QList<quint16>& workNos, std::vector<TAgentStatusRec>& out) override;
    QString queryAgentIPAddress(int workNo) override;
    bool querySysStatus(TDBCCC_SYSTEM_INFO& out) override;
    bool queryCallStatisticsInfo(TDBCCC_CALL_STATIC_INFO& out) override;
    bool queryAcdIds(QList<int>& skillIds) override;
    bool querySkillQueueStat(int skillId, QByteArray& buffer) override;
    bool querySkillInfo(int skillId, TSkillInfoEx& out) override;
    bool queryTotalAgentAbstract(std::vector<TDBCCC_AGENT_ABSTRACT>& out) override;

    bool getIsSignin() override;
    bool getIsTalking() override;
    QString getWorkerNo() override;
    qint32 getCallType() override;
    bool getCallingInfo(TCallingInfo& out) override;

    bool monitorPhone(int workNo) override;
    bool monitorScreen(int workNo) override;
    bool orvscSendMsg(int workNo, const QString& text) override;
    bool beListen(const QString& workNo) override;
    bool doCcsForceFree(const QString& workNo) override;
    bool doCcsForceBusy(const QString& workNo) override;
    bool doCcsForceOut(const QString& workNo) override;
    qint16 callInnerEx(const QString& workNo) override;
    bool doCcsPhoneInsert() override;
    bool doCcsForceGetPhone() override;
    bool releaseCall() override;
    bool staffDoCcsPhoneRelease() override;
    bool sendCcsMessage(int targetWorkNo, const QByteArray& message) override;

    void addToWndList(platform::WindowHandle window) override;
    void removeFromWndList(platform::WindowHandle window) override;
    void writeLog(const QString& text, const QString& file) override;

    // The mirror of the centre's picture this desktop reads its passes from.
    CentreMirror& mirror() { return *m_mirror; }

    // How the picture reaches this desktop (for the status line and tests): "link" or "bus URL".
    QString pictureSource() const;

private:
    void startBus(const CentreGrant& grant);
    void renewBus(const QByteArray& jwt, const QByteArray& seed);
    bool fetchSharedFile(const wire::SharedFileEntry& entry, QByteArray& packed);
    bool saveRoleImages(const QList<RoleImageEntry>& entries);
    // The mirror's view this thread reads; the same one for passViewMs, so one pass reads one
    // frame boundary. Null before the first keyframe (calls then go to the centre).
    std::shared_ptr<const MirrorView> view();
    QString dottedText(quint32 ip);

    RemoteCentreOptions m_options;
    std::unique_ptr<CentreMirror> m_mirror;
    mutable std::mutex m_busLock;
    std::unique_ptr<platform::BusSubscriber> m_bus; // feeds the mirror when the centre grants a bus user
    QThread m_thread;
    CentreLink* m_link = nullptr; // lives on m_thread
    std::mutex m_cacheLock;       // the address texts
    QHash<quint32, QString> m_dotted; // address texts made so far
    std::mutex m_hookLock;
    std::function<void(platform::WindowHandle)> m_windowAdded;
    std::function<void(platform::WindowHandle)> m_windowRemoved;
};

} // namespace host
