#pragma once
// The desktop's side of the centre's shared files: whether its copy is the listed one, and writing
// a fetched file into place once it has been unpacked and checked against the listing.

#include "host/centre/SharedFiles.h"

#include <QByteArrayView>
#include <QString>

namespace host {

// A relative path inside the folder: no root, no step up, no drive.
bool safeSharedPath(const QString& path);

// True when the folder holds the file with the listed size and hash.
bool holdsSharedFile(const QString& folder, const wire::SharedFileEntry& entry);

// Unpacks the file, checks its size and hash against the listing and writes it below the folder
// through a temporary file renamed into place. False with the reason, and nothing written, for a
// path outside the folder, bytes that do not unpack to the listed size or do not match its hash.
bool writeSharedFile(const QString& folder, const wire::SharedFileEntry& entry, QByteArrayView packed,
                     QString* error);

} // namespace host
