#pragma once

// One desktop's session with the shared centre, served to that connection only: the desktop signs
// in as its own supervisor, and every operation after that is checked here against the sign-in
// and the supervisor's rights, whatever the desktop asked before.

#include "host/centre/SharedFiles.h"
#include "rep_CentreSession_source.h"
#include "sim/servers/SimOrvBackend.h"
#include "sim/trust/CentreTrust.h"

#include <QPointer>
#include <QTimer>

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace sim {

// What a signed-in desktop is told: where the centre's CTI server is. The CTI master account and
// the database stay on the centre; a desktop gets a CTI token of its own.
struct CentreAddresses
{
    QString ctiHost;
    int ctiPort = 0;
};

// The files desktops copy from the centre's program folder (status pictures, floor plans, the
// work-order page): how each is listed, and its packed bytes, packed once when collected.
struct SharedFile
{
    host::wire::SharedFileEntry entry;
    QByteArray packed;
};

class CentreSession;
class CentrePush;
// The sessions signed in, by worker; one desktop per supervisor (the latest sign-in wins).
using SignedInSet = std::shared_ptr<QHash<quint16, CentreSession*>>;

class CentreSession final : public CentreSessionSource
{
    Q_OBJECT

public:
    // Each slot's parameter types, by the number the remote-objects layer invokes it under.
    static QList<QList<int>> slotSignatures();

    CentreSession(std::shared_ptr<SimOrvBackend> backend, CentreAddresses addresses,
                  std::shared_ptr<const CentreTrust> trust, const QHostAddress& peer, SignedInSet signedInSet,
                  std::shared_ptr<const QList<SharedFile>> files, CentrePush* push,
                  QObject* parent = nullptr);
    ~CentreSession() override;

    quint16 workNo() const { return m_workNo; }

    QVariantMap signIn(const QString& workNo, const QString& password) override;
    bool signOut() override;
    QVariantList sharedFiles() override;
    QByteArray fetchFile(const QString& path, qlonglong offset) override;

    void submitSql(int ticket, const QString& serverFlag, const QString& sql,
                   const QVariantList& params) override;
    QVariant openByServerFlag(const QString& serverFlag, const QString& paramText) override;
    bool commonMultiSql(const QString& serverFlag, const QVariantList& statements,
                        bool inTransaction) override;
    bool saveRoleImages(const QVariantList& entries) override;
    QVariant storeProcedure(const QString& name, const QString& paramText) override;
    QVariant callDll(const QString& libraryName, const QVariant& in, bool flag) override;
    QString getSysParam(const QString& paramClass, const QString& paramId) override;
    QVariant getPublicData(const QString& name) override;
    bool queryComponentEnable(const QString& actionName) override;

    QVariant queryAgentStatusEx2(const QVariantList& workNos) override;
    QString queryAgentIPAddress(int workNo) override;
    QByteArray querySysStatus() override;
    QByteArray queryCallStatisticsInfo() override;
    QVariant queryAcdIds() override;
    QByteArray querySkillQueueStat(int skillId) override;
    QByteArray querySkillInfo(int skillId) override;
    QVariant queryTotalAgentAbstract() override;
    bool subscribe() override;

    bool getIsSignin() override;
    bool getIsTalking() override;
    QString getWorkerNo() override;
    int getCallType() override;
    QByteArray getCallingInfo() override;

    bool monitorPhone(int workNo) override;
    bool monitorScreen(int workNo) override;
    bool orvscSendMsg(int workNo, const QString& text) override;
    bool beListen(const QString& workNo) override;
    bool doCcsForceFree(const QString& workNo) override;
    bool doCcsForceBusy(const QString& workNo) override;
    bool doCcsForceOut(const QString& workNo) override;
    int callInnerEx(const QString& workNo) override;
    bool doCcsPhoneInsert() override;
    bool doCcsForceGetPhone() override;
    bool releaseCall() override;
    bool sendCcsMessage(int targetWorkNo, const QByteArray& message) override;
    bool heartbeat() override;
    int writeStatement(const QString& sql, const QVariantList& params) override;

    // Another desktop signed in as this worker: this one is told and signed out.
    void takenOver();
    // How much of this session's connection is not sent yet (a slow desktop misses frames).
    void setPendingBytes(std::function<qint64()> pendingBytes) { m_pendingBytes = std::move(pendingBytes); }
    // One frame of the picture to this desktop.
    void push(const QByteArray& frame) { Q_EMIT pictureFrame(frame); }

private:
    bool signedIn() const { return m_workNo != 0; }
    // Signed in and granted the right (on that agent, 0: on none in particular); a refusal is logged.
    bool allowed(const QString& right, const char* operation, int agent = 0, const QString& target = {});
    bool allowedOn(const QString& right, const char* operation, const QString& agentText);
    bool ownWorkNo(const QString& text) const;
    std::shared_ptr<const CtiDesk> ctiDeskFor(quint16 workNo) const;
    bool mayCheck(quint16 agentWorkNo);
    void grantBus(QVariantMap& answer);
    void renewBus();
    void onDeskEvent(quint16 supervisor, int messageId, const QByteArray& record, bool release);

    std::shared_ptr<SimOrvBackend> m_backend;
    CentreAddresses m_addresses;
    std::shared_ptr<const CentreTrust> m_trust;
    QHostAddress m_peer;
    SignedInSet m_signedIn;
    std::shared_ptr<const QList<SharedFile>> m_files;
    QPointer<CentrePush> m_push;
    QByteArray m_busSeed; // this session's bus user, for its renewals; never logged
    QTimer* m_busRenewal = nullptr;
    std::function<qint64()> m_pendingBytes;
    quint16 m_workNo = 0;
    QString m_ctiToken;
    int m_sqlRunning = 0; // this session's statements queued or running
};

} // namespace sim
