#pragma once

// Asks for an agent ID or an extension to locate in the agent monitor control. Confirming sets
// the Tag to "T", cancelling empties it; either only hides the window.

#include "monvista_cti/module1/MonvistaCtiContext.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

class FrmFind final : public QDialog
{
    Q_OBJECT
public:
    // The context is the add-in's (never null).
    explicit FrmFind(std::shared_ptr<MonvistaCtiContext> context, QWidget* parent = nullptr);

    QLineEdit* TxtAgentID() const { return m_txtAgentID; }
    QLineEdit* TxtDN() const { return m_txtDN; }
    QString Tag() const;

protected:
    void reject() override;

private:
    void Form_Load();
    void CmdOk_Click();
    void CmdCancel_Click();

    std::shared_ptr<MonvistaCtiContext> m_context;
    QLineEdit* m_txtAgentID;
    QLineEdit* m_txtDN;
    QPushButton* m_cmdOk;
    QPushButton* m_cmdCancel;
};
