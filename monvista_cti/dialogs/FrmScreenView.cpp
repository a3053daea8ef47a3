#include "monvista_cti/dialogs/FrmScreenView.h"

#include "monvista_cti/dialogs/ScreenViewer.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/controls/MessageBoxes.h"
#include "platform/widgets/WindowHandle.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kButtonRow = 36; // pixels above the picture box
constexpr auto kCancelDescription = "Cancel was selected.";

QPushButton* taggedButton(const QString& text, const char* name, const QString& tag, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    Module1::setTag(button, tag);
    return button;
}

} // namespace

FrmScreenView::FrmScreenView(std::shared_ptr<MonvistaCtiContext> context, QWidget* parent)
    : QDialog(parent), m_context(std::move(context)), m_frame1(new QWidget(this)),
      m_cmdBegin(taggedButton(QStringLiteral("开始录屏"), "CmdBegin", QStringLiteral("130"), this)),
      m_cmdEnd(taggedButton(QStringLiteral("结束录屏"), "CmdEnd", QStringLiteral("131"), this)),
      m_lblRun(new QLabel(QStringLiteral("录屏中.........."), this)),
      m_cmdquit(taggedButton(QStringLiteral("退出"), "Cmdquit", QStringLiteral("133"), this))
{
    setObjectName(QStringLiteral("FrmScreenView"));
    setWindowTitle(QStringLiteral("屏幕监控"));
    Module1::setTag(this, QStringLiteral("129"));
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setAttribute(Qt::WA_OpaquePaintEvent);
    m_lblRun->setObjectName(QStringLiteral("lblRun"));
    Module1::setTag(m_lblRun, QStringLiteral("132"));
    int x = 4;
    for (QWidget* w : {static_cast<QWidget*>(m_cmdBegin), static_cast<QWidget*>(m_cmdEnd),
                       static_cast<QWidget*>(m_cmdquit), static_cast<QWidget*>(m_lblRun)}) {
        w->setGeometry(x, 4, 120, kButtonRow - 8);
        x += 124;
    }
    m_frame1->move(0, kButtonRow);
    resize(800, 600);

    connect(m_cmdBegin, &QPushButton::clicked, this, &FrmScreenView::CmdBegin_Click);
    connect(m_cmdEnd, &QPushButton::clicked, this, &FrmScreenView::CmdEnd_Click);
    connect(m_cmdquit, &QPushButton::clicked, this, &FrmScreenView::Cmdquit_Click);
    Form_Load();
}

FrmScreenView::~FrmScreenView()
{
    Form_Unload();
}

void FrmScreenView::Form_Load()
{
    Module1::ApplyResourceTexts(this);
    m_cmdEnd->hide();
    m_lblRun->hide();
    m_fileExtension = m_context->GetParameter(QStringLiteral("SCCOFI"));
    if (m_fileExtension.trimmed().isEmpty())
        m_fileExtension = QStringLiteral(".*");
}

bool FrmScreenView::Init(const QString& vServer, qint32 vPort, const QString& vPWD)
{
    m_viewer = std::make_unique<ScreenViewer>();
    if (m_viewer->Connect(vServer, vPort, vPWD, platform::handleOf(m_frame1)))
        return true;
    // The password is never written anywhere.
    m_context->writeMessage(QStringLiteral("Server:") + vServer + QStringLiteral(" Port:") +
                                QString::number(vPort) + QStringLiteral(" Password:"),
                            0);
    return false;
}

QString FrmScreenView::askFileName()
{
    const QString filter =
        QStringLiteral("VoiceFile (*") + m_fileExtension + QStringLiteral(")|*") + m_fileExtension;
    const auto chosen = platform::MessageBoxes::current().askSaveFileName(this, windowTitle(), filter);
    if (!chosen || chosen->isEmpty()) {
        m_context->writeMessage(
            QStringLiteral("GetSaveasFileName Error:") + QString::fromLatin1(kCancelDescription), 0);
        return {};
    }
    return *chosen;
}

void FrmScreenView::CmdBegin_Click()
{
    if (!m_viewer)
        return;
    const QString fileName = askFileName();
    if (fileName.isEmpty() || !m_viewer->StartRecord(fileName))
        return;
    m_cmdBegin->setEnabled(false);
    m_cmdEnd->show();
    m_lblRun->show();
    m_recording = 1;
}

void FrmScreenView::CmdEnd_Click()
{
    stopRecording();
}

void FrmScreenView::Cmdquit_Click()
{
    close();
}

void FrmScreenView::stopRecording()
{
    if (m_recording != 1)
        return;
    if (m_viewer)
        m_viewer->StopRecord();
    m_cmdBegin->setEnabled(true);
    m_cmdEnd->hide();
    m_lblRun->hide();
    m_recording = 0;
}

void FrmScreenView::Form_Unload()
{
    stopRecording();
}

void FrmScreenView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int height = this->height() - m_frame1->y();
    if (height >= 0)
        m_frame1->setGeometry(0, m_frame1->y(), width(), height);
}

void FrmScreenView::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QDialog::closeEvent(event);
}

void FrmScreenView::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}
