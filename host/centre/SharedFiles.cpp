/*
 * Hashes, packs and unpacks whole files in memory and converts their listing entries to and from
 * QVariant. The size in an entry is what unpackFile later takes as the exact length to expect, so
 * entryFromWire bounds it before it is used. The functions share no state, and failure shows as an
 * empty array from packFile and as nullopt from the two readers.
 */
#include "host/centre/SharedFiles.h"

#include <QVariantList>

#include <openssl/sha.h>
#include <zlib.h>

#include <climits>

namespace host::wire {

namespace {

constexpr int kEntryFields = 4;
constexpr qsizetype kUnpackStep = 1024 * 1024;

} // namespace

// OpenSSL's SHA-256 (several times faster than the toolkit's here): a desktop hashes every file
// it holds at each start.
QByteArray contentHash(QByteArrayView bytes)
{
    QByteArray out(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), size_t(bytes.size()),
           reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

QByteArray packFile(QByteArrayView bytes)
{
    // compressBound is the worst case for this input, so compress2 cannot run out of room. Even
    // empty input packs to a few bytes, so an empty result can only mean failure.
    QByteArray out(qsizetype(compressBound(uLong(bytes.size()))), Qt::Uninitialized);
    uLongf outSize = uLongf(out.size());
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &outSize,
                  reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(qsizetype(outSize));
    return out;
}

std::optional<QByteArray> unpackFile(QByteArrayView packed, qint64 size)
{
    // zlib counts its input in a uInt, so a longer packed stream would be cut short by the cast
    // below.
    if (size < 0 || size > kMaxSharedFileBytes || packed.size() > qsizetype(UINT_MAX))
        return std::nullopt;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    // The output grows with what the stream really holds, never past the listed size.
    QByteArray out;
    int status = Z_OK;
    while (status == Z_OK) {
        const qsizetype have = out.size();
        // Room is given a step at a time: a listed size of 2.5 MiB is filled as 1, 1 and 0.5 MiB.
        // A listed size of 0 goes straight to the probe.
        const qsizetype room = std::min<qsizetype>(kUnpackStep, qsizetype(size) - have);
        if (room == 0) {
            // Full: the stream must end here, not hold a byte more.
            char probe = 0;
            z.next_out = reinterpret_cast<Bytef*>(&probe);
            z.avail_out = 1;
            status = inflate(&z, Z_FINISH);
            // The one spare byte tells the cases apart: a stream that ends here leaves it unused,
            // one with more data fills it.
            if (status != Z_STREAM_END || z.avail_out == 0)
                status = Z_DATA_ERROR;
            break;
        }
        out.resize(have + room);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
        z.avail_out = uInt(room);
        // When the input runs out, inflate gives Z_OK as long as it still makes progress and
        // Z_BUF_ERROR on the next call, so a truncated stream cannot keep the loop going.
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(z.avail_out));
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            status = Z_DATA_ERROR; // the stream stops short
    }
    // Input left after the stream's end is refused too, as is a stream that ends before the listed
    // size.
    const bool whole = status == Z_STREAM_END && z.avail_in == 0 && out.size() == size;
    inflateEnd(&z);
    return whole ? std::optional<QByteArray>(std::move(out)) : std::nullopt;
}

QVariant entryToWire(const SharedFileEntry& entry)
{
    return QVariantList{entry.path, entry.size, entry.sha256, entry.packedSize};
}

std::optional<SharedFileEntry> entryFromWire(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList e = value.toList();
    // The types must match exactly what entryToWire writes; without this check toLongLong would
    // quietly convert a number sent as text.
    if (e.size() != kEntryFields || e[0].typeId() != QMetaType::QString ||
        e[1].typeId() != QMetaType::LongLong || e[2].typeId() != QMetaType::QByteArray ||
        e[3].typeId() != QMetaType::LongLong)
        return std::nullopt;
    SharedFileEntry entry{e[0].toString(), e[1].toLongLong(), e[2].toByteArray(), e[3].toLongLong()};
    // A negative size is raised to 0 first, as the unsigned cast would make it huge; the entry is
    // then refused below.
    const qint64 packedBound = qint64(compressBound(uLong(std::max<qint64>(0, entry.size))));
    if (entry.path.isEmpty() || entry.size < 0 || entry.size > kMaxSharedFileBytes ||
        entry.sha256.size() != SHA256_DIGEST_LENGTH || entry.packedSize <= 0 ||
        entry.packedSize > packedBound)
        return std::nullopt;
    return entry;
}

} // namespace host::wire
