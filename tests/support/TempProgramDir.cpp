/*
 * Points the program's global directories at a temporary folder and restores them on destruction.
 */
#include "tests/support/TempProgramDir.h"

#include "platform/core/ProgramDir.h"

#include <QDir>

TempProgramDir::TempProgramDir()
    : m_previousProgramDir(platform::programDir()), m_previousLogDir(platform::logDir())
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("CFG"));
    root.mkpath(QStringLiteral("Image"));
    platform::setProgramDir(path());
    platform::setLogDir(path() + QStringLiteral("log/"));
}

TempProgramDir::~TempProgramDir()
{
    // Runs before m_dir is destroyed, so the globals are restored before the folder is removed.
    platform::setProgramDir(m_previousProgramDir);
    platform::setLogDir(m_previousLogDir);
}

QString TempProgramDir::path() const
{
    return m_dir.path() + u'/';
}

QString TempProgramDir::file(const QString& rel) const
{
    QString name = rel;
    name.replace(u'\\', u'/');
    // For example, ".\CFG\a.ini" becomes "CFG/a.ini" under path().
    while (name.startsWith(u"./"))
        name.remove(0, 2);
    return path() + name;
}
