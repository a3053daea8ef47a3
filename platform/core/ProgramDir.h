#pragma once

// The program directory (the host executable's folder unless overridden), the log folder and the
// mapping of Windows-style names onto them.

#include <QString>

namespace platform {

// With a trailing '/'.
QString programDir();
// An empty text goes back to the executable's folder. Backslashes become '/'.
void setProgramDir(const QString& dir);
// ".\CFG\AgentFigure.ini" -> programDir() + "CFG/AgentFigure.ini"; absolute names are kept
// (backslashes still become '/').
QString resolvePath(const QString& windowsStyleName);
// programDir() + "log/" unless overridden; with a trailing '/'. Empty goes back to the default.
QString logDir();
void setLogDir(const QString& dir);
// A Windows absolute name ("C:\MonitorDebug.txt", "\\server\share\x.txt") becomes
// logDir() + its file name; anything else goes through resolvePath.
QString mapLogPath(const QString& name);

// The "<ORVSC>\" macro of stored file names. dir is the program directory as the caller writes it
// (e.g. "D:\App\"); every case-sensitive occurrence is replaced. An empty dir changes nothing.
inline constexpr char16_t kProgramDirMacro[] = u"<ORVSC>\\";
QString pathToMacro(const QString& text, const QString& dir);
QString macroToPath(const QString& text, const QString& dir);

} // namespace platform
