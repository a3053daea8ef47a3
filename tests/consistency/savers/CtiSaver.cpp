// Answers one break request over and over with the auxiliary window's own code, each answer a
// T_AuxLog row in DIR/cc.db, so that a test can kill it at any moment.
//
//   consistency_saver_cti DIR loop    prints "ready", then answers until killed; the notes of
//                                     answer n are "N<n>" followed by n % 500 dots; DIR/phase
//                                     holds '1' while an answer is written

#include "host/ctihost/CtiHostInterface.h"
#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/module1/Module1.h"
#include "monvista_cti/module1/MonvistaCtiContext.h"
#include "platform/controls/OcxView.h"
#include "platform/sql/AdoConnection.h"
#include "tests/consistency/savers/SavePhase.h"
#include "tests/support/DatagramBuilder.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>

namespace {

// Sets up a host on a SQLite file, hands the auxiliary window one break request and answers it in
// an endless loop, so the process ends by being killed. Tables, host and context must be ready
// before the window is built, and the request must have arrived before a row can be selected. The
// test starts the program again and again on the same folder, so the tables are created only when
// absent and T_AuxLog keeps growing.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS SYSC_PARAMETER (PARAMETER_ID VARCHAR(20), PARAMETERVALUE VARCHAR(200))",
    "CREATE TABLE IF NOT EXISTS Staff (Staff_ID VARCHAR(20), Agent_ID VARCHAR(20), StaffName VARCHAR(50), "
    "EXTENSION VARCHAR(20), WORKSTATUS VARCHAR(10))",
    "CREATE TABLE IF NOT EXISTS RoleGroup (RoleGroup_ID VARCHAR(20), RoleGroupDescription VARCHAR(100))",
    "CREATE TABLE IF NOT EXISTS T_AuxLog (AuxLog_GUID VARCHAR(40), AgentID VARCHAR(20), StaffID VARCHAR(20), "
    "RoleGroup VARCHAR(20), Extension VARCHAR(20), PositionID VARCHAR(20), ExtraInfo VARCHAR(600), "
    "ProcessFlag INTEGER, ProcessNotes VARCHAR(600), ProcessBy VARCHAR(50), ProcessDate VARCHAR(20))",
};

bool setUp(host::CtiHostInterface& hostInterface, MonvistaCtiContext& context)
{
    QString error;
    if (!hostInterface.start(&error))
        return false;
    platform::AdoConnection* db = hostInterface.HostDatabase()->GetConnection();
    for (const char* sql : kTables) {
        if (db->Execute(QString::fromLatin1(sql))->Failed())
            return false;
    }
    // Staff is refilled at each start, or every restart would add another S1001. T_AuxLog must not
    // be emptied here: the test fails when its row count falls between two kills.
    db->Execute(QStringLiteral("DELETE FROM Staff"));
    db->Execute(QStringLiteral("INSERT INTO Staff VALUES ('S1001', '1001', '张三', '8001', 'ONLINE')"));
    context.bindHost(&hostInterface);
    context.setAppTitle(Module1::LoadResString(101));
    return true;
}

QByteArray breakRequest()
{
    // The test's row pattern expects these six texts, and KEY1000 from the settings, in every
    // T_AuxLog row; change them together.
    return support::Datagram(64, 846)
        .put16(16, 3)
        .text(18, QStringLiteral("1001"))
        .text(34, QStringLiteral("S1001"))
        .text(40, QStringLiteral("8001"))
        .text(56, QStringLiteral("P01"))
        .text(72, QStringLiteral("RG1"))
        .text(334, QStringLiteral("头疼"))
        .bytes();
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which chooses its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3 || qstrcmp(argv[2], "loop") != 0)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    host::CtiHostSettings settings;
    settings.userName = QStringLiteral("1000");
    settings.userKey = QStringLiteral("KEY1000");
    settings.logFolder = dir;
    settings.databaseUrl = QStringLiteral("sqlite:") + dir + QStringLiteral("/cc.db");
    host::CtiHostInterface hostInterface(settings);
    auto context = std::make_shared<MonvistaCtiContext>();
    if (!setUp(hostInterface, *context))
        return 1;
    support::MessageBoxRecorder boxes; // the answer datagram has no group to go to here
    FrmAux window(context);
    window.Form_Load();
    const QByteArray request = breakRequest();
    window.AuxMsg_OnDataArrive(request, int(request.size()), QStringLiteral("127.0.0.1"));
    auto* notes = window.findChild<QLineEdit*>(QStringLiteral("TxtNotes"));
    auto* requests = window.findChild<platform::OcxView*>(QStringLiteral("OcxView1"));
    // Row 1 is the one answered below, and row numbers start at 0, so at least two rows are
    // needed.
    if (!notes || !requests || requests->Rows() < 2)
        return 1;
    SavePhase phase(dir + QStringLiteral("/phase"));
    if (!phase.isValid())
        return 1;
    std::printf("ready\n");
    // Standard output is a pipe here and would hold the line back, leaving the test waiting for
    // it. The random delay before the kill starts once the line is read, so all set-up comes
    // earlier.
    std::fflush(stdout);
    for (int n = 0;; ++n) {
        requests->setRow(1);
        // n = 3 gives "N3..." and n = 500 gives "N500" with no dots. The number tells the test how
        // many dots to expect, so a shortened text shows. n starts at 0 again in each process.
        notes->setText(QStringLiteral("N%1").arg(n) + QString(n % 500, QLatin1Char('.')));
        // Only the click lies between the two marks, so a '1' left in the file tells the test that
        // the kill fell within an answer.
        phase.set(true);
        window.CmdSend_Click();
        phase.set(false);
    }
}
