#include "monvista_cti/dialogs/FrmFind.h"

#include "monvista_cti/dialogs/DialogSupport.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/controls/MessageBoxes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPleaseInputText = 124;

QLabel* taggedLabel(const QString& text, const QString& tag, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    Module1::setTag(label, tag);
    return label;
}

} // namespace

FrmFind::FrmFind(std::shared_ptr<MonvistaCtiContext> context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)), m_txtAgentID(new QLineEdit(this)),
      m_txtDN(new QLineEdit(this)), m_cmdOk(new QPushButton(QStringLiteral("确定(&O)"), this)),
      m_cmdCancel(new QPushButton(QStringLiteral("取消(&C)"), this))
{
    setObjectName(QStringLiteral("FrmFind"));
    setWindowTitle(QStringLiteral("查找"));
    Module1::setTag(this, QStringLiteral("123"));
    m_txtAgentID->setObjectName(QStringLiteral("TxtAgentID"));
    m_txtDN->setObjectName(QStringLiteral("TxtDN"));
    m_cmdOk->setObjectName(QStringLiteral("CmdOk"));
    Module1::setTag(m_cmdOk, QStringLiteral("121"));
    m_cmdOk->setDefault(true);
    m_cmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    Module1::setTag(m_cmdCancel, QStringLiteral("122"));

    auto* form = new QFormLayout;
    form->addRow(taggedLabel(QStringLiteral("工号："), QStringLiteral("103"), this), m_txtAgentID);
    form->addRow(taggedLabel(QStringLiteral("分机号："), QStringLiteral("105"), this), m_txtDN);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_cmdOk, &QPushButton::clicked, this, &FrmFind::CmdOk_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &FrmFind::CmdCancel_Click);
    Form_Load();
}

QString FrmFind::Tag() const
{
    return Module1::tagOf(this);
}

void FrmFind::Form_Load()
{
    Module1::ApplyResourceTexts(this);
    adjustSize();
    dialogs::centreOnScreen(this);
    Module1::setTag(this, QString());
}

void FrmFind::CmdOk_Click()
{
    if (m_txtAgentID->text().trimmed().isEmpty() && m_txtDN->text().trimmed().isEmpty()) {
        platform::msgBox(Module1::LoadResString(kPleaseInputText), platform::MsgButtons::Ok,
                         platform::MsgIcon::Information, m_context->appTitle(), this);
        return;
    }
    Module1::setTag(this, QStringLiteral("T"));
    hide();
}

void FrmFind::CmdCancel_Click()
{
    Module1::setTag(this, QString());
    hide();
}

void FrmFind::reject()
{
    CmdCancel_Click();
    QDialog::reject();
}
