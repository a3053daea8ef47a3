/*
 * Feeds INI bytes to IniFile, looks up and edits keys, and compares the result with exact values
 * or exact output bytes. Data enters through load or loadFromData, is changed in memory by the
 * write and erase calls, and leaves through toData or save. Several tests pass that output to a
 * second IniFile, because text that looks right may still read back as something else. Tests that
 * need a real file build it with the fixture's helpers, and readProfileString takes such a path
 * directly, without an IniFile object.
 */
#include "platform/core/IniFile.h"

#include "tests/support/TempProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

namespace {

// The framework builds a new fixture for each test, so every test has its own m_dir and can reuse
// names such as CFG/AgentFigure.ini.
class IniFileTest : public ::testing::Test
{
protected:
    // Replaces whatever the file held. The QFile closes when the function returns, so the bytes
    // are flushed before the caller loads the path. The open check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    QString writeBytes(const QString& rel, const QByteArray& bytes)
    {
        QString path = m_dir.file(rel);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A file that cannot be opened and an empty file both give an empty array, so compare against
    // non-empty content when the file's existence matters.
    static QByteArray readBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempProgramDir m_dir;
};

// "[城市]" / "Name=空闲" / "Num=3" in code page 936, CRLF, with mixed-case names and stray lines.
const QByteArray kAnsiFile = "; comment line\r\n"
                             "orphan=before any section\r\n"
                             "[\xB3\xC7\xCA\xD0]\r\n"
                             "  Name = \xBF\xD5\xCF\xD0  \r\n"
                             "Num=3\r\n"
                             "a line without equals sign\r\n"
                             "NAME=second wins never\r\n"
                             "\r\n"
                             "[Seat_1]\r\n"
                             "Seat_IP=10.1.2.3\r\n"
                             "Empty=\r\n"
                             "Bad=\x81 x\r\n";

} // namespace

TEST_F(IniFileTest, ReadsAnAnsiFileWithWindowsRules)
{
    IniFile ini;
    // The bytes carry no byte order mark and are decoded as code page 936, which is why the
    // section can be found below by its Unicode name.
    ASSERT_TRUE(ini.load(writeBytes("CFG/a.ini", kAnsiFile)));

    const QString city = QString::fromUtf8("城市");
    // The orphan line stands before the first header and must not create a section of its own.
    EXPECT_EQ(ini.sections(), (QStringList{city, "Seat_1"}));
    EXPECT_EQ(ini.readString(city, "name"), QString::fromUtf8("空闲")) << "trimmed, first duplicate wins";
    EXPECT_EQ(ini.keys(city), (QStringList{"Name", "Num"}));
    // The default of -1 differs from the stored 3, so a failed lookup would show. The same holds
    // for the "def" defaults below.
    EXPECT_EQ(ini.readInteger(city, "NUM", -1), 3);
    EXPECT_EQ(ini.readString("SEAT_1", "seat_ip"), "10.1.2.3");
    EXPECT_TRUE(ini.hasKey("seat_1", "EMPTY"));
    EXPECT_EQ(ini.readString("Seat_1", "Empty", "def"), QString()) << "an empty value is not missing";
    EXPECT_EQ(ini.readString("Seat_1", "Missing", "def"), "def");
    EXPECT_EQ(ini.readString("NoSection", "Name", "def"), "def");
    EXPECT_FALSE(ini.hasKey(city, "a line without equals sign"));
    EXPECT_FALSE(ini.hasKey(city, "orphan"));
    // 0x81 starts a two-byte character, but a space cannot be its second half. Only the lead byte
    // is replaced, and the space and the x survive.
    EXPECT_EQ(ini.readString("Seat_1", "Bad"), QString::fromUtf16(u"\uFFFD x"))
        << "a byte of no character reads as U+FFFD";
}

TEST_F(IniFileTest, MissingEmptyBomAndLfFiles)
{
    IniFile ini;
    // Puts a value in first, so that the failed load has something to clear.
    ini.writeString("S", "K", "old");
    EXPECT_FALSE(ini.load(m_dir.file("CFG/none.ini")));
    EXPECT_TRUE(ini.sections().isEmpty()) << "a failed load leaves nothing behind";
    EXPECT_EQ(ini.readInteger("VERSION", "VERSION", 0), 0);

    EXPECT_TRUE(ini.load(writeBytes("CFG/empty.ini", {})));
    EXPECT_TRUE(ini.sections().isEmpty());

    // The leading EF BB BF makes the rest read as UTF-8. Taken as code page 936, these six value
    // bytes would form three other characters.
    ini.loadFromData("\xEF\xBB\xBF[Opt]\nKey=\xE7\xA9\xBA\xE9\x97\xB2\n");
    EXPECT_EQ(ini.readString("opt", "key"), QString::fromUtf8("空闲"));

    // [a] repeats [A] in another case. Its x=2 must not replace x=1, and its y=3 must not be
    // merged into the first section.
    ini.loadFromData("[A]\nx=1\n[a]\nx=2\ny=3\n[B]\nz=4");
    EXPECT_EQ(ini.sections(), (QStringList{"A", "B"}));
    EXPECT_EQ(ini.readInteger("A", "x"), 1);
    EXPECT_FALSE(ini.hasKey("A", "y")) << "only the first of two sections of one name counts";
    EXPECT_EQ(ini.readInteger("B", "z"), 4) << "the last line needs no line break";
}

TEST_F(IniFileTest, IntegersAndBooleans)
{
    IniFile ini;
    // Numbers in decimal and in both hex notations, $ and 0x, next to texts that only resemble
    // numbers.
    ini.loadFromData("[N]\nzero=0\none=1\nneg=-12\nhex=$10\nhexC=0x1f\nhexUpper=0XFF\nallOnes=$FFFFFFFF\n"
                     "hexLong=$100000000\nhexBad=0x1g\ndollar=$\nquoted=\"42\"\ntext=abc\nmixed=12ab\n"
                     "big=99999999999\nyes=7\nblank=\n");
    struct Case
    {
        const char* key;
        int integer;
        bool boolean;
    };
    // A result of -5 is the default passed below and means the value was no usable integer.
    // $FFFFFFFF fills 32 bits and wraps to -1, while $100000000 needs a 33rd bit and is rejected.
    // 12ab is rejected as a whole and not read as 12.
    const Case cases[] = {{"zero", 0, false},    {"one", 1, true},      {"neg", -12, true},
                          {"hex", 16, true},     {"hexC", 31, true},    {"hexUpper", 255, true},
                          {"allOnes", -1, true}, {"hexLong", -5, true}, {"hexBad", -5, true},
                          {"dollar", -5, true},  {"quoted", 42, true},  {"text", -5, true},
                          {"mixed", -5, true},   {"big", -5, true},     {"yes", 7, true},
                          {"blank", -5, true},   {"missing", -5, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ini.readInteger("N", c.key, -5), c.integer) << c.key;
        // With a default of true, only "zero" can come out false, and that must come from the
        // stored 0. Any other integer, such as -12 or 7, counts as true.
        EXPECT_EQ(ini.readBool("N", c.key, true), c.boolean) << c.key;
    }
    // The same key gave true above with the other default, so text that is no number yields the
    // caller's default and not a fixed value.
    EXPECT_FALSE(ini.readBool("N", "text", false));
    ini.writeBool("N", "flag", true);
    ini.writeInteger("N", "count", -3);
    EXPECT_EQ(ini.readString("N", "flag"), "1");
    EXPECT_EQ(ini.readString("N", "count"), "-3");
}

TEST_F(IniFileTest, WritesInOrderAndSavesCodePage936WithCrLf)
{
    IniFile ini;
    ini.writeString("VERSION", "VERSION", "7");
    ini.writeString(QString::fromUtf8("城市"), "NAME", QString::fromUtf8("空闲"));
    ini.writeString("version", "version", "8"); // same key, other case: replaced in place
    // Goes into the existing first section although another section was written in between. The
    // outer spaces are dropped, as a read would trim them anyway.
    ini.writeString("VERSION", "Extra", "  padded  ");
    const QString path = m_dir.file("CFG/AgentFigure.ini");
    ASSERT_TRUE(ini.save(path));
    EXPECT_EQ(readBytes(path), QByteArray("[VERSION]\r\nVERSION=8\r\nExtra=padded\r\n\r\n"
                                          "[\xB3\xC7\xCA\xD0]\r\nNAME=\xBF\xD5\xCF\xD0\r\n"));
    IniFile back;
    ASSERT_TRUE(back.load(path));
    // Comparing the serialized form covers section order, key order and spelling at once.
    EXPECT_EQ(back.toData(), ini.toData());
}

TEST_F(IniFileTest, ALineBreakInAValueCannotAddKeys)
{
    IniFile ini;
    // Written out raw, this value would end its line early and start a real [VERSION] section.
    // Each CR and each LF becomes one space, hence the two spaces in the expected text.
    ini.writeString("SEAT", "DESC", "desk\r\n[VERSION]\r\nVERSION=999");
    IniFile back;
    back.loadFromData(ini.toData());
    EXPECT_FALSE(back.hasSection("VERSION"));
    EXPECT_EQ(back.readString("SEAT", "DESC"), "desk  [VERSION]  VERSION=999");
}

TEST_F(IniFileTest, QuotedValuesReadWithoutTheirQuotes)
{
    IniFile ini;
    // One pair of equal quotes around the whole value is removed. A mismatched pair, a single
    // quote character and quotes further inside stay as they are.
    ini.loadFromData("[Q]\ndouble=\"a b\"\nsingle='x'\nmixed=\"x'\nempty=\"\"\nlone=\"\ninner=a \"b\" c\n");
    struct Case
    {
        const char* key;
        const char* value;
    };
    const Case cases[] = {{"double", "a b"}, {"single", "x"}, {"mixed", "\"x'"},
                          {"empty", ""},     {"lone", "\""},  {"inner", "a \"b\" c"}};
    for (const Case& c : cases)
        EXPECT_EQ(ini.readString("Q", c.key), QString::fromUtf8(c.value)) << c.key;

    // What is written reads back as written, quotes of its own included.
    for (const char* value : {"\"quoted\"", "'single'", "\"", "plain"}) {
        // Reading strips an outer pair, so a value stored bare as "quoted" would come back without
        // its quotes. The writer has to protect such values.
        IniFile out;
        out.writeString("Q", "K", value);
        IniFile back;
        back.loadFromData(out.toData());
        EXPECT_EQ(back.readString("Q", "K"), QString::fromUtf8(value));
    }
}

TEST_F(IniFileTest, NamesThatWouldReadBackAsSomethingElseAreRefused)
{
    struct Case
    {
        QString section;
        QString key;
    };
    const Case cases[] = {
        {"S", "[VERSION]"},                            // a section header
        {"S", QString::fromUtf16(u"\uFEFF[VERSION]")}, // the code page drops the mark
        {"S", "; note"},                               // a comment line
        {"S", "a=b"},                                  // reads as key "a"
        {"S", "  "},                                   // no key at all
        {"A]B", "K"},                                  // reads as section "A"
        {"", "K"},                                     // no section
    };
    for (const Case& c : cases) {
        IniFile ini;
        // Refusal is reported by the return value and must leave no trace: even the section, valid
        // in most of these cases, may not appear in the output.
        EXPECT_FALSE(ini.writeString(c.section, c.key, "1"))
            << c.section.toStdString() << "/" << c.key.toStdString();
        EXPECT_TRUE(ini.toData().isEmpty());
    }
    IniFile ini;
    // Brackets are harmless in a key that does not begin with one, so this name is accepted and
    // must survive the round trip.
    EXPECT_TRUE(ini.writeString(QString::fromUtf8("城市"), QString::fromUtf8("名[1]"), "v"));
    IniFile back;
    back.loadFromData(ini.toData());
    EXPECT_EQ(back.readString(QString::fromUtf8("城市"), QString::fromUtf8("名[1]")), "v");
}

TEST_F(IniFileTest, SavingAnEditedFileKeepsWhatTheReadPassedOver)
{
    // Notes, blank lines, a repeated section and key, a stray line and a byte of no character.
    const QByteArray edited = "; thresholds, in seconds\r\n"
                              "\r\n"
                              "[DefaultValue]\r\n"
                              "; idle agents\r\n"
                              "\xBF\xD5\xCF\xD0=100\r\n"
                              "\r\n"
                              "Busy=200\r\n"
                              "busy=999\r\n"
                              "stray line\r\n"
                              "Raw=a\x81 b\r\n"
                              "\r\n"
                              "\r\n"
                              "[Other]\r\n"
                              "k=1\r\n"
                              "[defaultvalue]\r\n"
                              "Busy=0\r\n";
    IniFile ini;
    ini.loadFromData(edited);
    EXPECT_EQ(ini.readInteger("DefaultValue", "busy"), 200);
    // The reader shows U+FFFD for the byte 0x81, yet the original byte is kept for writing.
    // Encoding the decoded text again would lose it.
    EXPECT_EQ(ini.readString("DefaultValue", "Raw"), QString::fromUtf16(u"a\uFFFD b"));
    EXPECT_EQ(ini.toData(), edited) << "read and written unchanged, byte for byte";

    // Three edits, each of which may touch only its own line. Busy changes where it first occurs,
    // and its ignored duplicate busy=999 stays. Rest is new and goes after the section's last
    // non-blank line, ahead of the two blank lines before [Other]. Erasing the third key leaves
    // the note above it and the blank line below it.
    ini.writeInteger("DefaultValue", "Busy", 300);
    ini.writeInteger("DefaultValue", "Rest", 50);
    ini.eraseKey("DefaultValue", QString::fromUtf8("空闲"));
    EXPECT_EQ(ini.toData(), QByteArray("; thresholds, in seconds\r\n"
                                       "\r\n"
                                       "[DefaultValue]\r\n"
                                       "; idle agents\r\n"
                                       "\r\n"
                                       "Busy=300\r\n"
                                       "busy=999\r\n"
                                       "stray line\r\n"
                                       "Raw=a\x81 b\r\n"
                                       "Rest=50\r\n"
                                       "\r\n"
                                       "\r\n"
                                       "[Other]\r\n"
                                       "k=1\r\n"
                                       "[defaultvalue]\r\n"
                                       "Busy=0\r\n"));
}

TEST_F(IniFileTest, EraseKeysAndSections)
{
    IniFile ini;
    ini.loadFromData("[A]\na=1\nb=2\nc=3\n[B]\nx=1\n[C]\ny=2\n");
    // Section and key are both given in the other case. Removing b moves c up one place, so a
    // stale position would make the next lookup of c fail.
    ini.eraseKey("a", "B");
    EXPECT_EQ(ini.keys("A"), (QStringList{"a", "c"}));
    EXPECT_EQ(ini.readInteger("A", "c"), 3) << "index still right after erasing";
    ini.eraseSection("b");
    EXPECT_EQ(ini.sections(), (QStringList{"A", "C"}));
    EXPECT_EQ(ini.readInteger("C", "y"), 2);
    EXPECT_FALSE(ini.hasSection("B"));
    // Erasing a missing key or section changes nothing, as the section list below confirms.
    ini.eraseKey("nope", "a");
    ini.eraseSection("nope");
    // An erased section that is written again is appended at the end and does not return to its
    // old place between A and C.
    ini.writeString("B", "z", "1");
    EXPECT_EQ(ini.sections(), (QStringList{"A", "C", "B"}));
}

TEST_F(IniFileTest, FailedSaveKeepsTheOldFile_ParentIsAFile)
{
    // A plain file stands where the path needs a folder, so the save fails for every user, root
    // included.
    const QString blocker = writeBytes("CFG/blocker", "not a folder");
    IniFile ini;
    ini.writeString("S", "K", "V");
    EXPECT_FALSE(ini.save(blocker + "/AgentFigure.ini"));
    EXPECT_EQ(readBytes(blocker), QByteArray("not a folder"));
}

TEST_F(IniFileTest, FailedSaveKeepsTheOldFile_ReadOnlyFolder)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    const QString path = writeBytes("CFG/AgentFigure.ini", "[VERSION]\r\nVERSION=5\r\n");
    const QString cfg = m_dir.file("CFG");
    // Without write permission on the folder no file can be created or renamed in it, but the
    // existing file itself stays writable. A save that overwrote it in place would therefore
    // succeed, and the test would fail.
    ASSERT_TRUE(QFile::setPermissions(cfg, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    IniFile ini;
    ini.writeString("VERSION", "VERSION", "6");
    const bool saved = ini.save(path);
    // Permissions are restored before the checks, so the folder is writable again whatever their
    // outcome.
    QFile::setPermissions(cfg, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readBytes(path), QByteArray("[VERSION]\r\nVERSION=5\r\n"));
}

TEST_F(IniFileTest, ReadProfileStringCutsAtNulAndAt499Bytes)
{
    QByteArray longValue(600, 'x');
    // Indexes 498 and 499 are the 499th and 500th bytes. A cut after 499 bytes keeps the lead byte
    // and loses its second half, so 498 letters remain.
    longValue[498] = '\xBF'; // a two-byte character straddling byte 499
    longValue[499] = '\xD5';
    // The length of 11 is needed because the literal contains a NUL, at which a plain conversion
    // would stop.
    const QByteArray data = QByteArray("[CTI]\r\nCTIServer= 127.0.0.1 \r\n") +
                            QByteArray("Nul=ab\0cd\r\n", 11) + "Quoted=\"a b\"\r\nLong=" + longValue + "\r\n";
    const QString path = writeBytes("SystemDB.ini", data);

    EXPECT_EQ(readProfileString("cti", "ctiserver", "", path), "127.0.0.1");
    EXPECT_EQ(readProfileString("CTI", "Nul", "", path), "ab");
    EXPECT_EQ(readProfileString("CTI", "Quoted", "", path), "a b");
    EXPECT_EQ(readProfileString("CTI", "Missing", "dflt", path), "dflt");
    // A missing file is treated like a missing key and gives the default, here empty.
    EXPECT_EQ(readProfileString("CTI", "DN", "", m_dir.file("none.ini")), QString());
    const QString cut = readProfileString("CTI", "Long", "", path);
    EXPECT_EQ(cut, QString(498, u'x')) << "the split character is dropped, not halved";
}

TEST_F(IniFileTest, LargeSectionsKeepTheSameRules)
{
    // Past a few keys a section is looked up through its index; the rules must not change.
    QByteArray data = "[Big]\r\n";
    for (int i = 0; i < 30; ++i)
        data += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    // Both lines repeat earlier keys in another case, so they must neither change a value nor
    // raise the count of 30.
    data += "KEY3=dup\r\nkey29=dup\r\n";
    IniFile ini;
    ini.loadFromData(data);
    ASSERT_EQ(ini.keys("big").size(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(ini.readInteger("BIG", QString("kEy%1").arg(i), -1), i);
    // Every key after key5 moves up one place. The lookups of key6 and key29 check the nearest and
    // the farthest of them.
    ini.eraseKey("Big", "key5");
    EXPECT_FALSE(ini.hasKey("Big", "Key5"));
    EXPECT_EQ(ini.readInteger("Big", "key6"), 6);
    EXPECT_EQ(ini.readInteger("Big", "key29"), 29);
    ini.writeString("big", "KEY29", "new");
    ini.writeString("big", "Key30", "30");
    EXPECT_EQ(ini.readString("Big", "key29"), "new");
    // Thirty keys, less the erased key5, plus Key30. Writing KEY29 replaced a value and added
    // nothing.
    EXPECT_EQ(ini.keys("Big").size(), 30);
    EXPECT_EQ(ini.keys("Big").last(), "Key30");
}

// A lead byte with no second half at the end of a line, wherever it stands, comes back as it was
// when another key of the file is written.
TEST_F(IniFileTest, ALoneLeadByteAtALinesEndSurvivesARewrite)
{
    // Each value ends in a lead byte. In "\xFF\x81" and "\x80\xA1" the byte before it is a whole
    // character by itself, so pairing bytes by their high bit alone would go wrong.
    const QByteArray values[] = {
        "a\x81", "\x81", "\xFF\x81", "\x80\xA1", "\xBF\xD5\xCF", "\xFF\xFF\xFE", "x\x80\xFF\x81",
    };
    for (const QByteArray& value : values) {
        // With no line end the value is the last thing in the file and DN is left out, so the lead
        // byte meets the end of the data instead of CR or LF.
        for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray()}) {
            QByteArray file = "[CTI]\r\nCTIUserPW=" + value + end;
            if (!end.isEmpty())
                file += "DN=8001" + end;
            IniFile ini;
            ini.loadFromData(file);
            ASSERT_TRUE(ini.writeString("CTI", "CTIPort", "18100"));
            const QByteArray written = ini.toData();
            // Output lines end in CRLF whichever ending was read. The value must stand unchanged
            // right before it, so the lead byte has not swallowed the line break.
            EXPECT_TRUE(written.startsWith(QByteArray("[CTI]\r\nCTIUserPW=" + value + "\r\n")))
                << file.toHex(' ').constData() << " became " << written.toHex(' ').constData();
            EXPECT_TRUE(written.endsWith("CTIPort=18100\r\n")) << written.toHex(' ').constData();
        }
    }
}
