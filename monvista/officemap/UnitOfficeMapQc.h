#pragma once
// The real-time QC request state and the pieces both windows build from it. The monitor window
// owns the state; the office maps change it when they send or withdraw requests, and reach it
// through the library-level reference below (their library sits beneath the monitor window's).

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>

class QLabel;
class QTimer;

struct TQcRequestState
{
    // Work numbers with an outstanding request, decimal, joined by "," in the order sent.
    QString SendMsgStaffList;
    // Recording serial number of the last QC message (at most 18 characters).
    QString SerialNo;
    // Real-time evaluations in progress (0 or 1).
    int OnLineEva = 0;
    // The agent under real-time QC.
    int RtQcWorkNo = 0;
    // "0" automatic evaluation, anything else manual.
    QString FEvaType;
    // Seconds waited for an answer.
    int FRequestWait = 0;
    // Not owned: the monitor window's one-second request timer and its message line.
    QTimer* TimerRequestEvt = nullptr;
    QLabel* LbCheckMsg = nullptr;
};

// The open monitor window's request state; null while none is open.
TQcRequestState* QcRequestState();
void SetQcRequestState(TQcRequestState* state);

// How many numbers the list holds: one per "," plus one when text follows the last ",".
int QcStaffCount(const QString& list);
// Whether the work number is one of the list's numbers.
bool QcStaffListed(const QString& list, quint32 workNo);
// The list with the number appended (after a "," unless the list is empty).
QString QcStaffAppend(const QString& list, quint32 workNo);

// The 12-byte request to an agent's client: own work number, target work number, code 301.
QByteArray QcRequestMessage(qint32 ownWorkNo, qint32 targetWorkNo);

// The ten in-parameters of an evaluation in the evaluation library.
QVariant QcEvaluationParams(const QString& evaType, const QString& serialNo, const QString& workNo);
// The two out-parameters, cleared.
QVariant QcEvaluationResult();

inline const QString kQcEvaluationLibrary = QStringLiteral("Gradewell.dll");
