// A desktop of the shared centre for the wallboard's browser tests: signs in over the centre's
// link as a supervisor and forces one agent's state, as the seat map's menu does.
//   wallboard-desk HOST PORT WORKNO PASSWORD force-busy|force-idle|force-out AGENT PINFILE
// The link is TLS: the desk pins the centre's certificate in PINFILE on its first connection.

#include "host/orvclient/RemoteOrvBackend.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 8) {
        std::fprintf(stderr, "usage: wallboard-desk HOST PORT WORKNO PASSWORD OPERATION AGENT PINFILE\n");
        return 2;
    }
    host::RemoteCentreOptions o;
    o.host = args[1];
    o.port = quint16(args[2].toUInt());
    o.workNo = args[3];
    o.password = args[4];
    o.pinFile = args[7];
    host::RemoteOrvBackend desk(o);
    QString error;
    if (!desk.start(10000, &error)) {
        std::fprintf(stderr, "wallboard-desk: %s\n", qPrintable(error));
        return 1;
    }
    const QString& op = args[5];
    const QString& agent = args[6];
    bool done = false;
    if (op == QLatin1String("force-busy"))
        done = desk.doCcsForceBusy(agent);
    else if (op == QLatin1String("force-idle"))
        done = desk.doCcsForceFree(agent);
    else if (op == QLatin1String("force-out"))
        done = desk.doCcsForceOut(agent);
    desk.signOut();
    std::printf("%s %s: %s\n", qPrintable(op), qPrintable(agent), done ? "done" : "refused");
    return done ? 0 : 1;
}
