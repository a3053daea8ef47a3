#pragma once

#include <QString>

namespace platform {

// Appends line and a line break to the file, UTF-8, creating it (0600) and its folder (0700) when
// needed. The name
// goes through mapLogPath, so "C:\MonitorDebug.txt" lands in the log folder. No time stamp is
// added. Control characters in the line are escaped (escapeLogText) and the file is rotated when
// full (rotateLogIfFull). Safe from any thread. False when the name is empty or the file cannot be
// written.
bool appendLogLine(const QString& pathOrWindowsName, const QString& line);

// The line as a host's log keeps it: the local date and time to the millisecond, a space, the
// line ("2026-12-31 23:59:58.123 -RefreshTimer Time & SignOut-").
QString timeStamped(const QString& line);

// Log lines carry outside text (datagrams, database values, server replies): every control
// character is written as \xHH (\uHHHH for the C1 controls and the Unicode line and paragraph
// separators), so one call is always one line and nothing can forge another. Backslashes stay as
// they are (Windows paths read as usual).
QString escapeLogText(const QString& text);

// A log file is kept below logFileLimit() bytes: when the next line would take it past the limit,
// the file becomes NAME.1 (an older NAME.1 goes) and a new file starts. A log thus takes at most
// about twice the limit on disk.
constexpr qint64 kDefaultLogFileLimit = 10 * 1024 * 1024;
qint64 logFileLimit();
// Values below 1 bring back the default.
void setLogFileLimit(qint64 bytes);
// Rotates path when `incoming` more bytes would take it past the limit; the caller must not hold
// the file open across the call. True when it rotated.
bool rotateLogIfFull(const QString& path, qint64 incoming);

} // namespace platform
