#pragma once

// One add-in of the CTI desktop host: registered by its library, created by ProgID, started
// with the host's interface object, its window embedded by handle, let go with CloseMe.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace host {

class CtiHostInterface;

class CtiAddin final
{
public:
    CtiAddin(QString libraryPath, QString progId, QString startName);
    ~CtiAddin();
    CtiAddin(const CtiAddin&) = delete;
    CtiAddin& operator=(const CtiAddin&) = delete;

    // Registers the library (unless none is named) and creates the class; false with the reason.
    bool create(QString* error);
    // StartMe with the interface object; false with the reason.
    bool start(CtiHostInterface& hostInterface, QString* error);
    // The add-in's window by GetFormHwnd; nullptr when it has none or is closed.
    QWidget* window();
    // Closes the add-in's window (it unloads) and calls CloseMe.
    void close();

private:
    QString m_libraryPath;
    QString m_progId;
    QString m_startName;
    std::unique_ptr<QObject> m_object;
    QPointer<QWidget> m_window;
    bool m_closed = false;
};

} // namespace host
