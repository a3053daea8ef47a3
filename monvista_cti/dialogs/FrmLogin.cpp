#include "monvista_cti/dialogs/FrmLogin.h"

#include "monvista_cti/dialogs/DialogSupport.h"
#include "monvista_cti/module1/Module1.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* taggedLabel(const QString& text, const QString& tag, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    Module1::setTag(label, tag);
    label->setBuddy(buddy);
    return label;
}

QLineEdit* namedEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

FrmLogin::FrmLogin(QWidget* parent)
    : QDialog(parent), m_txtName(namedEdit("TxtName", this)), m_txtPassword(namedEdit("txtPassword", this)),
      m_text1(namedEdit("Text1", this)), m_cmdOk(new QPushButton(QStringLiteral("确定(&O)"), this)),
      m_cmdCancelChg(new QPushButton(QStringLiteral("取消(&N)"), this))
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("注册CTI"));
    Module1::setTag(this, QStringLiteral("128"));
    // Every typed character shows as "*".
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    m_cmdOk->setObjectName(QStringLiteral("CmdOk"));
    Module1::setTag(m_cmdOk, QStringLiteral("121"));
    m_cmdOk->setDefault(true);
    m_cmdCancelChg->setObjectName(QStringLiteral("CmdCancelChg"));
    Module1::setTag(m_cmdCancelChg, QStringLiteral("122"));

    auto* form = new QFormLayout;
    form->addRow(taggedLabel(QStringLiteral("姓  名(&N):"), QStringLiteral("125"), m_txtName, this),
                 m_txtName);
    form->addRow(taggedLabel(QStringLiteral("密  码(&P):"), QStringLiteral("126"), m_txtPassword, this),
                 m_txtPassword);
    form->addRow(taggedLabel(QStringLiteral("技能组(&Z):"), QStringLiteral("127"), m_text1, this), m_text1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancelChg);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_cmdOk, &QPushButton::clicked, this, &FrmLogin::CmdOk_Click);
    connect(m_cmdCancelChg, &QPushButton::clicked, this, &FrmLogin::CmdCancelChg_Click);
    Form_Load();
}

QString FrmLogin::Tag() const
{
    return Module1::tagOf(this);
}

void FrmLogin::Form_Load()
{
    Module1::ApplyResourceTexts(this);
    adjustSize();
    dialogs::centreOnScreen(this);
}

void FrmLogin::CmdOk_Click()
{
    Module1::setTag(this, QStringLiteral("T"));
    hide();
}

void FrmLogin::CmdCancelChg_Click()
{
    Module1::setTag(this, QString());
    hide();
}

// The close box and Escape count as cancelling.
void FrmLogin::reject()
{
    CmdCancelChg_Click();
    QDialog::reject();
}
