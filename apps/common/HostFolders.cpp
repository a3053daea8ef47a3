#include "apps/common/HostFolders.h"

#include "platform/core/PrivateFiles.h"
#include "platform/core/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>

namespace host {

namespace {

// Only their owner may look in: they hold the database, the CTI settings and the logs. A folder
// that exists may still refuse files (its modes, a read-only mount), and the logs would be lost
// without a word: a file is made there and taken away again to find out.
bool makeFolder(const QString& what, const QString& dir, QString* error)
{
    if (!platform::makePrivateFolder(dir)) {
        *error = QStringLiteral("cannot create the %1 %2").arg(what, dir);
        return false;
    }
    QTemporaryFile probe(dir + QStringLiteral(".write-test-XXXXXX"));
    if (probe.open())
        return true;
    *error = QStringLiteral("cannot write in the %1 %2: %3").arg(what, dir, probe.errorString());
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
    // With only --program-dir /tmp/p given, logs go to /tmp/p/log; an explicit log folder wins
    // over both defaults.
    QString logDir = options.logDir;
    if (logDir.isEmpty())
        logDir =
            options.programDir.isEmpty() ? installation.logDir : options.programDir + QStringLiteral("/log");
    platform::setProgramDir(programDir);
    platform::setLogDir(logDir);
    // The program folder comes first and a failure stops the chain, so the error names the first
    // folder that failed.
    if (!makeFolder(QStringLiteral("program folder"), platform::programDir(), error) ||
        !makeFolder(QStringLiteral("log folder"), platform::logDir(), error))
        return false;
    // An installation without a data folder has nothing to seed, which counts as success.
    return installation.dataDir.isEmpty() ||
           platform::seedFolder(installation.dataDir, platform::programDir(), error);
}

QString pluginPath(const platform::Installation& installation, const QString& fileName)
{
    // The two parts are joined as they are, so libraryDir has to bring its own trailing slash.
    return installation.libraryDir + fileName;
}

} // namespace host
