#pragma once

// The screen viewer object: shows the screen of an agent's PC in a window of ours and records
// it to a file. The agents' PCs are simulated: a connection is accepted when the address is an
// IP address, the port is valid and the desktop check (installed by the host) agrees; the viewer
// then draws that PC's simulated desktop once a second. A recording holds one PNG picture per
// second, one after another.

#include <QFile>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class ScreenViewer final : public QObject
{
    Q_OBJECT
public:
    // Whether the simulated PC at server:port lets this password in.
    using DesktopCheck = std::function<bool(const QString& server, int port, const QString& password)>;
    // nullptr: every well-formed address is let in.
    static void setDesktopCheck(DesktopCheck check);

    explicit ScreenViewer(QObject* parent = nullptr);
    ~ScreenViewer() override;

    // In the order of the viewer's interface.
    Q_INVOKABLE bool Connect(const QString& server, int port, const QString& password, quintptr windowHandle);
    Q_INVOKABLE bool StartRecord(const QString& fileName);
    Q_INVOKABLE void StopRecord();

    bool isConnected() const { return !m_target.isNull(); }
    // The PC connected to, and its port.
    QString server() const { return m_server; }
    int port() const { return m_port; }
    bool isRecording() const { return m_file.isOpen(); }
    int recordedFrames() const { return m_frames; }
    // The desktop as it is drawn now.
    QImage frame() const;
    // One tick of the viewer's clock: repaint, and add a picture to a running recording.
    void tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeFrame();

    QPointer<QWidget> m_target;
    QString m_server;
    int m_port = 0;
    QTimer m_timer;
    QFile m_file;
    int m_frames = 0;
};
