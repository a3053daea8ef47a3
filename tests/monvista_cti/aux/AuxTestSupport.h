/*
 * Builds the three kinds of break datagram (64, 65 and 66) at fixed byte offsets and feeds them to
 * a loaded FrmAux. The fixture hands the bytes straight to the window's arrival handler, so no
 * socket takes part, and the tests read the outcome back from the grids, the detail fields, the
 * recorded log lines and the T_AuxLog table. Staff, tables and role groups go into the host's
 * database before Form_Load, which reads them. The UI language is set before loading and reset
 * after each test.
 */
#pragma once

// Break datagrams built byte by byte, and a window on a test host with its log and message boxes
// recorded.

#include "monvista_cti/aux/FrmAux.h"
#include "monvista_cti/module1/Module1.h"
#include "platform/controls/OcxView.h"
#include "platform/core/Ansi.h"
#include "platform/sql/AdoConnection.h"
#include "tests/monvista_cti/entry/CtiTestHost.h"
#include "tests/support/DatagramBuilder.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace auxtest {

using support::Datagram;

// The defaults match the first staff member and the first role group of the fixture, so the window
// can find a name for both.
struct Party
{
    QString agentId = QStringLiteral("1001");
    QString staffId = QStringLiteral("S1001");
    QString extension = QStringLiteral("8001");
    QString position = QStringLiteral("P01");
    QString roleGroupId = QStringLiteral("RG1");
};

inline Datagram request(const Party& p, const QString& reason = QStringLiteral("头疼"), qint16 applyType = 3)
{
    // Texts go to absolute offsets, so a field ends where the next one begins: the staff ID has 40
    // - 34 = 6 bytes and the reason 846 - 334 = 512.
    return Datagram(64, 846)
        .put16(16, quint16(applyType))
        .text(18, p.agentId)
        .text(34, p.staffId)
        .text(40, p.extension)
        .text(56, p.position)
        .text(72, p.roleGroupId)
        .text(334, reason);
}

// An answer with its staff ID at `staffOffset` (35 in the real layout).
inline Datagram answer(const QString& staffId, int staffOffset = 35)
{
    // Texts in an answer sit one byte later than in a request, which moves the staff ID from 34 to
    // 35. A test passes 34 to show that the window tells the two apart.
    return Datagram(65, 847).put16(16, 3).text(staffOffset, staffId);
}

inline Datagram timeout(const Party& p)
{
    // There is no apply type here, so the texts start at 16 and each sits two bytes earlier than
    // in a request.
    return Datagram(66, 76)
        .text(16, p.agentId)
        .text(32, p.staffId)
        .text(38, p.extension)
        .text(54, p.position)
        .text(70, p.roleGroupId);
}

// The request or time-out grid as lines of "col1|col2|...", data rows only, the time left out.
inline QStringList rowsOf(const platform::OcxView* grid, int lastCol)
{
    QStringList rows;
    // Row 0 holds the headings and column 0 is skipped below; the time differs from run to run, so
    // a fixed T stands in its place.
    for (int row = 1; row < grid->Rows(); ++row) {
        QStringList cells;
        for (int col = 1; col <= lastCol; ++col)
            cells << (col == FrmAux::ColTime ? QStringLiteral("T") : grid->TextMatrix(row, col));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The host database with the tables the window reads and writes.
inline void createAuxTables(platform::AdoConnection& db)
{
    for (const char* sql :
         {"CREATE TABLE IF NOT EXISTS RoleGroup (RoleGroup_ID VARCHAR(20), "
          "RoleGroupDescription VARCHAR(100))",
          "CREATE TABLE IF NOT EXISTS T_AuxLog (AuxLog_GUID VARCHAR(40), AgentID VARCHAR(20), "
          "StaffID VARCHAR(20), RoleGroup VARCHAR(20), Extension VARCHAR(20), PositionID "
          "VARCHAR(20), ExtraInfo VARCHAR(600), ProcessFlag INTEGER, ProcessNotes VARCHAR(600), "
          "ProcessBy VARCHAR(50), ProcessDate VARCHAR(20))"}) {
        // IF NOT EXISTS lets this run again on a server that keeps its tables; a failed statement
        // is recorded and the loop goes on to the next.
        const auto rs = db.Execute(QString::fromUtf8(sql));
        EXPECT_FALSE(rs->Failed()) << rs->Error().toStdString();
    }
}

// A loaded window on a test host: staff S1001 (online), S1002 (online), S1003 (off duty) and
// role groups RG1, RG2.
class AuxWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Module1::setUiLanguage(Module1::UiLanguage::Chinese);
        host.addStaff(QStringLiteral("1001"), QStringLiteral("8001"), QStringLiteral("张三"));
        host.addStaff(QStringLiteral("1002"), QStringLiteral("8002"), QStringLiteral("李四"));
        host.addStaff(QStringLiteral("1003"), QStringLiteral("8003"), QStringLiteral("王五"),
                      QStringLiteral("OFFLINE"));
        // The role groups must be stored before Form_Load, which looks up their names.
        createAuxTables(db());
        for (const auto& [id, name] : {std::pair{"RG1", "售后组"}, std::pair{"RG2", "投诉组"}})
            db().Execute(QStringLiteral("INSERT INTO RoleGroup VALUES (?, ?)"),
                         {QString::fromUtf8(id), QString::fromUtf8(name)});
        QObject::connect(host.hostInterface().HostLogger(), &host::CtiLogger::lineWritten, &window,
                         [this](const QString& line) { lines << line; });
        QObject::connect(
            host.hostInterface().HostLogger(), &host::CtiLogger::messageReported, &window,
            [this](const QString& text, int style) { messages << QString::number(style) + text; });
        window.Form_Load();
        // Drops what loading logged, so a test can compare the whole list. Reported messages are
        // kept, so an error while loading still shows up in a test that expects none.
        lines.clear();
    }
    // The language is static state that later tests would otherwise inherit.
    void TearDown() override { Module1::setUiLanguage(std::nullopt); }

    platform::AdoConnection& db() { return *host.hostInterface().HostDatabase()->GetConnection(); }
    void deliver(const Datagram& d) { deliver(d.bytes()); }
    void deliver(const QByteArray& bytes)
    {
        // Passes the true length; tests that need another length or sender call the handler
        // themselves.
        window.AuxMsg_OnDataArrive(bytes, int(bytes.size()), "127.0.0.1");
    }

    template <typename T>
    T* control(const char* name)
    {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    platform::OcxView* requests() { return control<platform::OcxView>("OcxView1"); }
    platform::OcxView* timeouts() { return control<platform::OcxView>("OcxView2"); }
    QString text(const char* box) { return control<QLineEdit>(box)->text(); }
    QString tag(const char* name) { return Module1::tagOf(control<QWidget>(name)); }
    // Agent ID, name, extension, role group, reason, then the Tags: staff ID, role group ID, position.
    QString detail()
    {
        // Eight parts are joined, so an empty detail reads as seven bars.
        return QStringList{text("TxtAgentID"), text("TxtName"),   text("TxtExt"),      text("TxtRoleGroup"),
                           text("TxtResult"),  tag("TxtAgentID"), tag("TxtRoleGroup"), tag("Fradetail")}
            .join(QLatin1Char('|'));
    }
    int auxLogRows()
    {
        auto rs = db().Execute(QStringLiteral("SELECT COUNT(*) FROM T_AuxLog"));
        // -1 keeps a failed query apart from an empty table, which gives 0.
        return rs->Failed() ? -1 : rs->Field(0).toInt();
    }

    // Declaration order matters: the context is made from the host and the window from the
    // context, and destruction runs the other way round.
    CtiTestHost host;
    std::shared_ptr<MonvistaCtiContext> context = host.makeContext();
    support::MessageBoxRecorder boxes;
    FrmAux window{context};
    QStringList lines;
    QStringList messages;
};

} // namespace auxtest
