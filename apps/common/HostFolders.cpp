#include "apps/common/HostFolders.h"

#include "platform/core/PrivateFiles.h"
#include "platform/core/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>

namespace host {

namespace {

// Only their owner may look in: they hold the database, the CTI settings and the logs.
bool makeFolder(const QString& what, const QString& dir, QString* error)
{
    if (platform::makePrivateFolder(dir))
        return true;
    *error = QStringLiteral("cannot create the %1 %2").arg(what, dir);
    return false;
}

} // namespace

platform::Installation currentInstallation()
{
    return platform::installationOf(QCoreApplication::applicationDirPath(),
                                    platform::UserFolders::fromEnvironment());
}

bool prepareFolders(const HostOptions& options, const platform::Installation& installation, QString* error)
{
    const QString programDir = options.programDir.isEmpty() ? installation.programDir : options.programDir;
    QString logDir = options.logDir;
    if (logDir.isEmpty())
        logDir =
            options.programDir.isEmpty() ? installation.logDir : options.programDir + QStringLiteral("/log");
    platform::setProgramDir(programDir);
    platform::setLogDir(logDir);
    if (!makeFolder(QStringLiteral("program folder"), platform::programDir(), error) ||
        !makeFolder(QStringLiteral("log folder"), platform::logDir(), error))
        return false;
    return installation.dataDir.isEmpty() ||
           platform::seedFolder(installation.dataDir, platform::programDir(), error);
}

QString pluginPath(const platform::Installation& installation, const QString& fileName)
{
    return installation.libraryDir + fileName;
}

} // namespace host
