/*
 * Checks the supervisor's side of a break request: the bytes of the answer datagram, and what
 * CmdSend_Click shows, reports and stores. The layout test builds an answer directly on a sender
 * and compares it byte by byte. The window tests deliver a request, select its row, click send and
 * then read T_AuxLog back by the user key in ProcessBy. No socket is bound in them, so the send
 * itself fails while the log row is still written. The last test repeats the insert on a
 * PostgreSQL server.
 */
#include "monvista_cti/aux/AuxDatagram.h"
#include "monvista_cti/aux/FrmAux.h"

#include "host/ctihost/CtiHostInterface.h"
#include "platform/multicast/MulticastSender.h"
#include "tests/monvista_cti/aux/AuxTestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

using namespace auxtest;

namespace {

// Only the start of the statement is compared, so the rest of the column list can change without
// touching the test.
const QString kInsertPrefix = QStringLiteral("Insert into T_AuxLog (AuxLog_GUID,AgentID,StaffID,RoleGroup,");

// One T_AuxLog row as "column=value" texts, in table order.
QStringList auxLogRow(platform::AdoConnection& db, const QString& processBy)
{
    auto rs =
        db.Execute(QStringLiteral("SELECT AuxLog_GUID, AgentID, StaffID, RoleGroup, Extension, PositionID, "
                                  "ExtraInfo, ProcessFlag, ProcessNotes, ProcessBy, ProcessDate FROM "
                                  "T_AuxLog WHERE ProcessBy = ?"),
                   {processBy});
    QStringList row;
    // A failed query or a missing row gives an empty list, which then fails the size check in
    // checkGeneratedColumns.
    if (rs->Failed() || rs->Eof())
        return row;
    for (int i = 0; i < rs->FieldCount(); ++i)
        row << rs->Field(i).toString();
    // Moving past the first row must reach the end, or the click has stored more than one row for
    // this user.
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof()) << "one row per answer";
    return row;
}

// Checks the columns that are not fixed and blanks them out.
void checkGeneratedColumns(QStringList& row)
{
    // A failed ASSERT leaves only this helper, not the calling test, but it protects the indexing
    // of row[0] and row[10] below.
    ASSERT_EQ(row.size(), 11);
    // fromString gives a null QUuid for malformed text, so this checks the form of the ID as well
    // as its presence.
    EXPECT_FALSE(QUuid::fromString(row[0]).isNull()) << row[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(row[10])
                    .hasMatch());
    row[0] = row[10] = QStringLiteral("*");
}

} // namespace

TEST(AuxDatagramTest, AnswerHasItsExact847ByteLayout)
{
    platform::MulticastSender sender;
    AuxDatagram::Answer answer;
    answer.decision = 0;
    answer.party = {QStringLiteral("1001"), QStringLiteral("S1001"), QStringLiteral("8001"),
                    QStringLiteral("P01"), QStringLiteral("RG1")};
    answer.comment = QStringLiteral("稍后再休");
    // 18:00 is three quarters of a day, which gives the date value below its exact fraction of
    // .75.
    const QDateTime sent(QDate(2024, 3, 1), QTime(18, 0));
    ASSERT_TRUE(AuxDatagram::buildAnswer(sender, answer, sent));
    const QByteArray m = sender.message();
    ASSERT_EQ(m.size(), 847);
    EXPECT_EQ(qFromLittleEndian<quint16>(m.constData()), 0xABCD);
    EXPECT_EQ(qFromLittleEndian<qint32>(m.constData() + 2), 847);
    EXPECT_EQ(qFromLittleEndian<quint16>(m.constData() + 6), 65);
    double date = 0;
    std::memcpy(&date, m.constData() + 8, 8); // little-endian host
    EXPECT_DOUBLE_EQ(date, 45352.75);         // 2024-03-01 18:00 counted from 1899-12-30
    EXPECT_EQ(qFromLittleEndian<qint16>(m.constData() + 16), 3);
    // This single byte between the apply type at 16 and the agent ID is why the texts of an answer
    // start at 19 and not at 18 as in a request.
    EXPECT_EQ(m[18], '\0');

    // Each text at its offset, NUL-padded to the next field.
    QByteArray expected(847 - 19, '\0');
    // Replaces as many bytes as it inserts, so the array keeps its 828 bytes and later offsets
    // stay true. Offsets count from the start of the datagram, hence the minus 19.
    auto place = [&expected](int offset, const QString& text) {
        const QByteArray bytes = platform::Ansi::encode(text);
        expected.replace(offset - 19, bytes.size(), bytes);
    };
    place(19, QStringLiteral("1001"));
    place(35, QStringLiteral("S1001"));
    place(41, QStringLiteral("8001"));
    place(57, QStringLiteral("P01"));
    place(73, QStringLiteral("RG1"));
    place(335, QStringLiteral("稍后再休"));
    // Hex keeps a mismatch readable, since the bytes hold NULs and ANSI-encoded Chinese.
    EXPECT_EQ(m.mid(19).toHex(), expected.toHex());

    // Texts longer than their fields stay inside them.
    answer.party.staffId = QStringLiteral("S12345678");
    answer.comment = QString(600, QLatin1Char('c'));
    // Building again on the same sender replaces the first message, so the size is 847 once more
    // and not twice that.
    ASSERT_TRUE(AuxDatagram::buildAnswer(sender, answer, sent));
    EXPECT_EQ(sender.message().size(), 847);
    // The staff ID field has six bytes, so S12345678 is cut to S12345 with no NUL after it. The
    // byte at 41 is 0x38, the 8 that starts extension 8001.
    EXPECT_EQ(sender.message().mid(35, 7), QByteArray("S12345") + char(0x38))
        << "the next field starts at 41";
    // 335 + 512 = 847, so the cut comment runs to the very end, again without a NUL.
    EXPECT_EQ(sender.message().mid(335), QByteArray(512, 'c'));
}

TEST_F(AuxWindowTest, SendWithNothingSelectedAsksForARecord)
{
    deliver(request(Party{}));
    // One request is listed but no row was chosen, so the click must stop at the message box and
    // store nothing.
    window.CmdSend_Click();
    EXPECT_EQ(boxes.texts(), QStringList{"请选择要审核的信息"});
    EXPECT_EQ(boxes.boxes().front().icon, platform::MsgIcon::Information);
    EXPECT_EQ(auxLogRows(), 0);
}

TEST_F(AuxWindowTest, FailedSendStillWritesTheLogRow)
{
    deliver(request(Party{}, QStringLiteral("头疼")));
    requests()->setRow(1);
    control<QLineEdit>("TxtNotes")->setText(QStringLiteral("去吧") + QChar(0) + QStringLiteral("!"));
    // The failed send raises a message box, and the insert must still follow it.
    window.CmdSend_Click(); // never bound: nothing to send with
    EXPECT_EQ(boxes.texts(), QStringList{"回复失败:Object variable or With block variable not set"});

    QStringList row = auxLogRow(db(), QStringLiteral("KEY1000"));
    checkGeneratedColumns(row);
    // The NUL typed into the notes is gone from the stored text. Flag 1 stands for the allow
    // option, which is chosen from the start.
    EXPECT_EQ(
        row, (QStringList{"*", "1001", "S1001", "RG1", "8001", "P01", "头疼", "1", "去吧!", "KEY1000", "*"}));
    // A failed insert would be reported here, as FailedInsertIsReportedWithItsStatement shows.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(requests()->Rows(), 2) << "the request waits for its answer to come back";
}

TEST_F(AuxWindowTest, RefusalIsLoggedWithFlagZeroAndValuesBoundAsTheyCame)
{
    Party hostile;
    hostile.agentId = QStringLiteral("1';DROP--");
    // Quotes in the agent ID and the reason would break a statement put together as text; bound as
    // parameters they reach the table unchanged.
    deliver(request(hostile, QStringLiteral("it's")));
    requests()->setRow(1);
    control<QRadioButton>("OptRefuse")->setChecked(true);
    window.CmdSend_Click();
    QStringList row = auxLogRow(db(), QStringLiteral("KEY1000"));
    checkGeneratedColumns(row);
    EXPECT_EQ(
        row, (QStringList{"*", "1';DROP--", "S1001", "RG1", "8001", "P01", "it's", "0", "", "KEY1000", "*"}));
    // The comment and the choice carry over to the next answer.
    EXPECT_TRUE(control<QRadioButton>("OptRefuse")->isChecked());
}

TEST_F(AuxWindowTest, FailedInsertIsReportedWithItsStatement)
{
    // The table goes away after loading, so the insert is the step that fails.
    db().Execute(QStringLiteral("DROP TABLE T_AuxLog"));
    deliver(request(Party{}));
    requests()->setRow(1);
    window.CmdSend_Click();
    ASSERT_EQ(messages.size(), 1);
    // The leading 0 is the message style, which the fixture puts in front of the text.
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("0ErrDesc:")));
    EXPECT_TRUE(messages[0].contains(QStringLiteral(" Sql:") + kInsertPrefix)) << messages[0].toStdString();
}

// The same row on PostgreSQL when a server is named.
TEST(AuxLogPostgresTest, AnswerRowOnPostgres)
{
    const QString url = qEnvironmentVariable("MONVISTA_TEST_PG");
    if (url.isEmpty())
        GTEST_SKIP() << "MONVISTA_TEST_PG holds no PostgreSQL URL";
    QTemporaryDir dir;
    host::CtiHostSettings settings;
    // A key made for this run keeps its rows apart from others on a shared server: ProcessBy holds
    // it, and both the query and the clean-up select by it.
    settings.userKey = QStringLiteral("AUXPG-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    settings.logFolder = dir.path();
    settings.databaseUrl = url;
    host::CtiHostInterface hostInterface(settings);
    QString error;
    ASSERT_TRUE(hostInterface.start(&error)) << error.toStdString();
    platform::AdoConnection& db = *hostInterface.HostDatabase()->GetConnection();
    createAuxTables(db);

    auto context = std::make_shared<MonvistaCtiContext>();
    context->bindHost(&hostInterface);
    // Must exist before the click, because the unbound send raises a message box here too.
    support::MessageBoxRecorder boxes;
    {
        FrmAux window(context);
        window.Form_Load();
        window.AuxMsg_OnDataArrive(request(Party{}, QStringLiteral("头疼")).bytes(), 846,
                                   QStringLiteral("127.0.0.1"));
        window.findChild<platform::OcxView*>(QStringLiteral("OcxView1"))->setRow(1);
        window.findChild<QRadioButton*>(QStringLiteral("OptRefuse"))->setChecked(true);
        window.findChild<QLineEdit*>(QStringLiteral("TxtNotes"))->setText(QStringLiteral("稍后"));
        window.CmdSend_Click();
    }
    QStringList row = auxLogRow(db, settings.userKey);
    // Deleted before the checks, so the row does not stay on the server when one of them fails.
    db.Execute(QStringLiteral("DELETE FROM T_AuxLog WHERE ProcessBy = ?"), {settings.userKey});
    checkGeneratedColumns(row);
    EXPECT_EQ(row, (QStringList{"*", "1001", "S1001", "RG1", "8001", "P01", "头疼", "0", "稍后",
                                settings.userKey, "*"}));
}
