/*
 * Drives the debug form through its own widgets against a fake backend: a row of ListBox1 picks
 * the dump, Button1 runs it and the text is read back from Memo1. The abstract dump (row 1) also
 * fills the form's list of work numbers, and the status dump (row 2) takes its queries from that
 * list, so row 1 has to run first. Button3 sends a test message built from the backend's worker
 * number and the two edit fields.
 */
#include "monvista/mainwindow/UnitDebug.h"

#include "host/orvclient/Untorvclientctrl.h"
#include "monvista/host/MonvistaContext.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FakeOrvBackend.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ::testing::_;
using ::testing::Return;

class DebugTest : public ::testing::Test
{
protected:
    // The client is attached after the members are built, so the form is created while the context
    // has no client yet. m_form is declared last and so destroyed first, while the context it
    // points to still lives.
    DebugTest() { m_context.setOrvClient(&m_client); }

    QStringList run(int item)
    {
        m_form.ListBox1->setCurrentRow(item);
        m_form.Button1->click();
        return lines();
    }
    QStringList lines() const
    {
        // Splitting an empty text would give one empty string, so an empty memo is returned as an
        // empty list. A blank last line in the memo still counts as an entry.
        const QString text = m_form.Memo1->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    void scriptAgents(const QList<quint16>& workNos)
    {
        // A default action sets no call count, so a test may run the dump as often as it likes.
        // The numbers are captured by value because the action outlives this call.
        ON_CALL(*m_backend, queryTotalAgentAbstract(_))
            .WillByDefault([workNos](std::vector<TDBCCC_AGENT_ABSTRACT>& out) {
                for (quint16 no : workNos) {
                    TDBCCC_AGENT_ABSTRACT a;
                    a.setWorkNo(no);
                    a.setCircuitNo(no % 100);
                    a.setAgentType(2);
                    a.setWorkGroup(7);
                    a.setStatus(1);
                    out.push_back(a);
                }
                return true;
            });
    }

    testsupport::ScopedFakeOrvBackend m_backend;
    testsupport::ScopedDialogRecorder m_dialogs;
    host::MonvistaContext m_context;
    TOrvClient m_client;
    TFormDebug m_form{&m_context};
};

TEST_F(DebugTest, SystemStatusDumpsNineAlignedLinesAndABlank)
{
    // The nine values all differ, so two fields printed in each other's place would show up.
    EXPECT_CALL(*m_backend, querySysStatus(_)).WillOnce([](TDBCCC_SYSTEM_INFO& info) {
        info.setVersion(QStringLiteral("CCS 5.2.1"));
        info.setCallsInSystem(12);
        info.setQueuedCalls(3);
        info.setAgentsTalking(8);
        info.setAgentsAtWork(40);
        info.setBusyAgents(5);
        info.setIdleAgents(20);
        info.setConfiguredSkills(6);
        info.setConnections(2);
        return true;
    });
    const QStringList expected = {
        QStringLiteral("当前CCS版本信息字符串   ：CCS 5.2.1"), QStringLiteral("当前系统中呼叫数目      ：12"),
        QStringLiteral("当前系统中排队呼叫数目  ：3"),         QStringLiteral("当前系统中上班座席数目  ：40"),
        QStringLiteral("当前系统中通话人数      ：8"),         QStringLiteral("当前系统中示忙座席数目  ：5"),
        QStringLiteral("当前系统中空闲座席数目  ：20"),        QStringLiteral("当前系统中配置的技能数目：6"),
        QStringLiteral("当前系统中连接数目      ：2"),         QString()};
    EXPECT_EQ(run(0), expected);
}

TEST_F(DebugTest, FailedQueriesAddNothing)
{
    EXPECT_CALL(*m_backend, querySysStatus(_)).WillOnce(Return(false));
    EXPECT_CALL(*m_backend, queryTotalAgentAbstract(_)).WillOnce(Return(false));
    EXPECT_TRUE(run(0).isEmpty());
    EXPECT_TRUE(run(1).isEmpty());
    EXPECT_TRUE(m_form.WorkNos().empty());
}

TEST_F(DebugTest, AbstractDumpListsEachAgentAndKeepsTheNumbersSorted)
{
    scriptAgents({1203, 1001, 1102});
    const QStringList out = run(1);
    // One total line, then five fields and a blank line for each agent: 1 + 3 * 6 = 19. The text
    // keeps the backend's order while WorkNos() is sorted.
    ASSERT_EQ(out.size(), 1 + 3 * 6);
    EXPECT_EQ(out[0], QStringLiteral("座席总数为： 3"));
    EXPECT_EQ(out.mid(1, 6), (QStringList{QStringLiteral("座席工号: 1203"), QStringLiteral("电路号  : 3"),
                                          QStringLiteral("座席类型: 2"), QStringLiteral("工作组  : 7"),
                                          QStringLiteral("座席状态: 1"), QString()}));
    EXPECT_EQ(m_form.WorkNos(), (std::vector<quint16>{1001, 1102, 1203}));

    run(1); // a second dump keeps each number once
    EXPECT_EQ(m_form.WorkNos().size(), 3u);
}

TEST_F(DebugTest, StatusDumpBeforeTheAbstractDumpQueriesNothing)
{
    // The work numbers come from an earlier abstract dump. Without one the list is empty and there
    // is no page to ask for.
    EXPECT_CALL(*m_backend, queryAgentStatusEx2(_, _)).Times(0);
    EXPECT_TRUE(run(2).isEmpty());
}

TEST_F(DebugTest, StatusDumpQueriesPagesOfAHundred)
{
    QList<quint16> agents;
    for (int i = 0; i < 250; ++i)
        agents.append(quint16(5000 - i)); // given in descending order
    scriptAgents(agents);
    run(1);
    // Empties the memo, so that the status lines counted below start at index 0.
    m_form.Button2->click();
    EXPECT_TRUE(lines().isEmpty());

    QList<QList<quint16>> pages;
    ON_CALL(*m_backend, queryAgentStatusEx2(_, _))
        .WillByDefault([&pages](const QList<quint16>& nos, std::vector<TAgentStatusRec>& out) {
            pages.append(nos);
            if (pages.size() == 2)
                return false; // a page the host does not answer
            // The host answers for all but the first agent of the page.
            for (qsizetype i = 1; i < nos.size(); ++i) {
                // With the first agent left out, the dump has to print the records it received and
                // not the numbers it asked for: the first page starts at 4751, but the first line
                // shows 4752.
                TAgentStatusRec r;
                r.setWorkNo(nos[i]);
                r.setStatus(quint16(nos[i] % 11));
                out.push_back(r);
            }
            return true;
        });
    const QStringList out = run(2);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].size(), 100);
    EXPECT_EQ(pages[1].size(), 100);
    EXPECT_EQ(pages[2].size(), 50);
    EXPECT_EQ(pages[0].first(), 4751) << "ascending";
    EXPECT_EQ(pages[2].last(), 5000);
    // Two lines per record: 99 from the first page, none from the failed second, 49 from the
    // third, 296 in all. A failed page does not stop the ones after it.
    ASSERT_EQ(out.size(), 2 * (99 + 49));
    EXPECT_EQ(out[0], QStringLiteral("座席工号: %1").arg(pages[0][1]));
    EXPECT_EQ(out[1], QStringLiteral("座席状态: %1").arg(pages[0][1] % 11));
    EXPECT_EQ(out[2 * 99], QStringLiteral("座席工号: %1").arg(pages[2][1]));
}

TEST_F(DebugTest, TestMessageCarriesSenderTargetAndIdInTwelveBytes)
{
    ON_CALL(*m_backend, getWorkerNo()).WillByDefault(Return(QStringLiteral("9001")));
    // Three 32-bit little-endian numbers; 9001 is 0x2329 and becomes 29 23 00 00. The length is
    // given because the zero bytes would otherwise end the string.
    const QByteArray expected("\x29\x23\x00\x00\xD2\x04\x00\x00\x2D\x01\x00\x00", 12); // 9001, 1234, 301
    EXPECT_CALL(*m_backend, sendCcsMessage(1234, expected)).WillOnce(Return(true));
    m_form.Edit1->setText(QStringLiteral("1234"));
    m_form.Edit2->setText(QStringLiteral("301"));
    m_form.Button3->click();
    EXPECT_TRUE(m_dialogs->texts().isEmpty());
}

TEST_F(DebugTest, NonNumericInputSendsNothing)
{
    // Each case spoils one of the three numbers, the worker number once by being empty and once by
    // a letter inside it.
    const struct
    {
        const char* worker;
        const char* target;
        const char* id;
    } cases[] = {
        {"9001", "WorkNo", "301"}, {"9001", "1234", "MsgID"}, {"", "1234", "301"}, {"90a1", "1234", "301"}};
    EXPECT_CALL(*m_backend, sendCcsMessage(_, _)).Times(0);
    for (const auto& c : cases) {
        ON_CALL(*m_backend, getWorkerNo()).WillByDefault(Return(QString::fromLatin1(c.worker)));
        m_form.Edit1->setText(QString::fromLatin1(c.target));
        m_form.Edit2->setText(QString::fromLatin1(c.id));
        // Cleared in each round, so that the count below means one message per click.
        m_dialogs->clear();
        m_form.Button3->click();
        EXPECT_EQ(m_dialogs->texts().size(), 1) << c.worker << " " << c.target << " " << c.id;
    }
}

} // namespace
