/*
 * Compares local files with the centre's listing and puts fetched ones in place. Reading and
 * writing both pass the path check first, then compare sizes before hashing the content. No state
 * is kept between calls.
 */
#include "host/orvclient/SharedFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace host {

bool safeSharedPath(const QString& path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.contains(u'\\') || path.contains(u':'))
        return false;
    // Empty parts are kept by the split, so "a//b" and "a/" are refused along with "a/../b".
    const QStringList parts = path.split(u'/');
    return std::none_of(parts.begin(), parts.end(),
                        [](const QString& p) { return p.isEmpty() || p == u"." || p == u".."; });
}

bool holdsSharedFile(const QString& folder, const wire::SharedFileEntry& entry)
{
    if (!safeSharedPath(entry.path))
        return false;
    QFile file(QDir(folder).filePath(entry.path));
    // A missing file reports size 0, so for an entry listed as empty it is the failed open that
    // gives false.
    if (file.size() != entry.size || !file.open(QIODevice::ReadOnly))
        return false;
    return wire::contentHash(file.readAll()) == entry.sha256;
}

bool writeSharedFile(const QString& folder, const wire::SharedFileEntry& entry, QByteArrayView packed,
                     QString* error)
{
    // Writes through error unchecked, so callers must pass a valid pointer.
    auto refuse = [&](const QString& why) {
        *error = QStringLiteral("could not copy %1 from the centre: %2").arg(entry.path, why);
        return false;
    };
    if (!safeSharedPath(entry.path))
        return refuse(QStringLiteral("the path leads outside the program folder"));
    if (packed.size() != entry.packedSize)
        return refuse(
            QStringLiteral("%1 bytes came, %2 were listed").arg(packed.size()).arg(entry.packedSize));
    const std::optional<QByteArray> bytes = wire::unpackFile(packed, entry.size);
    if (!bytes)
        return refuse(QStringLiteral("its bytes do not unpack to the %1 bytes listed").arg(entry.size));
    // The hash covers the unpacked bytes, so it can only be checked after unpacking.
    if (wire::contentHash(*bytes) != entry.sha256)
        return refuse(QStringLiteral("its content is not the one listed"));
    const QString target = QDir(folder).filePath(entry.path);
    // Until commit() succeeds the target keeps its old content; an early return discards the
    // temporary file.
    QSaveFile file(target);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !file.open(QIODevice::WriteOnly) ||
        file.write(*bytes) != bytes->size() || !file.commit())
        return refuse(file.errorString());
    return true;
}

} // namespace host
