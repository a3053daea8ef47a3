#include "host/ctihost/CtiHostInterface.h"

#include "platform/component/ComponentFactory.h"
#include "platform/component/LateBinding.h"
#include "platform/core/LogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace host;

namespace {

QStringList readLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The invokable methods of a class (its own, not its bases'), in declaration order.
QStringList ownMethods(const QMetaObject& meta)
{
    QStringList names;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Method)
            names << QString::fromLatin1(meta.method(i).name());
    }
    return names;
}

TEST(CtiHostInterfaceTest, InterfacesDeclareTheirOperationsInOrder)
{
    EXPECT_EQ(ownMethods(CtiHostInterface::staticMetaObject),
              (QStringList{"HostUserName", "HostUserKey", "HostLoader", "HostLogger", "HostConverter",
                           "HostDatabase"}));
    EXPECT_EQ(ownMethods(CtiLogger::staticMetaObject), (QStringList{"OpenLog", "WriteLine", "WriteMessage"}));
    EXPECT_EQ(ownMethods(CtiConverter::staticMetaObject),
              (QStringList{"NewGuid", "ToLong", "ToText", "AttachWindow", "PrepareText"}));
}

TEST(CtiHostInterfaceTest, StartOpensTheDatabaseAndServesTheAddIn)
{
    QTemporaryDir dir;
    CtiHostInterface hostObject(
        {"Supervisor Wang", "S0042", dir.filePath("log"), "sqlite:" + dir.filePath("cc.db")});
    QString error;
    ASSERT_TRUE(hostObject.start(&error)) << error.toStdString();
    EXPECT_EQ(hostObject.HostUserName(), "Supervisor Wang");
    EXPECT_EQ(hostObject.HostUserKey(), "S0042");
    platform::AdoConnection* db = hostObject.HostDatabase()->GetConnection();
    ASSERT_TRUE(db && db->IsOpen());
    EXPECT_FALSE(db->Execute("SELECT 1")->Failed());

    // An add-in reaches the host objects by name as well.
    const auto logger = platform::callByName(&hostObject, "HostLogger");
    ASSERT_TRUE(logger.ok) << logger.error.toStdString();
    EXPECT_EQ(logger.value.value<CtiLogger*>(), hostObject.HostLogger());

    QSignalSpy released(hostObject.HostLoader(), &CtiLoader::releaseRequested);
    const auto call = platform::callByName(hostObject.HostLoader(), "ReleaseDll", {"Monvista.cInClass"});
    ASSERT_TRUE(call.ok) << call.error.toStdString();
    EXPECT_EQ(call.args, QVariantList{"Monvista.cInClass"});
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(released.at(0).at(0).toString(), "Monvista.cInClass");
}

TEST(CtiHostInterfaceTest, StartFailsWithoutLeakingThePassword)
{
    QTemporaryDir dir;
    CtiHostInterface hostObject({"u", "k", dir.path(), "postgresql://u:TopSecret@127.0.0.1:1/cc"});
    QString error;
    EXPECT_FALSE(hostObject.start(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains("TopSecret"));
    EXPECT_FALSE(readLines(hostObject.HostLogger()->fileName()).join('\n').contains("TopSecret"));
}

TEST(CtiLoggerTest, NamedLogsStayInTheLogFolder)
{
    QTemporaryDir dir;
    CtiLogger logger(dir.path(), "CtiHost");
    QSignalSpy messages(&logger, &CtiLogger::messageReported);
    logger.WriteLine("first");
    logger.WriteMessage("未起动软电话", 64);
    EXPECT_EQ(readLines(dir.filePath("CtiHost.log")), (QStringList{"first", "[message 64] 未起动软电话"}));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(1).toInt(), 64);

    ASSERT_TRUE(logger.OpenLog("CTILOG"));
    logger.WriteLine("2024-01-01 10:00:00-Staff---DN8001");
    EXPECT_EQ(readLines(dir.filePath("CTILOG.log")), QStringList{"2024-01-01 10:00:00-Staff---DN8001"});

    // A name that would climb out of the folder is kept inside it.
    ASSERT_TRUE(logger.OpenLog("../../etc/evil"));
    EXPECT_EQ(QFileInfo(logger.fileName()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(CtiLogger::safeLogName("  "), "CtiHost");
}

TEST(CtiLoggerTest, LogsAndTheFoldersMadeForThemAreTheOwnersOnly)
{
    QTemporaryDir dir;
    const mode_t previous = ::umask(022);
    const QString folder = dir.filePath("state/logs");
    {
        CtiLogger logger(folder, "CtiHost");
        logger.WriteLine("1001 break");
        ASSERT_TRUE(logger.OpenLog("CTILOG"));
        logger.WriteLine("60001 1001");
    }
    ::umask(previous);
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                            QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (const char* name : {"state", "state/logs", "state/logs/CtiHost.log", "state/logs/CTILOG.log"}) {
        ASSERT_TRUE(QFileInfo::exists(dir.filePath(name))) << name;
        EXPECT_EQ(QFileInfo(dir.filePath(name)).permissions() & others, 0) << name;
    }
}

TEST(CtiLoggerTest, CreatableByProgIdInTheHostLogFolder)
{
    QTemporaryDir dir;
    CtiLogger::setDefaultFolder(dir.path());
    registerCtiHostClasses();
    QString error;
    auto service = platform::CreateObject("CtiHost.LogService", &error);
    ASSERT_TRUE(service) << error.toStdString();
    ASSERT_TRUE(platform::callByName(service.get(), "OpenLog", {"CTILOG"}).value.toBool());
    ASSERT_TRUE(platform::callByName(service.get(), "WriteLine", {"line"}).ok);
    EXPECT_EQ(readLines(dir.filePath("CTILOG.log")), QStringList{"line"});
    platform::revokeClassFactory("CtiHost.LogService");
}

// Outside text with line breaks cannot forge log lines; the signals still carry the text as given.
TEST(CtiLoggerTest, ControlCharactersAreEscapedSoEveryCallIsOneLine)
{
    QTemporaryDir dir;
    CtiLogger logger(dir.path(), "CtiHost");
    QSignalSpy lines(&logger, &CtiLogger::lineWritten);
    logger.WriteLine("Get Message In mNotes:tired\r\nInit Succ");
    logger.WriteMessage("ErrDesc:x\n[message 0] forged", 0);
    EXPECT_EQ(readLines(dir.filePath("CtiHost.log")),
              (QStringList{"Get Message In mNotes:tired\\x0D\\x0AInit Succ",
                           "[message 0] ErrDesc:x\\x0A[message 0] forged"}));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front().front().toString(), "Get Message In mNotes:tired\r\nInit Succ");
}

// A full log becomes NAME.1 and a new one starts: two files at most, none past the limit.
TEST(CtiLoggerTest, AFullLogIsRotatedIntoOneOlderFile)
{
    QTemporaryDir dir;
    platform::setLogFileLimit(100);
    CtiLogger logger(dir.path(), "CTILOG");
    for (int i = 0; i < 50; ++i)
        logger.WriteLine(QString("line %1 ").arg(i, 2, 10, QChar('0')).repeated(2));
    platform::setLogFileLimit(0);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"CTILOG.log", "CTILOG.log.1"}));
    for (const QString& name : files)
        EXPECT_LE(QFileInfo(dir.filePath(name)).size(), 100) << name.toStdString();
    const QStringList newest = readLines(dir.filePath("CTILOG.log"));
    ASSERT_FALSE(newest.isEmpty());
    EXPECT_EQ(newest.back(), "line 49 line 49 ");
    EXPECT_EQ(readLines(dir.filePath("CTILOG.log.1")).back().left(8),
              QString("line %1 ").arg(50 - newest.size() - 1, 2, 10, QChar('0')))
        << "the older file ends where the newer begins";
}

TEST(CtiConverterTest, ToLongReadsLeadingNumbersAndRoundsHalvesToEven)
{
    const CtiConverter conv;
    const std::pair<QVariant, qint32> cases[] = {
        {QVariant(), 0},
        {QVariant(QMetaType::fromType<int>()), 0},
        {"800", 800},
        {"  800x", 800},
        {"-12", -12},
        {"1 2", 12},
        {"abc", 0},
        {"", 0},
        {"2.5", 2},
        {"3.5", 4},
        {"-0.5", 0},
        {"1e3", 1000},
        {".5e1", 5},
        {1.5, 2},
        {2.5, 2},
        {qint64(5000000000), 2147483647},
        {"-9999999999", -2147483648},
        {QByteArray("42"), 42},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(conv.ToLong(value), expected) << value.toString().toStdString();
}

TEST(CtiConverterTest, StrictWholeNumbers)
{
    const std::pair<const char*, std::optional<qint32>> cases[] = {
        {"1", 1},   {" 2 ", 2}, {"1.5", 2},  {"0.5", 0}, {"2.5", 2},  {"-1.5", -2},
        {"1x", {}}, {"", {}},   {"   ", {}}, {"x1", {}}, {"1 2", {}}, {"1e1", 10},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CtiConverter::strictWholeNumber(text), expected) << text;
}

TEST(CtiConverterTest, TextsGuidsAndWindows)
{
    CtiConverter conv;
    const std::pair<QVariant, QString> cases[] = {
        {QVariant(), ""},
        {"  kept  ", "  kept  "},
        {42, "42"},
        {0.1 + 0.2, "0.3"},
        {QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), "2024-03-05 07:08:09"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(conv.ToText(value), expected);

    const QString guid = conv.NewGuid();
    EXPECT_TRUE(
        QRegularExpression("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$").match(guid).hasMatch())
        << guid.toStdString();
    EXPECT_NE(conv.NewGuid(), guid);

    EXPECT_EQ(conv.PrepareText(QString("a'b") + QChar(0) + "c"), "a'bc");
    conv.AttachWindow(77);
    EXPECT_EQ(conv.attachedWindows(), QList<quintptr>{77});
}

} // namespace
