#include "platform/bus/BusEndpoint.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace platform {

std::optional<BusEndpoint> BusEndpoint::parse(const QString& urlList, const QString& caFile, QString* error)
{
    BusEndpoint out;
    for (const QString& part : urlList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString text = part.trimmed();
        const QUrl url(text, QUrl::StrictMode);
        const bool schemeOk = url.scheme() == QLatin1String("nats") || url.scheme() == QLatin1String("tls");
        if (!url.isValid() || !schemeOk || url.host().isEmpty() || url.port() <= 0 ||
            !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) ||
            url.hasQuery() || url.hasFragment()) {
            *error = QStringLiteral("not a bus address (nats://HOST:PORT): %1").arg(text);
            return std::nullopt;
        }
        out.urls
            << QStringLiteral("%1://%2:%3").arg(url.scheme(), url.host(QUrl::FullyEncoded)).arg(url.port());
    }
    if (out.urls.isEmpty()) {
        *error = QStringLiteral("no bus address given");
        return std::nullopt;
    }
    const QFileInfo ca(caFile);
    if (caFile.isEmpty() || !ca.isFile() || !ca.isReadable()) {
        *error = caFile.isEmpty() ? QStringLiteral("the bus needs its CA (--bus-ca FILE)")
                                  : QStringLiteral("cannot read the bus CA %1").arg(caFile);
        return std::nullopt;
    }
    out.caFile = ca.absoluteFilePath();
    return out;
}

QString BusCredentials::userPublicKey() const
{
    const QList<QByteArray> parts = jwt.split('.');
    if (parts.size() != 3)
        return {};
    const auto payload = QByteArray::fromBase64Encoding(
        parts.at(1), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return {};
    QString subject =
        QJsonDocument::fromJson(payload.decoded).object().value(QLatin1String("sub")).toString();
    // A public key is base32 text: anything else would not make a subject of its own.
    for (const QChar c : subject)
        if (!(c.isUpper() && c.unicode() < 128) && !(c >= QLatin1Char('2') && c <= QLatin1Char('7')))
            return {};
    return subject;
}

} // namespace platform
