#pragma once

// The host's log service: named UTF-8 log files in the host's log folder. Also creatable on its
// own (ProgID "CtiHost.LogService") for add-ins that keep a log of their own. Lines are written
// with their control characters escaped and the files are rotated when full, as platform/core's
// log files are (LogFile.h); the signals carry the texts as given.

#include "host/ctihost/CtiHostExport.h"

#include <QFile>
#include <QMutex>
#include <QObject>

namespace host {

class HOST_CTIHOST_EXPORT CtiLogger final : public QObject
{
    Q_OBJECT
public:
    // Logs in defaultFolder(), under the default name until OpenLog names another.
    explicit CtiLogger(QObject* parent = nullptr);
    CtiLogger(QString folder, const QString& name, QObject* parent = nullptr);

    // The folder used by loggers made without one (the host's log folder).
    static QString defaultFolder();
    static void setDefaultFolder(const QString& folder);

    // In the order the interface declares them.
    // Opens the log NAME (file NAME.log in the folder; characters that could leave the folder
    // are replaced); false when it cannot be opened.
    Q_INVOKABLE bool OpenLog(const QString& name);
    Q_INVOKABLE void WriteLine(const QString& text);
    // A text reported with a message style (64 information, 0 plain); logged with its style.
    Q_INVOKABLE void WriteMessage(const QString& text, int style);

    QString fileName() const;
    static QString safeLogName(const QString& name);

Q_SIGNALS:
    void lineWritten(const QString& text);
    void messageReported(const QString& text, int style);

private:
    void append(const QString& line);

    mutable QMutex m_mutex;
    QString m_folder;
    QFile m_file;
};

} // namespace host
