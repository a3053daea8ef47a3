#pragma once

#include <QString>

namespace platform {

// Appends line and a line break to the file, UTF-8, creating its folder when needed. The name
// goes through mapLogPath, so "C:\MonitorDebug.txt" lands in the log folder. No time stamp is
// added. Safe from any thread. False when the name is empty or the file cannot be written.
bool appendLogLine(const QString& pathOrWindowsName, const QString& line);

} // namespace platform
