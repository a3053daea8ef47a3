#pragma once
// TFormDebug ("FormDebug"): the diagnostic window of the monitor. It dumps the host's system status,
// agent abstracts and agent statuses into a memo, and sends a test message to an agent's client.
// The monitor window opens it modally (Action_Debug) and frees it when it closes.

#include <QByteArray>
#include <QDialog>
#include <QtGlobal>

#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TOrvClient;

namespace host {
class MonvistaContext;
}

class TFormDebug final : public QDialog
{
    Q_OBJECT

public:
    static constexpr int StatusPageSize = 100;

    // context: the plug-in's, whose client the queries go to; not owned.
    explicit TFormDebug(host::MonvistaContext* context, QWidget* parent = nullptr);

    // Runs the query of the selected list item.
    void Button1Click();
    void Button2Click();
    void Button3Click();

    void DumpSysStatus(TOrvClient* client);
    void DumpAgentAbstracts(TOrvClient* client);
    void DumpAgentStatuses(TOrvClient* client);

    // The work numbers of the last abstract dump, ascending.
    const std::vector<quint16>& WorkNos() const { return m_workNos; }

    // The 12-byte test message: sender, target and message ID, 32-bit little-endian each.
    static QByteArray TestMessage(qint32 sender, qint32 target, qint32 messageId);

    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button3 = nullptr;

private:
    void line(const QString& text);

    host::MonvistaContext* m_context;
    std::vector<quint16> m_workNos;
};
