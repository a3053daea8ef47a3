/*
 * Writes escaped lines to one log file per logger, then emits each text unescaped. One mutex
 * guards the process-wide default folder, and another guards each logger's file. While no file is
 * open, lines are dropped but the signals still go out.
 */
#include "host/ctihost/CtiLogger.h"

#include "platform/core/LogFile.h"
#include "platform/core/PrivateFiles.h"

#include <QDir>
#include <QMutexLocker>

namespace host {

namespace {

QMutex& defaultsMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& defaultFolderRef()
{
    static QString folder;
    return folder;
}

constexpr auto kDefaultName = "CtiHost";

} // namespace

CtiLogger::CtiLogger(QObject* parent) : CtiLogger(defaultFolder(), QString::fromLatin1(kDefaultName), parent)
{
}

CtiLogger::CtiLogger(QString folder, const QString& name, QObject* parent)
    : QObject(parent), m_folder(std::move(folder))
{
    OpenLog(name);
}

QString CtiLogger::defaultFolder()
{
    QMutexLocker lock(&defaultsMutex());
    return defaultFolderRef().isEmpty() ? QDir::currentPath() : defaultFolderRef();
}

void CtiLogger::setDefaultFolder(const QString& folder)
{
    QMutexLocker lock(&defaultsMutex());
    defaultFolderRef() = folder;
}

QString CtiLogger::safeLogName(const QString& name)
{
    QString safe;
    // Trims first, then replaces every other character, dots included: " a/b.c " becomes "a_b_c".
    for (const QChar c : name.trimmed())
        safe += c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') ? c : QLatin1Char('_');
    return safe.isEmpty() ? QString::fromLatin1(kDefaultName) : safe;
}

bool CtiLogger::OpenLog(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    // QFile must be closed before it is given another name. If the new log fails to open, the old
    // one stays closed too.
    m_file.close();
    m_file.setFileName(QDir(m_folder).filePath(safeLogName(name) + QStringLiteral(".log")));
    return platform::openPrivateAppend(m_file, QIODevice::Text);
}

void CtiLogger::WriteLine(const QString& text)
{
    append(text);
    // Emitted after append has released the mutex, so a directly connected slot may call this
    // logger again without deadlock.
    Q_EMIT lineWritten(text);
}

void CtiLogger::WriteMessage(const QString& text, int style)
{
    append(QStringLiteral("[message %1] ").arg(style) + text);
    Q_EMIT messageReported(text, style);
}

QString CtiLogger::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_file.fileName();
}

void CtiLogger::append(const QString& line)
{
    const QByteArray bytes = platform::escapeLogText(line).toUtf8() + '\n';
    QMutexLocker lock(&m_mutex);
    if (!m_file.isOpen())
        return;
    // Counts the coming line too, so rotation happens before the limit is passed. The file is
    // closed first and then reopened under the same name.
    if (m_file.size() + bytes.size() > platform::logFileLimit()) {
        const QString name = m_file.fileName();
        m_file.close();
        platform::rotateLogIfFull(name, bytes.size());
        m_file.setFileName(name);
        if (!platform::openPrivateAppend(m_file, QIODevice::Text))
            return;
    }
    m_file.write(bytes);
    m_file.flush();
}

} // namespace host
