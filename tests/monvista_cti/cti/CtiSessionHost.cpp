#include "tests/monvista_cti/cti/CtiSessionHost.h"

#include "monvista_cti/dialogs/FrmLogin.h"
#include "monvista_cti/module1/Module1.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

CtiSessionHost::CtiSessionHost()
{
    host::CtiHostSettings settings;
    settings.userName = QString::fromLatin1(kUserName);
    settings.userKey = QStringLiteral("KEY01");
    settings.logFolder = m_dir.filePath(QStringLiteral("log"));
    QDir().mkpath(settings.logFolder);
    settings.databaseUrl = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("cc.db"));
    m_interface = std::make_unique<host::CtiHostInterface>(settings);
    QString error;
    EXPECT_TRUE(m_interface->start(&error)) << error.toStdString();
    host::CtiLogger* logger = m_interface->HostLogger();
    QObject::connect(logger, &host::CtiLogger::lineWritten, logger,
                     [this](const QString& t) { m_lines << t; });
    QObject::connect(logger, &host::CtiLogger::messageReported, logger, [this](const QString& t, int style) {
        m_messages.append({t, style});
    });
    exec(QStringLiteral(
        "CREATE TABLE SYSC_PARAMETER (PARAMETER_ID VARCHAR(20), PARAMETERVALUE VARCHAR(200))"));
    exec(QStringLiteral(
        "CREATE TABLE Staff (Staff_ID VARCHAR(20), Agent_ID VARCHAR(20), StaffName VARCHAR(50), "
        "EXTENSION VARCHAR(20), WORKSTATUS VARCHAR(10))"));
    exec(QStringLiteral("CREATE TABLE Online_Login (Agent_id VARCHAR(20), HostIP VARCHAR(16), "
                        "Project_ID VARCHAR(20))"));
    exec(QStringLiteral("CREATE TABLE DN_IP_Relation (DN VARCHAR(20), IP VARCHAR(16))"));

    Module1::setUiLanguage(Module1::UiLanguage::Chinese);
    m_context->bindHost(m_interface.get());
    m_context->setAppTitle(Module1::LoadResString(101));
    m_context->setComponentFolder(m_dir.path());
}

CtiSessionHost::~CtiSessionHost()
{
    Module1::setUiLanguage(std::nullopt);
}

// A failing statement is reported with its text and error, but the test goes on.
void CtiSessionHost::exec(const QString& sql, const QVariantList& params)
{
    auto rs = m_interface->HostDatabase()->GetConnection()->Execute(sql, params);
    EXPECT_FALSE(rs->Failed()) << sql.toStdString() << ": " << rs->Error().toStdString();
}

void CtiSessionHost::setParameter(const QString& id, const QString& value)
{
    // The table has no key constraint, so an insert alone would leave two rows for an ID set
    // twice.
    exec(QStringLiteral("DELETE FROM SYSC_PARAMETER WHERE PARAMETER_ID = ?"), {id});
    exec(QStringLiteral("INSERT INTO SYSC_PARAMETER VALUES (?, ?)"), {id, value});
}

void CtiSessionHost::writeSystemDb(const QMap<QString, QString>& keys)
{
    QFile file(m_dir.filePath(QStringLiteral("SystemDB.ini")));
    // Truncate makes each call replace the file, so keys from an earlier call do not linger.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray text = "[CTI]\r\n";
    for (auto it = keys.begin(); it != keys.end(); ++it)
        text += it.key().toLatin1() + '=' + it.value().toUtf8() + "\r\n";
    file.write(text);
}

QMap<QString, QString> CtiSessionHost::ctiSettings(quint16 port) const
{
    return {{QStringLiteral("AgentGroup"), QStringLiteral("G1")},
            {QStringLiteral("DN"), QStringLiteral("8001")},
            {QStringLiteral("DNType"), QStringLiteral("3")},
            {QStringLiteral("CTIServer"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("CTIPort"), QString::number(port)},
            {QStringLiteral("CTIUserName"), QStringLiteral("ctiuser")},
            {QStringLiteral("CTIUserPW"), QString::fromLatin1(kCtiPassword)},
            {QStringLiteral("PBXType"), QStringLiteral("7")}};
}

QString CtiSessionHost::logFiles() const
{
    QString all;
    const QDir logs(m_dir.filePath(QStringLiteral("log")));
    // Joins the files as they are on disk. One that cannot be opened is passed over without a
    // failure.
    for (const QString& name : logs.entryList(QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

void CtiSessionHost::clearLog()
{
    // Empties the collected lines and messages; the files that logFiles() reads keep their
    // content.
    m_lines.clear();
    m_messages.clear();
}

std::function<void(FrmLogin&)> confirmLogin(LoginSeen* seen, const QString& agentId, const QString& password)
{
    // Copies the texts and the pointer, so the callback may outlive this call, but the LoginSeen
    // object must live until the dialog has been shown.
    return [=](FrmLogin& dialog) {
        if (seen) {
            // Read before the fields are overwritten, so seen records what the dialog itself had
            // filled in.
            seen->name = dialog.TxtName()->text();
            seen->group = dialog.Text1()->text();
            ++seen->shown;
        }
        // An empty agent ID keeps the name already in the dialog, whereas the password is set in
        // either case.
        if (!agentId.isEmpty())
            dialog.TxtName()->setText(agentId);
        dialog.txtPassword()->setText(password);
        dialog.findChild<QPushButton*>(QStringLiteral("CmdOk"))->click();
    };
}

std::function<void(FrmLogin&)> cancelLogin(LoginSeen* seen)
{
    return [=](FrmLogin& dialog) {
        if (seen)
            ++seen->shown;
        dialog.findChild<QPushButton*>(QStringLiteral("CmdCancelChg"))->click();
    };
}
