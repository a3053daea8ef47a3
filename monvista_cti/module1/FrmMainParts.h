#pragma once

// The state of the CTI monitor window FrmMain that its parts share, and the interface through
// which FrmMain creates and connects the parts built in other folders: the CTI session
// (mCTIInfo), the handlers of the monitor control's and the multicast channel's events, and the
// hidden auxiliary request window. FrmMain owns the state; the parts get it by reference, and
// with it the add-in's context, which they hand on to what they create.

#include "monvista_cti/module1/MonvistaCtiContext.h"
#include "monvista_cti/multicast/cMonitorClass.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace platform {
class OcxMain;
class VantrelQueue;
} // namespace platform

// Extension -> agent ID, in the order of insertion; keys compared case-sensitively.
class AgentMapping final
{
public:
    // False (and nothing changes) when the key is already there: the first entry of a key wins.
    bool insert(const QString& extension, const QString& agentId);
    bool contains(const QString& extension) const { return m_index.contains(extension); }
    QString value(const QString& extension) const;
    int size() const { return static_cast<int>(m_entries.size()); }
    const QList<QPair<QString, QString>>& entries() const { return m_entries; }
    void clear();

private:
    QList<QPair<QString, QString>> m_entries;
    QHash<QString, int> m_index;
};

// The CTI session as FrmMain uses it; cCTIInfo offers it.
class CtiSession
{
public:
    virtual ~CtiSession() = default;
    // 1 logged out, -1 refused, 0 when no DN was registered or on an error.
    virtual qint32 Logout() = 0;
};

struct FrmMainState
{
    static constexpr qint32 kDefaultQueueHeight = 1605; // twips

    // First, so that it outlives the parts below that hold on to it.
    std::shared_ptr<MonvistaCtiContext> context;
    QWidget* window = nullptr;
    qint32 QueueHeight = kDefaultQueueHeight;
    AgentMapping AgentMap;
    qint32 AgentIdMode = 0;
    QPointer<QObject> SoftPhone;
    qint32 SoftPhoneAttached = 0;
    platform::OcxMain* OcxMain1 = nullptr;
    platform::VantrelQueue* VantrelQueue1 = nullptr;
    std::unique_ptr<cMonitorClass> mMonitorClassAgent;
    std::unique_ptr<CtiSession> mCTIInfo;
    std::unique_ptr<QWidget> FrmAux;
};

// What FrmMain asks of its parts. Each call may throw std::exception; FrmMain reports it as the
// step's failure. The defaults do nothing, for parts not (yet) present.
class FrmMainParts
{
public:
    virtual ~FrmMainParts() = default;

    // Once, when the window has its controls: connect OcxMain1's events to their handlers.
    virtual void connectControlEvents(FrmMainState& state) { (void)state; }
    // After mMonitorClassAgent is created and before it starts: connect its events.
    virtual void connectMulticastEvents(FrmMainState& state) { (void)state; }
    // The handler of mMonitorClassAgent's ChangeAgentID; the load also pushes the agent map through it.
    virtual void changeAgentID(FrmMainState& state, const QString& vAgentID, const QString& vExtension,
                               const QString& vANI, const QString& vDNIS, qint16 vReportID)
    {
        (void)state, (void)vAgentID, (void)vExtension, (void)vANI, (void)vDNIS, (void)vReportID;
    }
    // A new CTI session, not connected; nullptr when there is none.
    virtual std::unique_ptr<CtiSession> createCtiSession(FrmMainState& state)
    {
        (void)state;
        return nullptr;
    }
    // Loads FrmAux, calls its InitMsg and leaves it hidden; nullptr when there is none.
    virtual std::unique_ptr<QWidget> openAuxWindow(FrmMainState& state, const QString& auxIp, qint32 auxPort,
                                                   qint32 auxLocalPort)
    {
        (void)state, (void)auxIp, (void)auxPort, (void)auxLocalPort;
        return nullptr;
    }
};
