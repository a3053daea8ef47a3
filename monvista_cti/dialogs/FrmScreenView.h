#pragma once

// Shows the screen of an agent's PC through the screen viewer and records it to a file. The
// caller loads the window, connects it with Init and shows it modally when Init succeeds.

#include "monvista_cti/module1/MonvistaCtiContext.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class ScreenViewer;

class FrmScreenView final : public QDialog
{
    Q_OBJECT
public:
    // The context is the add-in's (never null).
    explicit FrmScreenView(std::shared_ptr<MonvistaCtiContext> context, QWidget* parent = nullptr);
    ~FrmScreenView() override;

    // Connects a new viewer to the PC; false (reported to the host, without the password) when
    // the connection fails.
    bool Init(const QString& vServer, qint32 vPort, const QString& vPWD);

    QWidget* Frame1() const { return m_frame1; }
    QPushButton* CmdBegin() const { return m_cmdBegin; }
    QPushButton* CmdEnd() const { return m_cmdEnd; }
    QLabel* lblRun() const { return m_lblRun; }
    QPushButton* Cmdquit() const { return m_cmdquit; }
    ScreenViewer* viewer() const { return m_viewer.get(); }
    QString fileExtension() const { return m_fileExtension; }
    int recordingFlag() const { return m_recording; }

    void CmdBegin_Click();
    void CmdEnd_Click();
    void Cmdquit_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void Form_Load();
    void Form_Unload();
    void stopRecording();
    QString askFileName();

    std::shared_ptr<MonvistaCtiContext> m_context;
    QWidget* m_frame1;
    QPushButton* m_cmdBegin;
    QPushButton* m_cmdEnd;
    QLabel* m_lblRun;
    QPushButton* m_cmdquit;
    std::unique_ptr<ScreenViewer> m_viewer;
    QString m_fileExtension;
    int m_recording = 0;
};
