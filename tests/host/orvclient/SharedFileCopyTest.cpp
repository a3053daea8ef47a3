// The desktop's copy of a centre's shared file: what it takes, and the centre's answers it refuses
// with nothing written.
#include "host/orvclient/SharedFileCopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using host::wire::SharedFileEntry;

// Fills every seventh byte with a value from 0 to 3 and leaves the rest zero. The generator has a
// fixed seed, so each call returns the same 200000 bytes, and the long zero runs make them pack
// well.
QByteArray picture()
{
    QByteArray bytes(200000, '\0');
    QRandomGenerator rng(3);
    for (qsizetype i = 0; i < bytes.size(); i += 7)
        bytes[i] = char(rng.bounded(4)); // a floor plan's few colours
    return bytes;
}

// Builds an honest listing: the size and hash are those of the unpacked bytes, while the last
// field counts the packed ones. A packed argument that doesn't belong to bytes would make the
// entry contradict itself.
SharedFileEntry listed(const QString& path, const QByteArray& bytes, const QByteArray& packed)
{
    return {path, bytes.size(), host::wire::contentHash(bytes), packed.size()};
}

// Sorted, because QDirIterator promises no order and the lists are compared whole. Hidden files
// count too, so a leftover with a dot name would show up as a difference; empty folders would not.
QStringList filesUnder(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next());
    out.sort();
    return out;
}

// An unreadable or missing file gives the same empty array as an empty one, so a comparison with
// empty bytes can't prove that a file exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SharedFileCopy, WritesTheListedFileAndKnowsItHoldsIt)
{
    QTemporaryDir folder;
    const QByteArray bytes = picture();
    const QByteArray packed = host::wire::packFile(bytes);
    // For 200000 bytes the packed form must stay under 50000, otherwise the picture would be a
    // poor sample of something that travels packed.
    ASSERT_LT(packed.size(), bytes.size() / 4) << "travels packed";
    const SharedFileEntry entry = listed(QStringLiteral("Image/Map/Office1.bmp"), bytes, packed);
    EXPECT_FALSE(host::holdsSharedFile(folder.path(), entry));
    QString error;
    ASSERT_TRUE(host::writeSharedFile(folder.path(), entry, packed, &error)) << error.toStdString();
    EXPECT_EQ(contents(folder.filePath(entry.path)), bytes);
    EXPECT_TRUE(host::holdsSharedFile(folder.path(), entry));
    // Cutting the copy to 10 bytes leaves the path in place but not the listed 200000 bytes, so
    // the mere presence of a file can't count as holding it.
    QFile(folder.filePath(entry.path)).resize(10);
    EXPECT_FALSE(host::holdsSharedFile(folder.path(), entry)) << "a changed copy is fetched again";

    const QByteArray empty;
    const QByteArray packedEmpty = host::wire::packFile(empty);
    const SharedFileEntry none = listed(QStringLiteral("Image/empty.txt"), empty, packedEmpty);
    ASSERT_TRUE(host::writeSharedFile(folder.path(), none, packedEmpty, &error)) << error.toStdString();
    // Asks for existence instead of comparing contents(), which would return the expected empty
    // bytes even if nothing had been written.
    EXPECT_TRUE(QFile::exists(folder.filePath(none.path)));
}

// A hostile or broken centre: each answer is refused, the desktop's older copy stays as it was and
// no other file appears.
TEST(SharedFileCopy, RefusesAnswersThatAreNotTheListedFile)
{
    const QByteArray bytes = picture();
    const QByteArray packed = host::wire::packFile(bytes);
    const QString path = QStringLiteral("Image/Map/Office1.bmp");
    const SharedFileEntry good = listed(path, bytes, packed);
    // Swaps one byte value for another in a copy, so the length stays 200000 and only the hash can
    // tell the two contents apart.
    const QByteArray other = QByteArray(bytes).replace('\1', '\2');
    const QByteArray packedOther = host::wire::packFile(other);
    // A small listing for a stream that unpacks to far more: a bomb of 16 MB of zeros.
    const QByteArray bomb = host::wire::packFile(QByteArray(16 * 1024 * 1024, '\0'));
    // Four bytes too many: this stream unpacks to 200004 bytes where the listing says 200000.
    const QByteArray larger = host::wire::packFile(QByteArray(bytes + "tail"));

    struct Case
    {
        const char* name;
        SharedFileEntry entry;
        QByteArray packed;
    };
    // In all cases but "fewer bytes than listed" the packed size in the entry matches the bytes
    // handed over. A plain comparison of those two numbers therefore can't be what refuses the
    // others; the unpacking, the hash or the path has to do it.
    const Case cases[] = {
        {"another content under the listed hash",
         {path, other.size(), good.sha256, packedOther.size()},
         packedOther},
        {"unpacks to more than listed", {path, bytes.size(), good.sha256, larger.size()}, larger},
        {"a bomb listed as 200 KB", {path, bytes.size(), good.sha256, bomb.size()}, bomb},
        {"unpacks to less than listed", {path, bytes.size() + 1, good.sha256, packed.size()}, packed},
        {"truncated packed bytes", {path, bytes.size(), good.sha256, packed.size() - 9}, packed.chopped(9)},
        {"bytes after the stream",
         {path, bytes.size(), good.sha256, packed.size() + 3},
         QByteArray(packed + "abc")},
        {"not a packed stream", {path, bytes.size(), good.sha256, bytes.size()}, bytes},
        {"fewer bytes than listed", good, packed.chopped(1)},
        {"a step up out of the folder",
         {QStringLiteral("../escape.bmp"), good.size, good.sha256, good.packedSize},
         packed},
        {"a step up inside the path",
         {QStringLiteral("Image/../../escape.bmp"), good.size, good.sha256, good.packedSize},
         packed},
        {"an absolute path",
         {QStringLiteral("/tmp/escape.bmp"), good.size, good.sha256, good.packedSize},
         packed},
        {"a drive", {QStringLiteral("C:/escape.bmp"), good.size, good.sha256, good.packedSize}, packed},
        {"a backslash",
         {QStringLiteral("Image\\..\\..\\escape.bmp"), good.size, good.sha256, good.packedSize},
         packed},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        // The program folder lies two levels below the temporary root. A path such as
        // "../escape.bmp" or "Image/../../escape.bmp" would then land in "a", still inside the
        // tree that filesUnder() lists.
        const QString folder = root.filePath(QStringLiteral("a/program"));
        QDir().mkpath(folder + QStringLiteral("/Image/Map"));
        QFile old(QDir(folder).filePath(path));
        // "older copy" is 10 bytes long, so a short write stops the test here and isn't later
        // mistaken for a changed file.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("older copy") == 10);
        old.close();
        // Taken after the older copy is in place and before the refused write, so the later
        // comparison also catches temporary files left behind.
        const QStringList before = filesUnder(root.path());
        QString error;
        EXPECT_FALSE(host::writeSharedFile(folder, c.entry, c.packed, &error)) << c.name;
        EXPECT_TRUE(error.startsWith(QStringLiteral("could not copy ")))
            << c.name << ": " << error.toStdString();
        EXPECT_EQ(filesUnder(root.path()), before) << c.name;
        EXPECT_EQ(contents(QDir(folder).filePath(path)), QByteArray("older copy")) << c.name;
        // A refused entry must not count as held either, although for the cases with the usual
        // path a file does exist there.
        EXPECT_FALSE(host::holdsSharedFile(folder, c.entry)) << c.name;
    }
}

// The unpacking alone (the hash check after it would hide a byte too many).
TEST(SharedFileCopy, UnpacksToExactlyTheListedSize)
{
    const QByteArray bytes = picture();
    const QByteArray packed = host::wire::packFile(bytes);
    EXPECT_EQ(host::wire::unpackFile(packed, bytes.size()), bytes);
    // The stream holds 200001 bytes. The size passed in is an exact demand and not an upper limit,
    // as the next two checks show with one byte less and one byte more than the stream gives.
    EXPECT_FALSE(host::wire::unpackFile(host::wire::packFile(QByteArray(bytes + 'x')), bytes.size()))
        << "one byte more";
    EXPECT_FALSE(host::wire::unpackFile(packed, bytes.size() - 1));
    EXPECT_FALSE(host::wire::unpackFile(packed, bytes.size() + 1));
    // A negative size has to be refused as such, before it could serve as a buffer length.
    EXPECT_FALSE(host::wire::unpackFile(packed, -1));
    EXPECT_FALSE(host::wire::unpackFile(QByteArrayView(), 0)) << "no stream is no empty file";
}

// What a listing entry must be before the desktop asks for a byte of it.
TEST(SharedFileCopy, TakesOnlyWholePlausibleListingEntries)
{
    // 32 bytes is the length of a SHA-256 digest; the value itself is of no concern here, since no
    // content is hashed in this test.
    const QByteArray hash(32, 'h');
    // The wire order is path, unpacked size, hash, packed size. The cases below change one field
    // by its index, so this order must stay in step with them.
    const QVariantList good{QStringLiteral("Image/a.bmp"), qlonglong(1000), hash, qlonglong(100)};
    ASSERT_TRUE(host::wire::entryFromWire(good));
    EXPECT_EQ(host::wire::entryFromWire(host::wire::entryToWire(*host::wire::entryFromWire(good)))->path,
              QStringLiteral("Image/a.bmp"));
    // Copies the good entry before changing it, so each case differs from a valid entry in one
    // field and no case affects the next.
    auto with = [&](int field, const QVariant& value) {
        QVariantList e = good;
        e[field] = value;
        return QVariant(e);
    };
    struct Case
    {
        const char* name;
        QVariant entry;
    };
    // Types are checked as well as values: the size given as the text "1000" is refused even
    // though it would convert to a valid number. The cap is tested with the first value past it.
    const Case cases[] = {
        {"no list", QStringLiteral("Image/a.bmp")},
        {"three fields, as older centres list", QVariantList{good[0], good[1], QByteArray(20, 's')}},
        {"five fields", QVariantList(good) << 1},
        {"an empty path", with(0, QString())},
        {"a size as text", with(1, QStringLiteral("1000"))},
        {"a negative size", with(1, qlonglong(-1))},
        {"a size past the cap", with(1, qlonglong(host::wire::kMaxSharedFileBytes) + 1)},
        {"a SHA-1", with(2, QByteArray(20, 's'))},
        {"no packed bytes", with(3, qlonglong(0))},
        {"more packed bytes than zlib makes of any 1000 bytes", with(3, qlonglong(2000))},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(host::wire::entryFromWire(c.entry)) << c.name;
}

} // namespace
