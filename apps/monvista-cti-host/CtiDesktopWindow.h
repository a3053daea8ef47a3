#pragma once

// The CTI desktop's main window: the add-in's window inside it, a status line with the latest
// notices of the desktop, and closing it closes the add-in (the break-request window goes with it)
// and then says closed(), on which the program ends.

#include <QMainWindow>
#include <QStringList>

namespace host {

class CtiDesktop;

class CtiDesktopWindow final : public QMainWindow
{
    Q_OBJECT
public:
    explicit CtiDesktopWindow(CtiDesktop& desktop, QWidget* parent = nullptr);

    static constexpr int kShownNotices = 3;

    // Shows the text in the status line, after the notices before it (kShownNotices in all).
    void tell(const QString& text);
    QString statusText() const;

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CtiDesktop& m_desktop;
    QStringList m_recent;
};

} // namespace host
