#pragma once
// The centre's pictures and floor plans as they cross the link: each listed with its size, its
// SHA-256 and the size of its packed (zlib) form, which travels in chunks. A desktop fetches a file
// only when its own copy differs, and takes the packed bytes only within what the listing said.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

namespace host::wire {

// One answer of fetchFile carries at most this many packed bytes: far below the centre's cap on one
// answer, so no floor plan fails for its size.
inline constexpr qsizetype kFileChunkBytes = 4 * 1024 * 1024;
// No shared file is larger (the biggest floor plan at 10,000 agents is about 6 MB).
inline constexpr qint64 kMaxSharedFileBytes = 256 * 1024 * 1024;

struct SharedFileEntry
{
    QString path; // relative to the program folder, '/'-separated
    qint64 size = 0;
    QByteArray sha256;
    qint64 packedSize = 0;
};

QByteArray contentHash(QByteArrayView bytes);

// zlib's stream of the bytes.
QByteArray packFile(QByteArrayView bytes);
// The bytes of a packed stream that unpacks to exactly `size` bytes and ends where the stream does;
// nullopt for anything else (a stream that would unpack to more stops there, so nothing larger is
// ever held).
std::optional<QByteArray> unpackFile(QByteArrayView packed, qint64 size);

QVariant entryToWire(const SharedFileEntry& entry);
// nullopt unless the entry is whole and plausible: a path, a size within kMaxSharedFileBytes, a
// hash of SHA-256's length and a packed size no larger than zlib makes of the worst input.
std::optional<SharedFileEntry> entryFromWire(const QVariant& value);

} // namespace host::wire
