#include "platform/component/ComponentRegistry.h"

#include "platform/core/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

namespace platform {

namespace {

QMutex& folderMutex()
{
    static QMutex mutex;
    return mutex;
}

// Empty means that no folder was set. Read and write it only while holding folderMutex().
QString& explicitFolder()
{
    static QString folder;
    return folder;
}

// These names are part of the file format; with other names, entries already on disk would no
// longer be found.
constexpr auto kClassesKey = "classes";
constexpr auto kLibraryKey = "library";

QJsonObject readClasses(const QString& fileName)
{
    // A missing file or one that does not parse reads as an empty registry, so the first
    // registration needs no special case.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(kClassesKey).toObject();
}

bool writeClasses(const QString& folder, const QString& fileName, const QJsonObject& classes, QString* error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create the registry folder %1").arg(folder);
        return false;
    }
    // Written aside and renamed over the old file, so a failed write keeps the previous registry.
    QJsonObject root;
    root.insert(kClassesKey, classes);
    QString reason;
    if (!platform::saveFileAtomically(fileName, QJsonDocument(root).toJson(), &reason)) {
        if (error)
            *error = QStringLiteral("Cannot write the registry %1: %2").arg(fileName, reason);
        return false;
    }
    return true;
}

// The stored spelling of a ProgID, found without regard to case.
QString storedKey(const QJsonObject& classes, const QString& progId)
{
    // The keys of a QJsonObject are case sensitive, so a direct lookup would miss another
    // spelling; hence the scan.
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it.key().compare(progId, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return {};
}

} // namespace

ComponentRegistry::ComponentRegistry(QString folder) : m_folder(std::move(folder))
{
}

QString ComponentRegistry::defaultFolder()
{
    {
        QMutexLocker lock(&folderMutex());
        if (!explicitFolder().isEmpty())
            return explicitFolder();
    }
    QString fromEnv = qEnvironmentVariable("MONVISTA_COMPONENT_REGISTRY");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Monvista");
}

void ComponentRegistry::setDefaultFolder(const QString& folder)
{
    QMutexLocker lock(&folderMutex());
    // An empty folder undoes an earlier setting and brings back the environment or the
    // configuration folder.
    explicitFolder() = folder;
}

bool ComponentRegistry::isValidProgId(const QString& progId)
{
    // "Monvista.cInClass" passes; "Monvista" fails for want of a dot and "9a.b" for its leading
    // digit. Later parts may start with a digit, as in "A.1".
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z0-9_]+)+$"));
    return progId.size() <= 39 && pattern.match(progId).hasMatch();
}

QString ComponentRegistry::fileName() const
{
    return QDir(m_folder).filePath(QStringLiteral("components.json"));
}

bool ComponentRegistry::registerClass(const QString& progId, const QString& libraryPath, QString* error) const
{
    if (!isValidProgId(progId)) {
        if (error)
            *error = QStringLiteral("Invalid ProgID '%1'").arg(progId);
        return false;
    }
    QJsonObject classes = readClasses(fileName());
    // Removes the entry under its old spelling first; otherwise registering "monvista.cinclass"
    // after "Monvista.cInClass" would leave two entries for one class.
    const QString old = storedKey(classes, progId);
    if (!old.isEmpty())
        classes.remove(old);
    QJsonObject entry;
    // Stored as an absolute path, since the program that reads it may run in another working
    // directory.
    entry.insert(kLibraryKey, QFileInfo(libraryPath).absoluteFilePath());
    classes.insert(progId, entry);
    return writeClasses(m_folder, fileName(), classes, error);
}

bool ComponentRegistry::unregisterClass(const QString& progId, QString* error) const
{
    QJsonObject classes = readClasses(fileName());
    const QString key = storedKey(classes, progId);
    // Nothing to remove is a success, and the file is left untouched.
    if (key.isEmpty())
        return true;
    classes.remove(key);
    return writeClasses(m_folder, fileName(), classes, error);
}

QString ComponentRegistry::libraryOf(const QString& progId) const
{
    const QJsonObject classes = readClasses(fileName());
    const QString key = storedKey(classes, progId);
    // An entry without a library text also gives an empty string, so callers see it as not
    // registered.
    return key.isEmpty() ? QString() : classes.value(key).toObject().value(kLibraryKey).toString();
}

QStringList ComponentRegistry::progIds() const
{
    return readClasses(fileName()).keys();
}

} // namespace platform
