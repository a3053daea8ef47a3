#pragma once

// A throw-away program directory with CFG/ and Image/ folders. For its lifetime it is the program
// directory and its log/ folder the log directory; the previous ones come back afterwards.

#include <QString>
#include <QTemporaryDir>

class TempProgramDir final
{
public:
    TempProgramDir();
    ~TempProgramDir();
    TempProgramDir(const TempProgramDir&) = delete;
    TempProgramDir& operator=(const TempProgramDir&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // With a trailing '/'.
    QString path() const;
    // path() + rel, backslashes turned into '/'.
    QString file(const QString& rel) const;

private:
    QTemporaryDir m_dir;
    QString m_previousProgramDir;
    QString m_previousLogDir;
};
