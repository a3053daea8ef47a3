#include "monvista_cti/dialogs/ScreenViewer.h"

#include "platform/widgets/WindowHandle.h"

#include <QDateTime>
#include <QEvent>
#include <QHostAddress>
#include <QPainter>

namespace {

ScreenViewer::DesktopCheck& desktopCheck()
{
    static ScreenViewer::DesktopCheck check;
    return check;
}

constexpr int kFrameMs = 1000;

} // namespace

void ScreenViewer::setDesktopCheck(DesktopCheck check)
{
    desktopCheck() = std::move(check);
}

ScreenViewer::ScreenViewer(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &ScreenViewer::tick);
}

ScreenViewer::~ScreenViewer()
{
    if (m_target)
        m_target->removeEventFilter(this);
}

bool ScreenViewer::Connect(const QString& server, int port, const QString& password, quintptr windowHandle)
{
    QWidget* target = platform::widgetOf(windowHandle);
    if (!target || QHostAddress(server.trimmed()).isNull() || port < 1 || port > 65535)
        return false;
    if (desktopCheck() && !desktopCheck()(server.trimmed(), port, password))
        return false;
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    m_server = server.trimmed();
    m_port = port;
    m_target->installEventFilter(this);
    m_target->update();
    m_timer.start();
    return true;
}

bool ScreenViewer::StartRecord(const QString& fileName)
{
    if (!m_target || m_file.isOpen() || fileName.isEmpty())
        return false;
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    m_frames = 0;
    writeFrame();
    return true;
}

void ScreenViewer::StopRecord()
{
    if (m_file.isOpen()) {
        writeFrame();
        m_file.close();
    }
}

QImage ScreenViewer::frame() const
{
    const QSize size = m_target ? m_target->size().expandedTo(QSize(160, 120)) : QSize(320, 240);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x1e, 0x3a, 0x5f));
    QPainter p(&image);
    // A few windows, placed by the PC's address so each desktop looks its own.
    const uint seed = qHash(m_server);
    for (int i = 0; i < 3; ++i) {
        const int x = int((seed >> (i * 5)) % 40) * size.width() / 100;
        const int y = int((seed >> (i * 7)) % 40) * size.height() / 100 + 20;
        const QRect window(x, y, size.width() / 2, size.height() / 3);
        p.fillRect(window, QColor(0xf0, 0xf0, 0xf0));
        p.fillRect(window.adjusted(0, 0, 0, 18 - window.height()), QColor(0x33, 0x66, 0x99));
    }
    p.fillRect(QRect(0, size.height() - 24, size.width(), 24), QColor(0x20, 0x20, 0x20));
    p.setPen(Qt::white);
    p.drawText(QRect(6, size.height() - 24, size.width() - 12, 24), Qt::AlignVCenter | Qt::AlignLeft,
               m_server + QLatin1Char(':') + QString::number(m_port));
    p.drawText(QRect(6, size.height() - 24, size.width() - 12, 24), Qt::AlignVCenter | Qt::AlignRight,
               QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
    return image;
}

void ScreenViewer::tick()
{
    if (m_target)
        m_target->update();
    if (m_file.isOpen())
        writeFrame();
}

bool ScreenViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target && event->type() == QEvent::Paint) {
        QPainter p(m_target);
        p.drawImage(0, 0, frame());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ScreenViewer::writeFrame()
{
    if (frame().save(&m_file, "PNG"))
        ++m_frames;
}
