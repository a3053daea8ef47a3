// Answering the selected request: the answer datagram to the group and the T_AuxLog row.

#include "host/ctihost/CtiConverter.h"
#include "host/ctihost/CtiHostInterface.h"
#include "monvista_cti/aux/AuxDatagram.h"
#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/controls/MessageBoxes.h"
#include "platform/multicast/MulticastSender.h"
#include "platform/sql/AdoConnection.h"

#include <QDateTime>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Shared error text for a missing sender and for missing host objects.
const QString kNotSet = QStringLiteral("Object variable or With block variable not set");

// The placeholders are filled by position: the eleven values in writeAuxLog must keep the order of
// these columns.
const QString kInsertAuxLog = QStringLiteral(
    "Insert into T_AuxLog (AuxLog_GUID,AgentID,StaffID,RoleGroup,Extension,PositionID,ExtraInfo,"
    "ProcessFlag,ProcessNotes,ProcessBy,ProcessDate) values (?,?,?,?,?,?,?,?,?,?,?)");

} // namespace

// Answers what the detail panel holds, not the grid row directly. The row is not removed here
// either: removeRequest takes it out when an answer datagram for that staff ID is received.
void FrmAux::CmdSend_Click()
{
    // Both must be empty to count as no selection, so a request with a staff ID but no extension
    // can still be answered.
    if (TxtExt->text().isEmpty() && Module1::tagOf(TxtAgentID).isEmpty()) {
        platform::msgBox(Module1::LoadResString(kSelectFirstText), platform::MsgButtons::Ok,
                         platform::MsgIcon::Information, m_context->appTitle(), this);
        return;
    }
    const quint8 decision = OptRefuse->isChecked() ? 0 : 1;
    // Sending and logging are independent: a failed send is still logged, a failed log keeps the send.
    sendAnswer(decision);
    writeAuxLog(decision);
}

// Fills the answer from the panel, builds it in the sender's buffer and sends that buffer, so
// nothing may write to the sender between the two steps. A failure is shown to the supervisor and
// returned as false.
bool FrmAux::sendAnswer(quint8 decision)
{
    QString error;
    if (!m_sender) {
        error = kNotSet;
    } else {
        AuxDatagram::Answer answer;
        answer.decision = decision;
        answer.party.agentId = TxtAgentID->text();
        // The IDs come from the tags showDetail stored: the boxes show the agent ID and the role
        // group's name, and the position has no box at all.
        answer.party.staffId = Module1::tagOf(TxtAgentID);
        answer.party.extension = TxtExt->text();
        answer.party.position = Module1::tagOf(Fradetail);
        answer.party.roleGroupId = Module1::tagOf(TxtRoleGroup);
        answer.comment = TxtNotes->text();
        if (!AuxDatagram::buildAnswer(*m_sender, answer, QDateTime::currentDateTime()))
            error = QStringLiteral("the answer does not fit its message");
        else if (!m_sender->SendMessage())
            error = m_sender->lastError();
    }
    if (error.isEmpty())
        return true;
    showMessage(Module1::LoadResString(kSendFailedText) + error);
    return false;
}

// Logs the panel's current content, so it has to run before the detail is cleared. It needs the
// connection, the converter for the GUID and the prepared texts, and the host interface for the
// user key; if one is missing, no row is written.
void FrmAux::writeAuxLog(quint8 decision)
{
    platform::AdoConnection* connection = m_context->connection();
    host::CtiConverter* converter = m_context->converter();
    host::CtiHostInterface* hostInterface = m_context->hostInterface();
    QString error;
    if (!connection || !converter || !hostInterface) {
        error = kNotSet;
    } else {
        const QVariantList values = {
            converter->NewGuid(),
            TxtAgentID->text(),
            Module1::tagOf(TxtAgentID),
            Module1::tagOf(TxtRoleGroup),
            TxtExt->text(),
            Module1::tagOf(Fradetail),
            converter->PrepareText(TxtResult->text()),
            int(decision),
            converter->PrepareText(TxtNotes->text()),
            hostInterface->HostUserKey(),
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
        const auto rs = connection->Execute(kInsertAuxLog, values);
        if (rs->Failed())
            error = rs->Error();
    }
    // A failure goes only to the message log, without a box for the supervisor. The logged
    // statement shows its placeholders, not the values.
    if (!error.isEmpty())
        m_context->writeMessage(QStringLiteral("ErrDesc:") + error + QStringLiteral(" Sql:") + kInsertAuxLog,
                                0);
}
