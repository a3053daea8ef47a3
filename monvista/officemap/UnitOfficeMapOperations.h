#pragma once
// The supervisor operations of the agent menu popAgent: which host right enables which item, and
// the rule of the menus on their quality-check items.

#include <QtGlobal>

#include <array>

class QAction;
class OperationStatusLine;
class QLabel;
class QString;
class TOrvClient;

// Bit of the supervisor's call type that rules out starting an automatic real-time check.
inline constexpr qint32 kCallTypeNoAutoCheck = 0x00100000;

struct TAgentItemRight
{
    const char* item;  // objectName of the popAgent item
    const char* right; // host right asked with QueryComponentEnable
};

// Asked every time popAgent opens.
inline constexpr std::array<TAgentItemRight, 9> kAgentItemRights = {{
    {"pmiInsert_old", "actPhoneInsert"},
    {"pmiGetPhone_old", "actForceGetPhone"},
    {"N2_old", "actPhoneRealse"},
    {"pmiForceFree_old", "actForceFree"},
    {"pmiForceBusy_old", "actForceBusy"},
    {"pmiForceOut_old", "actForceOut"},
    {"pmiMonitor_old", "actVNC"},
    {"pmiListen_old", "actPhoneMonitor"},
    {"pmiInCall_old", "actCallInner"},
}};

// A quality-check item of the menus as the popup rules on it; a missing item is skipped.
void SetQcItemEnabled(QAction* item, bool on);

// Shows text in the window's status line (none: nothing shown); paintNow paints it before a host
// call that may block the event loop.
void ShowStatusLine(OperationStatusLine* line, const QString& text, bool paintNow = false);
// "正在<verb>，工号: <n> …", painted at once.
void ShowOperationStarted(OperationStatusLine* line, const QString& verb, const QString& workNoText);
// "<verb>失败，工号: <n>：<reason>" in the status line and the host's default log (no client: not
// logged).
void ShowOperationFailed(OperationStatusLine* line, TOrvClient* client, const QString& verb,
                         const QString& workNoText, const QString& reason);
