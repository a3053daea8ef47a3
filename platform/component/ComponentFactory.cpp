#include "platform/component/ComponentFactory.h"

#include "platform/component/ComponentLibrary.h"

#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>

#include <memory>

namespace platform {

namespace {

constexpr auto kLibraryProperty = "_monvista_component_library";

// Both tables are read and changed only with the mutex held.
struct FactoryState
{
    QMutex mutex;
    QHash<QString, std::function<QObject*()>> factories; // keyed by lower-case ProgID
    // Keyed by absolute path. Destroying a QLibrary does not unload it, so the libraries stay
    // loaded for the life of the process while their objects are still freed at exit.
    QHash<QString, std::shared_ptr<QLibrary>> libraries;
};

// Built on first use, so a class factory can be registered from a static initialiser that runs
// before those of this file.
FactoryState& state()
{
    static FactoryState s;
    return s;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QLibrary* loadLibrary(const QString& path, QString* error)
{
    // The absolute path is the key, so a relative and a full spelling of one file share an entry.
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&state().mutex);
    if (QLibrary* loaded = state().libraries.value(key).get())
        return loaded;
    auto library = std::make_shared<QLibrary>(key);
    // The lock is held during the load, so two threads asking for one file end up with one entry.
    // The mutex is not recursive: code run by the load itself must not register a factory or
    // create an object here. A failed load is not stored, and the next call tries again.
    if (!library->load()) {
        setError(error, QStringLiteral("Cannot load %1: %2").arg(key, library->errorString()));
        return nullptr;
    }
    state().libraries.insert(key, library);
    return library.get();
}

std::function<QObject*()> factoryOf(const QString& progId)
{
    // Returns a copy, so the factory can run without the lock. An unknown ProgID gives an empty
    // function, which tests as false.
    QMutexLocker lock(&state().mutex);
    return state().factories.value(progId.toLower());
}

int callRegistration(const QString& libraryPath, const char* symbol, const ComponentRegistry& registry,
                     QString* error)
{
    QLibrary* library = loadLibrary(libraryPath, error);
    if (!library)
        return -1;
    const QByteArray folder = registry.folder().toUtf8();
    const QByteArray path = QFileInfo(libraryPath).absoluteFilePath().toUtf8();
    // The two entry points take different arguments, so the symbol name decides which function
    // type the address is cast to.
    if (qstrcmp(symbol, MONVISTA_COMPONENT_REGISTER_SYMBOL) == 0) {
        auto fn = reinterpret_cast<MonvistaComponentRegisterFn>(library->resolve(symbol));
        if (fn)
            return fn(folder.constData(), path.constData());
    } else {
        auto fn = reinterpret_cast<MonvistaComponentUnregisterFn>(library->resolve(symbol));
        if (fn)
            return fn(folder.constData());
    }
    setError(error, QStringLiteral("%1 does not export %2").arg(libraryPath, QString::fromLatin1(symbol)));
    return -1;
}

} // namespace

std::unique_ptr<QObject> CreateObject(const QString& progId, QString* error)
{
    return CreateObject(progId, ComponentRegistry(), error);
}

std::unique_ptr<QObject> CreateObject(const QString& progId, const ComponentRegistry& registry,
                                      QString* error)
{
    // An in-process factory settles the matter: if it returns null, the call fails and the
    // registry is not tried.
    if (const auto factory = factoryOf(progId)) {
        std::unique_ptr<QObject> object(factory());
        if (!object)
            setError(error, QStringLiteral("The class factory of %1 made no object").arg(progId));
        return object;
    }
    const QString path = registry.libraryOf(progId);
    if (path.isEmpty()) {
        setError(error, QStringLiteral("Class not registered: %1").arg(progId));
        return nullptr;
    }
    QLibrary* library = loadLibrary(path, error);
    if (!library)
        return nullptr;
    auto create =
        reinterpret_cast<MonvistaComponentCreateFn>(library->resolve(MONVISTA_COMPONENT_CREATE_SYMBOL));
    if (!create) {
        setError(error, QStringLiteral("%1 is not a component library").arg(path));
        return nullptr;
    }
    // The UTF-8 text lives only until the end of this statement, so a create function must copy
    // the ProgID if it wants to keep it.
    std::unique_ptr<QObject> object(create(progId.toUtf8().constData()));
    if (!object) {
        setError(error, QStringLiteral("%1 does not serve %2").arg(path, progId));
        return nullptr;
    }
    // The mark that componentLibraryPath() reads back; objects from in-process factories do not
    // get it.
    object->setProperty(kLibraryProperty, library->fileName());
    return object;
}

bool registerServer(const QString& libraryPath, QString* error, const ComponentRegistry& registry)
{
    const int rc = callRegistration(libraryPath, MONVISTA_COMPONENT_REGISTER_SYMBOL, registry, error);
    // A positive result is the library's own failure code and needs a text here. For -1 from
    // callRegistration() the reason has already been written and must not be replaced.
    if (rc > 0)
        setError(error, QStringLiteral("Registration of %1 failed (%2)").arg(libraryPath).arg(rc));
    return rc == 0;
}

bool unregisterServer(const QString& libraryPath, QString* error, const ComponentRegistry& registry)
{
    const int rc = callRegistration(libraryPath, MONVISTA_COMPONENT_UNREGISTER_SYMBOL, registry, error);
    if (rc > 0)
        setError(error, QStringLiteral("Unregistration of %1 failed (%2)").arg(libraryPath).arg(rc));
    return rc == 0;
}

void registerClassFactory(const QString& progId, std::function<QObject*()> factory)
{
    QMutexLocker lock(&state().mutex);
    state().factories.emplace(progId.toLower(), std::move(factory));
}

void revokeClassFactory(const QString& progId)
{
    QMutexLocker lock(&state().mutex);
    state().factories.remove(progId.toLower());
}

QString componentLibraryPath(const QObject* object)
{
    return object ? object->property(kLibraryProperty).toString() : QString();
}

QList<PublicClass> publicClasses(const QString& libraryPath, QString* error)
{
    QLibrary* library = loadLibrary(libraryPath, error);
    if (!library)
        return {};
    auto classes =
        reinterpret_cast<MonvistaComponentClassesFn>(library->resolve(MONVISTA_COMPONENT_CLASSES_SYMBOL));
    if (!classes) {
        setError(error, QStringLiteral("%1 does not export %2")
                            .arg(libraryPath, QString::fromLatin1(MONVISTA_COMPONENT_CLASSES_SYMBOL)));
        return {};
    }
    int count = 0;
    const ComponentClass* table = classes(&count);
    QList<PublicClass> listed;
    for (int i = 0; table && i < count; ++i)
        listed.append({QString::fromUtf8(table[i].progId), table[i].create != nullptr, table[i].type});
    if (listed.isEmpty())
        setError(error, QStringLiteral("%1 lists no public class").arg(libraryPath));
    return listed;
}

} // namespace platform
