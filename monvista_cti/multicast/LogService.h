#pragma once

#include <QString>

// The host's log service as the component sees it: a named log that takes lines, and messages
// with a style (64 information, 0 plain). The host side supplies the real one.
class LogService
{
public:
    virtual ~LogService() = default;
    virtual void OpenLog(const QString& name) = 0;
    virtual void WriteLine(const QString& text) = 0;
    virtual void WriteMessage(const QString& text, int style) = 0;
};
