#pragma once

// Saving a whole file in one step: written to a temporary file beside it and renamed over the old
// one only when every byte reached the disk, so a failed save leaves the old file whole.

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

namespace platform {

struct SaveOptions
{
    // Permissions of the new file; empty: those the temporary file gets by default.
    QFileDevice::Permissions permissions;
};

// Creates the parent folder when it is missing. On failure returns false, keeps the old file and
// puts the reason into *error when error is given.
bool saveFileAtomically(const QString& path, QByteArrayView data, QString* error = nullptr,
                        const SaveOptions& options = {});

} // namespace platform
