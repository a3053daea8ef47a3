#pragma once

// The supervisor's window for the agents' break requests: it lists the requests and the breaks
// that ran over, both received from the auxiliary multicast group, answers the selected request
// to the group and logs every answer in T_AuxLog. It shows itself on top while requests wait.

#include "monvista_cti/aux/AuxSenderBudget.h"
#include "monvista_cti/module1/MonvistaCtiContext.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class DatagramReader;

namespace platform {
class MulticastSender;
class NotifyObject;
class OcxView;
} // namespace platform

namespace AuxDatagram {
struct Party;
struct Request;
} // namespace AuxDatagram

class FrmAux final : public QWidget
{
    Q_OBJECT
public:
    // Resource texts the window uses besides those of its controls' Tags.
    static constexpr int kCaptionText = 115;
    static constexpr int kSelectFirstText = 114;
    static constexpr int kSendFailedText = 119;
    static constexpr int kCannotHideText = 120;

    // Bounds of the two lists under a flood of datagrams: when full, the oldest row of the sender
    // holding the most rows goes (and is counted in the log), so a flood from one machine pushes out
    // only its own rows. A request row stands for one staff ID, so a centre's own requests stay far
    // below; time-outs are only a record for the supervisor to read and clear.
    static constexpr int kMaxRequestRows = 2000;
    static constexpr int kMaxTimeoutRows = 1000;

    // Request grid columns (row 0 is the header).
    enum RequestColumn
    {
        ColNo = 0,
        ColStaffId,
        ColRoleGroupId,
        ColTime,
        ColAgentId,
        ColName,
        ColExtension,
        ColPosition,
        ColRoleGroup,
        ColReason
    };

    // The context is the add-in's (never null); a context without host objects gives a window
    // that reads no names, logs nothing and writes no answers to the log table.
    explicit FrmAux(std::shared_ptr<MonvistaCtiContext> context, QWidget* parent = nullptr);
    ~FrmAux() override;

    // Loads the window: caption, the staff and role group names, both grids, the resource texts
    // and the receiver. Runs once; later calls do nothing.
    void Form_Load();
    // 1 when both receiving and sending are bound, -1 otherwise.
    qint32 InitMsg(const QString& vIP, qint32 vPort, const QVariant& vLocatePort);

    // One datagram as the receiver hands it over; `nSize` never reaches past `pbyte`.
    void AuxMsg_OnDataArrive(QByteArrayView pbyte, int nSize, const QString& bstrSourceIP);
    void OcxView1_SelChange();
    // A click on a request row fills the detail with that row.
    void OcxView1_Click();
    void CmdSend_Click();
    void CmdHide_Click();
    void CmdClear_Click();

    // Loaded, bound and hidden, as the CTI monitor window opens it.
    static std::unique_ptr<FrmAux> open(std::shared_ptr<MonvistaCtiContext> context, const QString& auxIp,
                                        qint32 auxPort, qint32 auxLocalPort);

    // Senders whose datagrams are heard; empty: every sender. Others are dropped and counted.
    void setAllowedSenders(const QList<QHostAddress>& senders) { m_allowedSenders = senders; }
    qint64 droppedSenderCount() const { return m_droppedSenders; }
    // Requests and time-outs one sender may have heard a second (AuxSenderBudget); what is over
    // is dropped before it is read, and counted.
    void setSenderBudget(int perSecond, int burst) { m_budget = AuxSenderBudget(perSecond, burst); }
    qint64 droppedFloodCount() const { return m_droppedFlood; }
    // Smaller bounds than the defaults above (at least 1 each).
    void setListLimits(int maxRequestRows, int maxTimeoutRows);
    qint64 droppedRequestCount() const { return m_droppedRequests; }
    qint64 droppedTimeoutCount() const { return m_droppedTimeouts; }

    const QHash<QString, QString>& staffNames() const { return m_staffNames; }
    const QHash<QString, QString>& roleGroupNames() const { return m_roleGroupNames; }
    // Controls and the receiver are also found by their names (objectName).
    platform::NotifyObject* auxMsg() const { return AuxMsg; }
    platform::MulticastSender* auxSender() const { return m_sender; }

private:
    void buildControls();
    QWidget* buildDetail();
    void layoutRequestGrid();
    void layoutTimeoutGrid();
    void loadDictionary(QHash<QString, QString>& dictionary, const QString& sql);
    void bringUp();

    bool withinBudget(quint16 kind, const QString& sender);
    // The oldest row of the sender that holds the most; senders: one per row from row 1 on.
    static int rowToDrop(const QStringList& senders);
    void receiveRequest(const DatagramReader& reader);
    void receiveAnswer(quint16 kind, const DatagramReader& reader);
    void receiveTimeout(const DatagramReader& reader);
    void updateRequestList(const AuxDatagram::Request& request);
    void removeRequest(const QString& staffId);
    void addTimeout(const AuxDatagram::Party& party);
    void dropOldestRequest();
    void dropOldestTimeout();
    void showDetail(int row);
    void clearDetail();

    bool sendAnswer(quint8 decision);
    void writeAuxLog(quint8 decision);
    void showMessage(const QString& text);

    std::shared_ptr<MonvistaCtiContext> m_context;
    QHash<QString, QString> m_staffNames;
    QList<QHostAddress> m_allowedSenders;
    qint64 m_droppedSenders = 0;
    AuxSenderBudget m_budget;
    QElapsedTimer m_clock;
    qint64 m_droppedFlood = 0;
    QString m_datagramSender;     // of the datagram being read
    QStringList m_requestSenders; // the sender of each request row, from row 1 on
    QStringList m_timeoutSenders; // the same for the time-out rows
    int m_maxRequestRows = kMaxRequestRows;
    int m_maxTimeoutRows = kMaxTimeoutRows;
    qint64 m_droppedRequests = 0;
    qint64 m_droppedTimeouts = 0;
    QHash<QString, QString> m_roleGroupNames;
    platform::NotifyObject* AuxMsg = nullptr;
    platform::MulticastSender* m_sender = nullptr;
    bool m_loaded = false;
    // Set while this window edits the request grid, so the grid's own selection signals wait.
    bool m_editingList = false;

    platform::OcxView* OcxView1 = nullptr;
    platform::OcxView* OcxView2 = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* Fradetail = nullptr;
    QLineEdit* TxtAgentID = nullptr;
    QLineEdit* TxtName = nullptr;
    QLineEdit* TxtExt = nullptr;
    QLineEdit* TxtRoleGroup = nullptr;
    QLineEdit* TxtResult = nullptr;
    QLineEdit* TxtNotes = nullptr;
    QRadioButton* Opt = nullptr;
    QRadioButton* OptRefuse = nullptr;
    QPushButton* CmdSend = nullptr;
    QPushButton* CmdHide = nullptr;
    QPushButton* CmdClear = nullptr;
};
