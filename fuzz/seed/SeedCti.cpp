// A supervisor's CTI session against the simulated CTI server: the request lines as the client
// builds them (seeds of the server target) and every line the server sends back (seeds of the
// client target).

#include "fuzz/seed/SeedRecorders.h"
#include "sim/model/CallCentreModel.h"
#include "sim/servers/SimCtiServer.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

namespace seed {

namespace {

// The extension that RegisterDN signs on. The requests between it and CloseCTIServer name it as
// their owner.
const QString kOwner = QStringLiteral("8001");

struct Request
{
    QString op;
    QJsonObject args;
};

// The form of CtiConnection::request: {"args":...,"id":n,"op":...}, compact, one line.
QByteArray requestLine(qint64 id, const Request& r)
{
    // QJsonObject keeps its keys sorted, so the text comes out as args, id, op whatever the order
    // here. The last request of the session becomes {"args":{},"id":15,"op":"CloseCTIServer"}.
    const QJsonObject message{
        {QStringLiteral("id"), id}, {QStringLiteral("op"), r.op}, {QStringLiteral("args"), r.args}};
    // Compact JSON holds no line break of its own, so the one added here marks the end of the
    // message and lets the other side read line by line.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

// The order is part of the script: the server is opened first, the owner is registered before a
// request names it, and the close comes last. Moving or adding a request shifts the ids, and the
// sign-in seeds depend on the first two.
QList<Request> session(const QString& talkingExt, const QString& talkingId, const QString& idleExt)
{
    // callData goes out as a JSON null, which is not the same as an empty string or a missing key.
    const QJsonValue null(QJsonValue::Null);
    return {
        {QStringLiteral("OpenCTIServer"),
         {{"user", "monvista"}, {"password", "seed-pw"}, {"app", "MonvistaCti"}, {"pbxType", 1}}},
        {QStringLiteral("RegisterDN"), {{"dn", kOwner}, {"dnType", 1}, {"mode", 1}}},
        {QStringLiteral("Listen"), {{"owner", kOwner}, {"dn", talkingExt}}},
        {QStringLiteral("Insert"), {{"owner", kOwner}, {"dn", talkingExt}}},
        {QStringLiteral("TakeOverAgent"), {{"owner", kOwner}, {"dn", talkingExt}, {"agentId", talkingId}}},
        {QStringLiteral("HangUp"), {{"owner", kOwner}}},
        {QStringLiteral("ForceAgentNotReady"), {{"owner", kOwner}, {"dn", idleExt}, {"agentId", ""}}},
        {QStringLiteral("ForceAgentReady"), {{"owner", kOwner}, {"dn", idleExt}, {"agentId", ""}}},
        {QStringLiteral("MakeCall"),
         {{"owner", kOwner}, {"destination", idleExt}, {"callData", null}, {"option", "0"}, {"flag", true}}},
        {QStringLiteral("DisconnectAgent"), {{"owner", kOwner}, {"dn", idleExt}}},
        {QStringLiteral("RegisterAgent"),
         {{"owner", kOwner}, {"agentId", "1000"}, {"password", "pw"}, {"group", "1"}}},
        {QStringLiteral("AgentLogin"), {{"owner", kOwner}, {"mode", 2}, {"flag", true}}},
        {QStringLiteral("PostLoginStateB"), {{"owner", kOwner}, {"state", 3}, {"flag", true}}},
        {QStringLiteral("AgentLogout"), {{"owner", kOwner}, {"flag", true}}},
        {QStringLiteral("CloseCTIServer"), {}},
    };
}

// Sends the line and reads until its reply and the events right behind it have come.
QByteArray exchange(QTcpSocket& socket, const QByteArray& line)
{
    socket.write(line);
    QByteArray received;
    QDeadlineTimer deadline(5000);
    // Both ids are compared as text. A line without an id, such as an event, yields an empty array
    // here and so cannot pass for the reply to request 3.
    const QByteArray id =
        QJsonDocument::fromJson(line).object().value(QStringLiteral("id")).toVariant().toByteArray();
    bool replied = false;
    // Before the reply a wait may take up to 5 seconds, after it only 100 ms, since by then only
    // trailing events are of interest.
    while (!deadline.hasExpired() && socket.waitForReadyRead(replied ? 100 : 5000)) {
        // An incomplete line stays in the socket's buffer until its rest arrives, so each line is
        // parsed whole.
        while (socket.canReadLine()) {
            const QByteArray reply = socket.readLine();
            received += reply;
            // Once set it stays set, so events that follow the reply in the same batch do not undo
            // it.
            replied = replied || QJsonDocument::fromJson(reply)
                                         .object()
                                         .value(QStringLiteral("id"))
                                         .toVariant()
                                         .toByteArray() == id;
        }
        // Every batch that arrives once the reply is in starts the 100 ms again, so the exchange
        // ends after a quiet spell of that length and not at the reply itself.
        if (replied)
            deadline = QDeadlineTimer(100);
    }
    if (!replied)
        fuzz::fail("the simulated CTI server did not answer", QString::fromUtf8(line));
    return received;
}

} // namespace

void ctiSeeds(const WriteSeed& write)
{
    sim::SimConfig config;
    config.agents = 20;
    sim::CallCentreModel model(config, QDateTime(QDate(2026, 12, 18), QTime(9, 0)).toMSecsSinceEpoch());
    // Moves the model 900 steps past its start before anyone signs in, so that the session meets a
    // centre already at work.
    for (int s = 0; s < 900; ++s)
        model.step();
    // The two agents are taken by position and not by state. The references point into the model's
    // topology, so the model has to outlive them.
    const sim::SimAgentProfile& a = model.topology().agents.at(0);
    const sim::SimAgentProfile& b = model.topology().agents.at(1);
    // The server reaches the model only through access, which holds this lock during each use. The
    // lambda refers to both lock and model, so they are declared before the server and destroyed
    // after it.
    std::mutex lock;
    auto access = [&](const std::function<void(sim::CallCentreModel&)>& f) {
        const std::lock_guard guard(lock);
        f(model);
    };
    // The user and password match those of the script's OpenCTIServer request and have to be
    // changed together with them.
    sim::SimCtiServer server(
        std::make_shared<sim::SimCtiSwitch>(access, QStringLiteral("monvista"), QStringLiteral("seed-pw")));
    // Port 0 lets the system pick a free port, which the client then asks for with server.port().
    if (!server.listen(QHostAddress::LocalHost, 0))
        fuzz::fail("the simulated CTI server does not listen", server.errorText());
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    if (!socket.waitForConnected(5000))
        fuzz::fail("no connection to the simulated CTI server", socket.errorString());

    QByteArray requests;
    QByteArray replies;
    qint64 id = 1;
    for (const Request& r : session(a.extension, QString::number(a.workNo), b.extension)) {
        const QByteArray line = requestLine(id++, r);
        requests += line;
        replies += exchange(socket, line);
        // The id has already been counted up, so 3 means that requests 1 and 2, OpenCTIServer and
        // RegisterDN, have been answered. The sign-in seeds are thus the exact beginning of the
        // session seeds.
        if (id == 3) {
            write(QStringLiteral("cti_server"), QStringLiteral("sign-in"), requests);
            write(QStringLiteral("cti_client"), QStringLiteral("sign-in"), replies);
        }
    }
    write(QStringLiteral("cti_server"), QStringLiteral("session"), requests);
    write(QStringLiteral("cti_client"), QStringLiteral("session"), replies);
    // Built but not sent, so there is no matching reply seed. It carries id 1 because it stands
    // for the first request of a connection of its own.
    write(QStringLiteral("cti_server"), QStringLiteral("wrong-password"),
          requestLine(
              1, {QStringLiteral("OpenCTIServer"),
                  {{"user", "monvista"}, {"password", "nope"}, {"app", "MonvistaCti"}, {"pbxType", 1}}}));
}

} // namespace seed
