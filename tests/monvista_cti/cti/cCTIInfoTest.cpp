#include "monvista_cti/cti/cCTIInfo.h"

#include "monvista_cti/module1/Module1.h"
#include "tests/monvista_cti/cti/CtiSessionHost.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ScriptedCtiServer.h"

#include <QJsonValue>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using platform::MsgIcon;

namespace {

const QString kTitle = QStringLiteral("监控管理");
const QJsonObject kRefused{{"result", 0}};
const QJsonObject kError{{"error", "no such agent"}};

// What an operation without a registered DN says after its failure text.
QString noDn()
{
    return Module1::uiLanguage() == Module1::UiLanguage::Chinese
               ? QStringLiteral("未注册CTI，请先注册CTI")
               : QStringLiteral("not registered with the CTI server: register CTI first");
}

QString text(int id)
{
    return Module1::LoadResString(id);
}

class CtiInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host.writeSystemDb(m_host.ctiSettings(m_server.port()));
        m_cti = newSession();
    }

    std::unique_ptr<cCTIInfo> newSession()
    {
        auto cti = std::make_unique<cCTIInfo>(m_host.context());
        cti->setRequestTimeout(2000);
        cti->setLoginRunner(confirmLogin(&m_seen, QStringLiteral("A100"), CtiSessionHost::kAgentPassword));
        return cti;
    }

    // Signed in with the DN only, for the operations.
    void openDnOnly()
    {
        m_host.setParameter(QStringLiteral("REGAGT"), QStringLiteral("NO"));
        ASSERT_EQ(m_cti->OpenServer(), 1);
        m_server.clearRequests();
        m_host.clearLog();
        m_boxes.clear();
    }

    void expectNoPasswordLogged() const
    {
        const QString all = m_host.logLines().join(QLatin1Char('\n')) + m_host.logFiles();
        EXPECT_FALSE(all.contains(QString::fromLatin1(CtiSessionHost::kCtiPassword)));
        EXPECT_FALSE(all.contains(QString::fromLatin1(CtiSessionHost::kAgentPassword)));
    }

    void expectOneBox(const QString& boxText, const QString& title, MsgIcon icon) const
    {
        ASSERT_EQ(m_boxes.boxes().size(), 1u);
        EXPECT_EQ(m_boxes.boxes()[0].text, boxText);
        EXPECT_EQ(m_boxes.boxes()[0].title, title);
        EXPECT_EQ(m_boxes.boxes()[0].icon, icon);
    }

    CtiSessionHost m_host;
    ScriptedCtiServer m_server;
    support::MessageBoxRecorder m_boxes;
    LoginSeen m_seen;
    std::unique_ptr<cCTIInfo> m_cti;
};

TEST_F(CtiInfoTest, OpenServerRegistersDnAndAgentAndNeverLogsAPassword)
{
    EXPECT_EQ(m_cti->OpenServer(), 1);
    EXPECT_EQ(m_seen.name, QStringLiteral("sup01"));
    EXPECT_EQ(m_seen.group, QStringLiteral("G1"));
    EXPECT_EQ(m_server.ops(),
              (QStringList{"OpenCTIServer", "RegisterDN", "RegisterAgent", "AgentLogin", "PostLoginStateB"}));
    EXPECT_EQ(m_server.lastArgs("OpenCTIServer"), (QJsonObject{{"user", "ctiuser"},
                                                               {"password", CtiSessionHost::kCtiPassword},
                                                               {"app", "Monvista"},
                                                               {"pbxType", 7}}));
    EXPECT_EQ(m_server.lastArgs("RegisterDN"), (QJsonObject{{"dn", "8001"}, {"dnType", 3}, {"mode", 1}}));
    EXPECT_EQ(m_server.lastArgs("RegisterAgent"), (QJsonObject{{"owner", "8001"},
                                                               {"agentId", "A100"},
                                                               {"password", CtiSessionHost::kAgentPassword},
                                                               {"group", "G1"}}));
    EXPECT_EQ(m_server.lastArgs("AgentLogin"), (QJsonObject{{"owner", "8001"}, {"mode", 2}, {"flag", true}}));
    EXPECT_EQ(m_server.lastArgs("PostLoginStateB"),
              (QJsonObject{{"owner", "8001"}, {"state", 3}, {"flag", true}}));
    const QString port = m_server.portText();
    EXPECT_EQ(m_host.logLines(),
              (QStringList{"Begin Open CTI Server ServerName:127.0.0.1   ServerPort:" + port +
                               " UserName:ctiuser   UserPWD: PBX:7",
                           "OpenCTIServer Result:TRUE", "Begin RegisterDN  DN:8001   mDNType:3",
                           "Register DN Status:True",
                           "Begin RegisterAgentID mRegAgent:   mAgentID:A100 mAgentPW: mAgentGroup:G1",
                           " Register Agent ECTIDN.RegisterAgent:TRUE",
                           " Register Agent ECTIDN.AgentLogin(EAM_MANUALIN):TRUE",
                           " Register Succ & registerAgentID"}));
    EXPECT_TRUE(m_boxes.boxes().empty());
    EXPECT_TRUE(m_cti->hasDn());
    expectNoPasswordLogged();
}

TEST_F(CtiInfoTest, CancelledLoginSendsNothing)
{
    m_cti->setLoginRunner(cancelLogin(&m_seen));
    EXPECT_EQ(m_cti->OpenServer(), -1);
    EXPECT_EQ(m_seen.shown, 1);
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_TRUE(m_host.logLines().isEmpty());
    EXPECT_TRUE(m_boxes.boxes().empty());
    EXPECT_EQ(m_cti->server(), nullptr);
}

TEST_F(CtiInfoTest, RegAgentWithAnyTextRegistersTheDnOnly)
{
    m_host.setParameter(QStringLiteral("REGAGT"), QStringLiteral("  x "));
    EXPECT_EQ(m_cti->OpenServer(), 1);
    EXPECT_EQ(m_server.ops(), (QStringList{"OpenCTIServer", "RegisterDN"}));
    ASSERT_GE(m_host.logLines().size(), 2);
    EXPECT_EQ(m_host.logLines().at(m_host.logLines().size() - 2),
              "Begin RegisterAgentID mRegAgent:x   mAgentID:A100 mAgentPW: mAgentGroup:G1");
    EXPECT_EQ(m_host.logLines().last(), " Register Succ & no registerAgentID");
    EXPECT_TRUE(m_cti->hasDn());
}

TEST_F(CtiInfoTest, LoginStateRequestFollowsLogsts)
{
    const struct
    {
        const char* logsts; // nullptr: no row
        const char* op;
        int state;
    } cases[] = {{"1", "PostLoginStateA", 2},
                 {" 1.2", "PostLoginStateA", 2},
                 {"0", "PostLoginStateB", 3},
                 {"2", "PostLoginStateB", 3},
                 {nullptr, "PostLoginStateB", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logsts ? c.logsts : "(missing)");
        m_host.exec(QStringLiteral("DELETE FROM SYSC_PARAMETER"));
        if (c.logsts)
            m_host.setParameter(QStringLiteral("LOGSTS"), QString::fromLatin1(c.logsts));
        m_server.clearRequests();
        auto cti = newSession();
        EXPECT_EQ(cti->OpenServer(), 1);
        EXPECT_EQ(m_server.ops().last(), QString::fromLatin1(c.op));
        EXPECT_EQ(m_server.lastArgs(c.op),
                  (QJsonObject{{"owner", "8001"}, {"state", c.state}, {"flag", true}}));
    }
}

TEST_F(CtiInfoTest, RefusedStateRequestIsShownButTheSessionIsRegistered)
{
    m_server.enqueueReply("PostLoginStateB", kRefused);
    EXPECT_EQ(m_cti->OpenServer(), 1);
    expectOneBox(text(155), QString(), MsgIcon::None);
    EXPECT_TRUE(m_cti->hasDn());
}

TEST_F(CtiInfoTest, EachRegistrationRefusalHasItsMessageAndLogLine)
{
    const struct
    {
        const char* op;
        QJsonObject reply;
        int textId;
        const char* logLine;
        int requests;
        bool dnKept; // a refused agent stays on the registered DN; a refused login drops it
    } cases[] = {
        {"OpenCTIServer", kRefused, 157, "OpenCTIServer Result:False", 1, false},
        {"RegisterDN", kRefused, 156, "Register DN Status:False", 2, false},
        {"RegisterDN", kError, 156, "Register DN Status:False", 2, false},
        {"RegisterAgent", kRefused, 153, " Register Agent ECTIDN.RegisterAgent:False", 3, true},
        {"RegisterAgent", kError, 153, " Register Agent ECTIDN.RegisterAgent:False", 3, true},
        {"AgentLogin", kRefused, 154, " Register Agent ECTIDN.AgentLogin(EAM_MANUALIN):False", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + (c.reply.contains("error") ? " error" : " refused"));
        m_server.clearRequests();
        m_host.clearLog();
        m_boxes.clear();
        m_server.enqueueReply(c.op, c.reply);
        auto cti = newSession();
        EXPECT_EQ(cti->OpenServer(), -1);
        EXPECT_EQ(m_server.requests().size(), c.requests);
        EXPECT_EQ(m_host.logLines().last(), QString::fromLatin1(c.logLine));
        expectOneBox(text(c.textId), kTitle, MsgIcon::None);
        EXPECT_EQ(cti->hasDn(), c.dnKept);
        expectNoPasswordLogged();
    }
}

TEST_F(CtiInfoTest, RefusedLoginDropsTheDnSoAListenTakesTheErrorPath)
{
    m_server.enqueueReply("AgentLogin", kRefused);
    ASSERT_EQ(m_cti->OpenServer(), -1);
    m_boxes.clear();
    m_server.clearRequests();
    EXPECT_EQ(m_cti->Listen(QStringLiteral("8002")), -1);
    EXPECT_TRUE(m_server.requests().isEmpty());
    expectOneBox(text(148) + ":" + noDn(), kTitle, MsgIcon::Information);
}

TEST_F(CtiInfoTest, UnreachableServerIsReportedAsAConnectFailure)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    m_host.writeSystemDb(m_host.ctiSettings(port));
    EXPECT_EQ(m_cti->OpenServer(), -1);
    expectOneBox(text(157), kTitle, MsgIcon::None);
    EXPECT_EQ(m_host.logLines().last(), "OpenCTIServer Result:False");
    EXPECT_FALSE(m_cti->hasDn());
    expectNoPasswordLogged();
}

TEST_F(CtiInfoTest, SettingsThatAreNotNumbersAndAMissingFile)
{
    auto settings = m_host.ctiSettings(m_server.port());
    settings[QStringLiteral("DNType")] = QStringLiteral("3x");
    settings[QStringLiteral("PBXType")] = QStringLiteral(" 9 abc");
    m_host.writeSystemDb(settings);
    ASSERT_EQ(m_cti->OpenServer(), 1);
    EXPECT_EQ(m_server.lastArgs("RegisterDN")["dnType"].toInt(), 0);
    EXPECT_EQ(m_server.lastArgs("OpenCTIServer")["pbxType"].toInt(), 9);
    EXPECT_TRUE(m_host.logLines().contains("Begin RegisterDN  DN:8001   mDNType:0"));

    QFile::remove(m_host.folder() + "/SystemDB.ini");
    m_host.clearLog();
    m_server.clearRequests();
    auto cti = newSession();
    EXPECT_EQ(cti->OpenServer(), -1);
    EXPECT_EQ(m_seen.group, QString());
    EXPECT_EQ(m_host.logLines().first(),
              "Begin Open CTI Server ServerName:   ServerPort: UserName:   UserPWD: PBX:0");
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(CtiInfoTest, SystemDbLiesInTheComponentFolder)
{
    m_host.context()->setComponentFolder(QStringLiteral("/opt/cti/"));
    EXPECT_EQ(m_cti->systemDbPath(), "/opt/cti/SystemDB.ini");
    m_host.context()->setComponentFolder(QStringLiteral("/opt/cti"));
    EXPECT_EQ(m_cti->systemDbPath(), "/opt/cti/SystemDB.ini");
}

struct Operation
{
    const char* name;
    std::function<qint32(cCTIInfo&)> call;
    const char* op;
    QJsonObject args;
    int textId;
    bool refusalTitled;
};

const QJsonValue kNull = QJsonValue::Null;

const Operation kOperations[] = {
    {"TakeOverAgent", [](cCTIInfo& c) { return c.TakeOverAgent("8002", "A2"); }, "TakeOverAgent",
     QJsonObject{{"owner", "8001"}, {"dn", "8002"}, {"agentId", "A2"}}, 144, false},
    {"ForceAgentNotReady", [](cCTIInfo& c) { return c.ForceAgentNotReady("8002", "A2"); },
     "ForceAgentNotReady", QJsonObject{{"owner", "8001"}, {"dn", "8002"}, {"agentId", "A2"}}, 145, true},
    {"ForceAgentReady", [](cCTIInfo& c) { return c.ForceAgentReady("8002", "A2"); }, "ForceAgentReady",
     QJsonObject{{"owner", "8001"}, {"dn", "8002"}, {"agentId", "A2"}}, 146, true},
    {"ForceAgentLogout", [](cCTIInfo& c) { return c.ForceAgentLogout("8002", "A2"); }, "ForceAgentLogout",
     QJsonObject{{"owner", "8001"}, {"dn", "8002"}, {"agentId", "A2"}}, 147, true},
    {"Listen", [](cCTIInfo& c) { return c.Listen("8002"); }, "Listen",
     QJsonObject{{"owner", "8001"}, {"dn", "8002"}}, 148, true},
    {"MakeCall", [](cCTIInfo& c) { return c.MakeCall("13900"); }, "MakeCall",
     QJsonObject{
         {"owner", "8001"}, {"destination", "13900"}, {"callData", kNull}, {"option", "0"}, {"flag", true}},
     149, true},
    {"Insert", [](cCTIInfo& c) { return c.Insert("8002"); }, "Insert",
     QJsonObject{{"owner", "8001"}, {"dn", "8002"}}, 150, true},
    {"DisconnectAgent", [](cCTIInfo& c) { return c.DisconnectAgent("8002"); }, "DisconnectAgent",
     QJsonObject{{"owner", "8001"}, {"dn", "8002"}}, 151, true},
    {"ForceDisconnectAgentByDN", [](cCTIInfo& c) { return c.ForceDisconnectAgentByDN("8002"); },
     "ForceDisconnectAgentByDN", QJsonObject{{"owner", "8001"}, {"dn", "8002"}}, 151, true},
};

TEST_F(CtiInfoTest, OperationsSendTheirRequestAndReportRefusalsAndErrors)
{
    openDnOnly();
    for (const Operation& o : kOperations) {
        SCOPED_TRACE(o.name);
        m_boxes.clear();
        EXPECT_EQ(o.call(*m_cti), 1);
        EXPECT_EQ(m_server.lastArgs(o.op), o.args);
        EXPECT_TRUE(m_boxes.boxes().empty());

        m_server.enqueueReply(o.op, kRefused);
        EXPECT_EQ(o.call(*m_cti), -1);
        expectOneBox(text(o.textId), o.refusalTitled ? kTitle : QString(), MsgIcon::Information);

        m_boxes.clear();
        m_server.enqueueReply(o.op, kError);
        EXPECT_EQ(o.call(*m_cti), -1);
        expectOneBox(text(o.textId) + ":no such agent", kTitle, MsgIcon::Information);
    }
}

TEST_F(CtiInfoTest, OperationsWithoutADnTakeTheErrorPath)
{
    for (const Operation& o : kOperations) {
        SCOPED_TRACE(o.name);
        m_boxes.clear();
        EXPECT_EQ(o.call(*m_cti), -1);
        expectOneBox(text(o.textId) + ":" + noDn(), kTitle, MsgIcon::Information);
    }
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(CtiInfoTest, HangUpIgnoresTheAnswer)
{
    openDnOnly();
    m_server.setDefaultReply("HangUp", kRefused);
    EXPECT_EQ(m_cti->HangUp(), 1);
    EXPECT_EQ(m_server.lastArgs("HangUp"), (QJsonObject{{"owner", "8001"}}));
    EXPECT_TRUE(m_boxes.boxes().empty());

    m_server.enqueueReply("HangUp", kError);
    EXPECT_EQ(m_cti->HangUp(), -1);
    expectOneBox(text(152) + ":no such agent", kTitle, MsgIcon::Information);
}

TEST_F(CtiInfoTest, WithoutADnTheMessageSaysToRegisterFirstInTheWindowsLanguage)
{
    for (const auto language : {Module1::UiLanguage::English, Module1::UiLanguage::Chinese}) {
        Module1::setUiLanguage(language);
        m_boxes.clear();
        EXPECT_EQ(m_cti->Listen("8002"), -1);
        ASSERT_EQ(m_boxes.boxes().size(), 1u);
        EXPECT_EQ(m_boxes.boxes().front().text,
                  Module1::LoadResString(148) +
                      (language == Module1::UiLanguage::English
                           ? ":not registered with the CTI server: register CTI first"
                           : ":未注册CTI，请先注册CTI"));
    }
    Module1::setUiLanguage(std::nullopt);
}

TEST_F(CtiInfoTest, LogoutWithoutADnSendsNothing)
{
    EXPECT_EQ(m_cti->Logout(), 0);
    EXPECT_TRUE(m_server.requests().isEmpty());
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(CtiInfoTest, LogoutAcceptedRefusedAndFailed)
{
    openDnOnly();
    m_server.enqueueReply("AgentLogout", kRefused);
    EXPECT_EQ(m_cti->Logout(), -1);
    EXPECT_TRUE(m_cti->hasDn());
    EXPECT_TRUE(m_boxes.boxes().empty());

    m_server.enqueueReply("AgentLogout", kError);
    EXPECT_EQ(m_cti->Logout(), 0);
    expectOneBox("Logout Failed:no such agent", QString(), MsgIcon::None);
    EXPECT_TRUE(m_cti->hasDn());

    m_server.clearRequests();
    EXPECT_EQ(m_cti->Logout(), 1);
    EXPECT_EQ(m_server.ops(), (QStringList{"AgentLogout", "CloseCTIServer"}));
    EXPECT_EQ(m_server.lastArgs("AgentLogout"), (QJsonObject{{"owner", "8001"}, {"flag", true}}));
    EXPECT_FALSE(m_cti->hasDn());
    EXPECT_EQ(m_cti->Logout(), 0);
}

TEST_F(CtiInfoTest, AServerThatStopsAnsweringTimesOutAsAnError)
{
    m_cti->setRequestTimeout(300);
    openDnOnly();
    m_server.enqueueReply("Listen", QJsonObject{{"silent", true}});
    EXPECT_EQ(m_cti->Listen("8002"), -1);
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_TRUE(m_boxes.boxes()[0].text.startsWith(text(148) + ":"));
}

} // namespace
