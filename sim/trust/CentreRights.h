#pragma once

// The names of the rights a centre grants per role. The supervisor operations keep the names of
// the desktop's menu actions (what QueryComponentEnable asks); the centre's own rights name what
// no menu action names.

#include <QString>
#include <QStringList>

namespace sim::rights {

inline const QString kListen = QStringLiteral("actPhoneMonitor");
inline const QString kScreen = QStringLiteral("actVNC");
inline const QString kInsert = QStringLiteral("actPhoneInsert");
inline const QString kTakeOver = QStringLiteral("actForceGetPhone");
inline const QString kRelease = QStringLiteral("actPhoneRealse");
inline const QString kForceFree = QStringLiteral("actForceFree");
inline const QString kForceBusy = QStringLiteral("actForceBusy");
inline const QString kForceOut = QStringLiteral("actForceOut");
inline const QString kCallInner = QStringLiteral("actCallInner");
// QC requests to agents and evaluations in the evaluation library.
inline const QString kQc = QStringLiteral("centreQc");
// Messages to an agent's desktop.
inline const QString kSendMessage = QStringLiteral("centreSendMsg");
// Rewriting the role-picture table.
inline const QString kRoleImages = QStringLiteral("centreRoleImages");
// Logging the answer to an agent's break request (the CTI desktop's T_AuxLog row).
inline const QString kAuxAnswer = QStringLiteral("centreAuxAnswer");

inline QStringList all()
{
    return {kListen,   kScreen,    kInsert, kTakeOver,    kRelease,    kForceFree, kForceBusy,
            kForceOut, kCallInner, kQc,     kSendMessage, kRoleImages, kAuxAnswer};
}

} // namespace sim::rights
