#pragma once
// TfrmAgentFigure, the seat-map monitor window. This is its frame: caption, use type, form style,
// start-up, the host events the bridge forwards, and the close protocol with the bridge.

#include <QByteArray>
#include <QMainWindow>
#include <QString>

class QObject;
class TOrvClient;

class TfrmAgentFigure : public QMainWindow
{
    Q_OBJECT

public:
    // owner: the bridge form, which frees the window; the Qt parent is the host's application window.
    explicit TfrmAgentFigure(QObject* owner);
    ~TfrmAgentFigure() override;

    QString sUseType;

    // 0 = normal top-level window, 1 = MDI child in the host frame's MDI area.
    int FormStyle() const { return m_formStyle; }
    void SetFormStyle(int style);

    void InitMonitor();
    // Shows the window, or brings it forward when it is already shown.
    void Show();

    void OrvClientReceiveMessage(TOrvClient* sender, int messageId, const QByteArray& data);
    void OrvClientReleaseSuccess(TOrvClient* sender);
    // Handler of message 2025: the host's menu rights changed.
    void UpdateRandomCheck();
    bool randomCheckAllowed() const { return m_randomCheckAllowed; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FreeMonitor();

    QObject* m_owner;
    int m_formStyle = 0;
    bool m_closed = false;
    bool m_randomCheckAllowed = false;
};
