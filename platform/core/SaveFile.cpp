#include "platform/core/SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

namespace {

bool failWith(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool saveFileAtomically(const QString& path, QByteArrayView data, QString* error, const SaveOptions& options)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return failWith(error, QStringLiteral("cannot create the folder of ") + path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failWith(error, path + QStringLiteral(": ") + file.errorString());
    if (options.permissions && !file.setPermissions(options.permissions)) {
        file.cancelWriting();
        return failWith(error, path + QStringLiteral(": ") + file.errorString());
    }
    // A small write only fills the buffer; a full disk shows first when it is flushed, and the
    // commit would not notice that and replace the old file all the same.
    if (file.write(data.data(), data.size()) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failWith(error, path + QStringLiteral(": ") + reason);
    }
    if (!file.commit())
        return failWith(error, path + QStringLiteral(": ") + file.errorString());
    return true;
}

} // namespace platform
