#pragma once

// Asks for an agent ID or an extension to locate in the agent monitor control. Confirming sets
// the Tag to "T", cancelling empties it; either only hides the window.

#include <QDialog>

class QLineEdit;
class QPushButton;

class FrmFind final : public QDialog
{
    Q_OBJECT
public:
    explicit FrmFind(QWidget* parent = nullptr);

    QLineEdit* TxtAgentID() const { return m_txtAgentID; }
    QLineEdit* TxtDN() const { return m_txtDN; }
    QString Tag() const;

protected:
    void reject() override;

private:
    void Form_Load();
    void CmdOk_Click();
    void CmdCancel_Click();

    QLineEdit* m_txtAgentID;
    QLineEdit* m_txtDN;
    QPushButton* m_cmdOk;
    QPushButton* m_cmdCancel;
};
