#pragma once
// TfrmAMMain, the hidden bridge form: owns the host's client component, starts the monitor window
// on the host's call and passes the host's events on to it. It makes the plug-in's context and
// hands it to the monitor window.

#include "monvista/host/MonvistaContext.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>

class TOrvClient;
class TfrmAgentFigure;

class TfrmAMMain final : public QWidget, public host::BridgeLink
{
    Q_OBJECT

public:
    struct TWindowEntry
    {
        QPointer<TfrmAgentFigure> form;
        QString caption; // at most 250 code-page bytes
        QString useType; // at most 250 code-page bytes
    };

    explicit TfrmAMMain(QWidget* owner = nullptr);
    ~TfrmAMMain() override;

    TOrvClient* OrvClient = nullptr;
    const std::shared_ptr<host::MonvistaContext>& Context() const { return m_context; }

    int FormStyle() const { return m_formStyle; }
    const QList<TWindowEntry>& WindowList() const { return m_windowList; }

    void OrvClientCalled(TOrvClient* sender, const QString& text, const QVariant& startParams,
                         QVariant& result);
    void OrvClientReceiveMessage(TOrvClient* sender, int messageId, const QByteArray& data);
    void OrvClientReleaseSuccess(TOrvClient* sender);
    void OrvClientChangeAfterCCSMenuClick(TOrvClient* sender);

    void setMonitorClosed(bool closed) override { m_monitorClosed = closed; }
    QWidget* bridgeWidget() override { return this; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void FormClose();
    bool checkStartParams(const QVariant& startParams);
    void openMonitor(const QVariant& startParams);
    void failStart(const QString& message);

    std::shared_ptr<host::MonvistaContext> m_context = std::make_shared<host::MonvistaContext>();
    int m_formStyle = 0;
    bool m_monitorClosed = false;
    bool m_closing = false;
    QList<TWindowEntry> m_windowList;
};

// The bridge; null when none exists.
extern TfrmAMMain* frmAMMain;
