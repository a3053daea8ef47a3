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

const QString kNotSet = QStringLiteral("Object variable or With block variable not set");

const QString kInsertAuxLog = QStringLiteral(
    "Insert into T_AuxLog (AuxLog_GUID,AgentID,StaffID,RoleGroup,Extension,PositionID,ExtraInfo,"
    "ProcessFlag,ProcessNotes,ProcessBy,ProcessDate) values (?,?,?,?,?,?,?,?,?,?,?)");

} // namespace

void FrmAux::CmdSend_Click()
{
    if (TxtExt->text().isEmpty() && Module1::tagOf(TxtAgentID).isEmpty()) {
        platform::msgBox(Module1::LoadResString(kSelectFirstText), platform::MsgButtons::Ok,
                         platform::MsgIcon::Information, Module1::globals().AppTitle, this);
        return;
    }
    const quint8 decision = OptRefuse->isChecked() ? 0 : 1;
    // Sending and logging are independent: a failed send is still logged, a failed log keeps the send.
    sendAnswer(decision);
    writeAuxLog(decision);
}

bool FrmAux::sendAnswer(quint8 decision)
{
    QString error;
    if (!m_sender) {
        error = kNotSet;
    } else {
        AuxDatagram::Answer answer;
        answer.decision = decision;
        answer.party.agentId = TxtAgentID->text();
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

void FrmAux::writeAuxLog(quint8 decision)
{
    const Module1::Globals& g = Module1::globals();
    QString error;
    if (!g.Connection || !g.Converter || !g.HostInterface) {
        error = kNotSet;
    } else {
        const QVariantList values = {
            g.Converter->NewGuid(),
            TxtAgentID->text(),
            Module1::tagOf(TxtAgentID),
            Module1::tagOf(TxtRoleGroup),
            TxtExt->text(),
            Module1::tagOf(Fradetail),
            g.Converter->PrepareText(TxtResult->text()),
            int(decision),
            g.Converter->PrepareText(TxtNotes->text()),
            g.HostInterface->HostUserKey(),
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
        const auto rs = g.Connection->Execute(kInsertAuxLog, values);
        if (rs->Failed())
            error = rs->Error();
    }
    if (!error.isEmpty())
        Module1::writeMessage(QStringLiteral("ErrDesc:") + error + QStringLiteral(" Sql:") + kInsertAuxLog,
                              0);
}
