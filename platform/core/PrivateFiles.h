#pragma once

// Folders and logs that only their owner may read: logs hold agents' numbers and break notes, and
// the program folder holds the call-centre database and the CTI settings.

#include <QFileDevice>
#include <QString>

class QFile;

namespace platform {

inline constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates `path` and every missing folder above it with kOwnerOnlyFolder; folders that already
// exist keep their permissions. True when the folder exists afterwards.
bool makePrivateFolder(const QString& path);

// Opens `file` for appending, creating it (and its folder, as makePrivateFolder) with
// kOwnerOnlyFile when it does not exist yet. `extra` is added to the open mode (Text, say).
bool openPrivateAppend(QFile& file, QIODevice::OpenMode extra = {});

} // namespace platform
