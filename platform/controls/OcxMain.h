#pragma once

// The agent monitor control: one row per extension with its agent, caller (ANI), called number
// (DNIS), report and status, recording and time-out mark. Its context menu raises the
// supervisor's requests as signals; the host answers through the result arguments.

#include "platform/controls/ControlTexts.h"
#include "platform/controls/GridRowIndex.h"

#include <QHash>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QTableWidget;

namespace platform {

class AdoConnection;

class OcxMain final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int DisplayOption READ DisplayOption WRITE setDisplayOption)
public:
    enum Column
    {
        ColExtension,
        ColAgentId,
        ColName,
        ColAni,
        ColDnis,
        ColReport,
        ColStatus,
        ColRecording,
        ColTimeout,
        ColumnCount
    };
    // DisplayOption bits.
    static constexpr int HideCallNumbers = 1; // ANI and DNIS
    static constexpr int HideRecording = 2;
    // Rows for extensions the staff list did not name. Every agent who signs in later gets one;
    // work numbers are 16-bit, so no centre signs in more agents than this, and only a flood of
    // made-up extensions stops here.
    static constexpr int kMaxUnknownExtensions = 65536;

    explicit OcxMain(QWidget* parent = nullptr);
    ~OcxMain() override;

    int DisplayOption() const { return m_displayOption; }
    void setDisplayOption(int option);
    // The language of the grid's headers, menu and texts; Chinese until the host sets another.
    ControlLanguage language() const { return m_language; }
    void setLanguage(ControlLanguage language);

    // Fills the grid with the online staff by extension; 1 done, -1 failed (see lastError()).
    Q_INVOKABLE int StartMonitor(platform::AdoConnection* connection, const QString& userKey);
    Q_INVOKABLE void Activate();
    Q_INVOKABLE void SetTelephonyReady(bool ready);
    // Makes the row of the extension (else of the agent ID) current; false when neither is shown.
    Q_INVOKABLE bool LocateAgent(const QString& dn, const QString& agentId);
    Q_INVOKABLE void AgentTimeout(const QString& agentId, int status);
    Q_INVOKABLE void ChangeAgent(const QString& extension, const QString& ani, int reportId,
                                 const QString& agentId, const QString& reserved, const QString& dnis);
    // An agent ID of the form "DN:(extension)" names the row by its extension.
    Q_INVOKABLE void RecordAgent(const QString& agentId, int flag, const QString& channelId,
                                 const QString& ani, const QString& dnis, const QString& recordGuid);

    // Names shown in the status column by report ID; the number itself where none is given.
    // Until set, the status codes 0 to 10 show their names.
    void setReportNames(QHash<int, QString> names)
    {
        m_reportNames = std::move(names);
        m_customReportNames = true;
    }
    static QHash<int, QString> defaultReportNames(ControlLanguage language = ControlLanguage::Chinese);
    // Notifications dropped because their extension would have passed the limit of rows for
    // unknown extensions (kMaxUnknownExtensions unless set; a new StartMonitor counts afresh).
    qint64 droppedNotifications() const { return m_dropped; }
    int unknownExtensionLimit() const { return m_unknownLimit; }
    void setUnknownExtensionLimit(int limit) { m_unknownLimit = limit; }
    bool isActive() const { return m_active; }
    // The operations that go through the CTI session or the soft phone are offered only while
    // telephony is ready; until then they are greyed and the menu says that registering comes first.
    bool isTelephonyReady() const { return m_telephonyReady; }
    QString userKey() const { return m_userKey; }
    QString lastError() const { return m_lastError; }
    int rowOfExtension(const QString& extension) const;
    int rowOfAgent(const QString& agentId) const;
    QString cellText(int row, Column column) const;
    QMenu* contextMenu() const { return m_menu; }

Q_SIGNALS:
    // In the order of the control's event interface.
    void TakeOverRequest(const QString& agentId, const QString& dn, int& result);
    void HangUpRequest();
    void ForceNotReadyRequest(const QString& agentId, const QString& dn);
    void ForceReadyRequest(const QString& agentId, const QString& dn);
    void ForceDisconnectRequest(const QString& agentId, const QString& dn, int& result);
    void ForceLogoutRequest(const QString& agentId, const QString& dn, int& result);
    void ListenRequest(const QString& first, const QString& second, int& result);
    void BargeInRequest(const QString& agentId, const QString& dn, int& result);
    void RegisterRequest(bool registered);
    void MakeCallRequest(const QString& number);
    void ScreenViewRequest(const QString& agentId, const QString& dn, const QString& reserved);
    void EvaluateRequest(const QString& agentId, const QString& dn, const QString& reserved,
                         const QString& recordGuid);
    // The first notification dropped since StartMonitor because the grid holds `limit` rows for
    // unknown extensions; raised once, the later drops are only counted.
    void UnknownExtensionLimitReached(int limit);

private:
    void buildMenu();
    QAction* addRowAction(const QString& name, ControlText text, void (OcxMain::*raise)());
    QString text(ControlText id) const { return controlText(id, m_language); }
    void applyTexts();
    void raiseTakeOver();
    void raiseHangUp();
    void raiseForceNotReady();
    void raiseForceReady();
    void raiseForceDisconnect();
    void raiseForceLogout();
    void raiseListen();
    void raiseBargeIn();
    void raiseRegister();
    void raiseMakeCall();
    void raiseScreenView();
    void raiseEvaluate();
    bool currentAgent(QString& agentId, QString& dn) const;
    void showResult(ControlText operation, int result);
    void updateStatusLine();
    void updateTelephonyActions();
    // -1 when the extension is new and no more rows may be added.
    int ensureRow(const QString& extension);
    void dropNotification();
    int appendRow(const QString& extension);
    void setCell(int row, Column column, const QString& text);
    void setAgentCell(int row, const QString& agentId);
    void watchRowMoves();
    void rebuildIndex() const;

    QTableWidget* m_grid;
    QLabel* m_statusLine;
    QMenu* m_menu;
    QAction* m_registerAction = nullptr;
    QAction* m_registerFirst = nullptr; // the hint at the top of the menu
    QList<QAction*> m_telephonyActions;
    QHash<QString, QString> m_names; // agent ID -> staff name
    QHash<int, QString> m_reportNames;
    bool m_customReportNames = false;      // names set by the host stay whatever the language
    QHash<QString, QString> m_recordGuids; // extension -> last recording's GUID
    // Kept by every change made here; rebuilt once after rows were moved or removed from outside.
    mutable GridRowIndex m_byExtension;
    mutable GridRowIndex m_byAgent; // trimmed agent ID
    mutable bool m_indexStale = false;
    int m_knownRows = 0; // rows of the staff list
    qint64 m_dropped = 0;
    int m_unknownLimit = kMaxUnknownExtensions;
    int m_displayOption = 0;
    ControlLanguage m_language = ControlLanguage::Chinese;
    bool m_active = false;
    bool m_telephonyReady = false;
    QString m_userKey;
    QString m_lastError;
};

} // namespace platform
