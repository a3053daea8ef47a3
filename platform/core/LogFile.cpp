/*
 * Appends lines to size-capped log files. appendLogLine maps the name to a path, escapes and
 * encodes the line, then rotates and writes under one mutex shared by all paths. The limit is
 * atomic, so it can be read or changed without that mutex.
 */
#include "platform/core/LogFile.h"

#include "platform/core/PrivateFiles.h"
#include "platform/core/ProgramDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace platform {

namespace {

std::atomic<qint64> g_logFileLimit{kDefaultLogFileLimit};

bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

QString hexDigits(char16_t c, int width)
{
    // Zero-padded to width: a tab gives "09", U+2028 gives "2028".
    return QString::number(uint(c), 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString escapeLogText(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && !needsEscape(text.at(first).unicode()))
        ++first;
    if (first == text.size())
        return text;
    // Nothing before first needs escaping, so that part is copied whole.
    QString escaped = text.left(first);
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (!needsEscape(c))
            escaped += QChar(c);
        else if (c < 0x80)
            escaped += QStringLiteral("\\x") + hexDigits(c, 2);
        else
            escaped += QStringLiteral("\\u") + hexDigits(c, 4);
    }
    return escaped;
}

qint64 logFileLimit()
{
    return g_logFileLimit.load();
}

void setLogFileLimit(qint64 bytes)
{
    g_logFileLimit.store(bytes < 1 ? kDefaultLogFileLimit : bytes);
}

bool rotateLogIfFull(const QString& path, qint64 incoming)
{
    const QFileInfo info(path);
    // An empty file stays, so a line longer than the limit is still written. With a limit of 100
    // and 90 bytes present, 10 more fit and 11 rotate.
    if (!info.exists() || info.size() == 0 || info.size() + incoming <= logFileLimit())
        return false;
    const QString older = path + QStringLiteral(".1");
    // QFile::rename does not overwrite an existing file.
    QFile::remove(older);
    return QFile::rename(path, older);
}

QString timeStamped(const QString& line)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u' ' + line;
}

bool appendLogLine(const QString& pathOrWindowsName, const QString& line)
{
    if (pathOrWindowsName.isEmpty())
        return false;
    static QMutex mutex;
    const QString path = mapLogPath(pathOrWindowsName);
    // The line break is added after escaping, which would turn it into \x0A.
    const QByteArray bytes = escapeLogText(line).toUtf8() + '\n';
    QMutexLocker lock(&mutex);
    // The result is ignored: if renaming fails, the line goes to the full file.
    rotateLogIfFull(path, bytes.size());
    QFile file(path);
    if (!openPrivateAppend(file))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace platform
