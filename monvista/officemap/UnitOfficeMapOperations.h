#pragma once
// The supervisor operations of the agent menu popAgent: which host right enables which item, and
// how the quality-check items of the same menus keep the state the menu gives them.

#include <QtGlobal>

#include <array>

class QAction;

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

// The quality-check items get their handlers with the QC dispatch. Until an item carries
// kQcHandledProperty it stays disabled; the state the menu wants for it is kept in kQcWantedProperty.
inline constexpr char kQcWantedProperty[] = "monvistaWanted";
inline constexpr char kQcHandledProperty[] = "monvistaHandled";

void SetQcItemEnabled(QAction* item, bool on);
// The state the menu last gave a QC item (false before it was ever set).
bool QcItemWanted(const QAction* item);
