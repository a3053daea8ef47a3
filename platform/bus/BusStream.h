#pragma once

// The names one centre's stream goes by on the bus, and what a user must be allowed to do on them:
// the centre's publisher, or a desktop that only reads. The permissions list exactly the requests
// BusPublisher and BusSubscriber make, so a credential minted from them allows nothing else.

#include <QString>
#include <QStringList>

namespace platform {

struct BusPermissions
{
    QStringList publishAllow;
    QStringList publishDeny;
    QStringList subscribeAllow;
};

class BusStream final
{
public:
    // A centre id is 1 to 32 of A-Z a-z 0-9 _ -: it becomes part of subject and stream names, where
    // '.', '*', '>' and white space would change what a name means.
    static bool validCentreId(const QString& centreId);

    explicit BusStream(QString centreId);

    const QString& centreId() const { return m_centreId; }
    QString streamName() const;      // MONVISTA_<id>
    QString subjectPrefix() const;   // monvista.<id>
    QString keyframeSubject() const; // monvista.<id>.key
    QString frameSubject() const;    // monvista.<id>.frame

    // A user's own inbox prefix, from its public key: replies and pushed messages reach it, and no
    // other user may read there.
    static QString inboxPrefix(const QString& userPublicKey);

    BusPermissions publisherPermissions(const QString& userPublicKey) const;
    BusPermissions readerPermissions(const QString& userPublicKey) const;

private:
    QString m_centreId;
};

} // namespace platform
