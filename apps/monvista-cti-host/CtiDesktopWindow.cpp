#include "apps/monvista-cti-host/CtiDesktopWindow.h"

#include "apps/monvista-cti-host/CtiDesktop.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace host {

CtiDesktopWindow::CtiDesktopWindow(CtiDesktop& desktop, QWidget* parent)
    : QMainWindow(parent), m_desktop(desktop)
{
    setWindowTitle(QStringLiteral("CTI desktop"));
    resize(1000, 640);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(central);
    if (QWidget* form = desktop.form()) {
        setWindowTitle(form->windowTitle());
        form->setParent(central);
        layout->addWidget(form);
        form->show();
    }
    // A label rather than a passing message: a notice stays until the next one.
    auto* line = new QLabel(this);
    line->setObjectName(QStringLiteral("DesktopStatus"));
    statusBar()->addWidget(line, 1);
    for (const QString& notice : desktop.notices())
        tell(notice);
}

// The last few, so that a failure and its reason (the centre's word, then the add-in's box)
// are read together.
void CtiDesktopWindow::tell(const QString& text)
{
    m_recent.append(text);
    while (m_recent.size() > kShownNotices)
        m_recent.removeFirst();
    if (auto* line = findChild<QLabel*>(QStringLiteral("DesktopStatus")))
        line->setText(m_recent.join(QStringLiteral("  |  ")));
}

QString CtiDesktopWindow::statusText() const
{
    const auto* line = findChild<QLabel*>(QStringLiteral("DesktopStatus"));
    return line ? line->text() : QString();
}

void CtiDesktopWindow::closeEvent(QCloseEvent* event)
{
    // What the supervisor saw last, for a scripted run to check.
    if (const auto* grid = findChild<QTableWidget*>(QStringLiteral("AgentGrid")))
        m_desktop.hostInterface().HostLogger()->WriteLine(
            QStringLiteral("Agent grid at close: %1 rows").arg(grid->rowCount()));
    m_desktop.close();
    QMainWindow::closeEvent(event);
    Q_EMIT closed();
}

} // namespace host
