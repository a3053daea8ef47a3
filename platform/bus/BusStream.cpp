/*
 * Derives the names on the bus from one centre id by plain string building, without contacting the
 * bus. The stream name and the subject prefix are the two roots: both permission lists are built
 * from them, so a changed root moves names and rights together. The constructor takes the id as
 * given, so validCentreId has to be asked beforehand.
 */
#include "platform/bus/BusStream.h"

#include <QRegularExpression>

namespace platform {

bool BusStream::validCentreId(const QString& centreId)
{
    // Compiled on the first call and kept for later ones. An empty id fails, as does one of 33
    // characters.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,32}$"));
    return pattern.match(centreId).hasMatch();
}

BusStream::BusStream(QString centreId) : m_centreId(std::move(centreId))
{
}

QString BusStream::streamName() const
{
    return QStringLiteral("MONVISTA_") + m_centreId;
}

QString BusStream::subjectPrefix() const
{
    return QStringLiteral("monvista.") + m_centreId;
}

QString BusStream::keyframeSubject() const
{
    return subjectPrefix() + QStringLiteral(".key");
}

QString BusStream::frameSubject() const
{
    return subjectPrefix() + QStringLiteral(".frame");
}

QString BusStream::inboxPrefix(const QString& userPublicKey)
{
    // The key joins the first subject token: key UABC gives _INBOX_UABC, which a grant on _INBOX.>
    // would not cover.
    return QStringLiteral("_INBOX_") + userPublicKey;
}

BusPermissions BusStream::publisherPermissions(const QString& userPublicKey) const
{
    const QString stream = streamName();
    BusPermissions p;
    // For id c1, monvista.c1.> covers both .key and .frame, while the API subjects end in
    // MONVISTA_c1 and so reach no other centre's stream.
    p.publishAllow = {
        subjectPrefix() + QStringLiteral(".>"), QStringLiteral("$JS.API.STREAM.CREATE.") + stream,
        QStringLiteral("$JS.API.STREAM.UPDATE.") + stream, QStringLiteral("$JS.API.STREAM.INFO.") + stream,
        QStringLiteral("$JS.API.STREAM.PURGE.") + stream};
    // JetStream answers requests and acknowledges publishes on a reply subject; without this right
    // they would time out.
    p.subscribeAllow = {inboxPrefix(userPublicKey) + QStringLiteral(".>")};
    return p;
}

BusPermissions BusStream::readerPermissions(const QString& userPublicKey) const
{
    const QString stream = streamName();
    BusPermissions p;
    // An ephemeral consumer only (CREATE.<stream> with no name: a durable one would outlive the
    // session), its flow-control replies, and the last keyframe by subject from any copy.
    p.publishAllow = {QStringLiteral("$JS.API.CONSUMER.CREATE.") + stream,
                      QStringLiteral("$JS.API.CONSUMER.DELETE.") + stream + QStringLiteral(".*"),
                      QStringLiteral("$JS.API.CONSUMER.INFO.") + stream + QStringLiteral(".*"),
                      QStringLiteral("$JS.API.DIRECT.GET.") + stream,
                      QStringLiteral("$JS.API.DIRECT.GET.") + stream + QStringLiteral(".>"),
                      QStringLiteral("$JS.FC.") + stream + QStringLiteral(".>")};
    // In NATS a deny outranks an allow, so a reader cannot put frames on any centre's subjects.
    p.publishDeny = {QStringLiteral("monvista.>")};
    p.subscribeAllow = {inboxPrefix(userPublicKey) + QStringLiteral(".>")};
    return p;
}

} // namespace platform
