#pragma once

// The CTI login: agent ID, password and agent group. Confirming sets the Tag to "T", cancelling
// empties it; either only hides the window, and the caller reads the boxes and lets it go.

#include <QDialog>

class QLineEdit;
class QPushButton;

class FrmLogin final : public QDialog
{
    Q_OBJECT
public:
    explicit FrmLogin(QWidget* parent = nullptr);

    QLineEdit* TxtName() const { return m_txtName; }
    QLineEdit* txtPassword() const { return m_txtPassword; }
    QLineEdit* Text1() const { return m_text1; }
    QString Tag() const;

protected:
    void reject() override;

private:
    void Form_Load();
    void CmdOk_Click();
    void CmdCancelChg_Click();

    QLineEdit* m_txtName;
    QLineEdit* m_txtPassword;
    QLineEdit* m_text1;
    QPushButton* m_cmdOk;
    QPushButton* m_cmdCancelChg;
};
