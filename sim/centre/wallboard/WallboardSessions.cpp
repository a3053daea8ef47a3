/*
 * Keeps sign-in sessions in a hash by random token, and per-worker thresholds in a JSON file. A
 * session is made by open and refreshed by find; find and expire both judge it by alive, so they
 * agree on when it ends. The settings store reads its file once, at construction, then answers
 * from memory and writes the whole object back on save.
 */
#include "sim/centre/wallboard/WallboardSessions.h"

#include "platform/core/SaveFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace sim {

namespace {

QByteArray randomToken()
{
    // 32 bytes are exactly eight 32-bit words from the system generator; in Base64 without padding
    // they make 43 characters.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

WallboardSessions::WallboardSessions(std::chrono::milliseconds idleTimeout,
                                     std::chrono::milliseconds longestLife, int maxSessions)
    : m_idle(idleTimeout), m_life(longestLife), m_max(maxSessions)
{
}

// Both limits are strict: with 30 minutes idle and 12 hours of life, a session unseen for 30
// minutes ends unless a page is open, and at 12 hours it ends regardless.
bool WallboardSessions::alive(const WallboardSession& s, Clock::time_point now) const
{
    // An open page keeps its session in use; a wallboard on the wall has no one clicking.
    return now - s.created < m_life && (s.pages > 0 || now - s.lastSeen < m_idle);
}

WallboardSession& WallboardSessions::open(const WallboardAccount& account)
{
    // Timed-out sessions go first, so a live one is dropped only if the table is still full: the
    // one least recently seen, not the first created. maxSessions must be at least 1.
    expire();
    if (m_sessions.size() >= m_max) {
        auto oldest = m_sessions.begin();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
            if (it->lastSeen < oldest->lastSeen)
                oldest = it;
        m_sessions.erase(oldest);
    }
    WallboardSession s;
    s.token = randomToken();
    s.csrf = randomToken();
    s.account = account;
    s.created = s.lastSeen = Clock::now();
    // The reference points into the hash: do not keep it across a later open, close or expire.
    return *m_sessions.insert(s.token, s);
}

WallboardSession* WallboardSessions::find(const QByteArray& token)
{
    auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return nullptr;
    const Clock::time_point now = Clock::now();
    if (!alive(*it, now)) {
        m_sessions.erase(it);
        return nullptr;
    }
    it->lastSeen = now;
    return &*it;
}

void WallboardSessions::close(const QByteArray& token)
{
    m_sessions.remove(token);
}

QList<QByteArray> WallboardSessions::expire()
{
    QList<QByteArray> gone;
    const Clock::time_point now = Clock::now();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (alive(*it, now)) {
            ++it;
        } else {
            gone.append(it.key());
            it = m_sessions.erase(it);
        }
    }
    return gone;
}

WallboardSettingsStore::WallboardSettingsStore(QString path) : m_path(std::move(path))
{
    QFile file(m_path);
    // A missing or unparsable file leaves the object empty, and settings then fills in the
    // defaults.
    if (!m_path.isEmpty() && file.open(QIODevice::ReadOnly))
        m_all = QJsonDocument::fromJson(file.read(1 << 20)).object();
}

QJsonObject WallboardSettingsStore::settings(quint16 workNo) const
{
    QJsonObject s = m_all.value(QString::number(workNo)).toObject();
    if (!s.contains(QStringLiteral("green")))
        s.insert(QStringLiteral("green"), 80);
    if (!s.contains(QStringLiteral("amber")))
        s.insert(QStringLiteral("amber"), 60);
    return s;
}

bool WallboardSettingsStore::save(quint16 workNo, const QJsonObject& settings, QString* error)
{
    const QJsonValue green = settings.value(QStringLiteral("green"));
    const QJsonValue amber = settings.value(QStringLiteral("amber"));
    if (!green.isDouble() || !amber.isDouble()) {
        *error = QStringLiteral("green and amber must be numbers");
        return false;
    }
    const double g = green.toDouble(), a = amber.toDouble();
    // Written as a negation so that NaN, which fails these comparisons, is refused too.
    if (!(g >= 0 && g <= 100 && a >= 0 && a <= g)) {
        *error = QStringLiteral("thresholds must satisfy 0 <= amber <= green <= 100");
        return false;
    }
    // Works on a copy: memory takes the change only once the file is written, so after a failed
    // save settings still returns the old values.
    QJsonObject all = m_all;
    all.insert(QString::number(workNo),
               QJsonObject{{QStringLiteral("green"), g}, {QStringLiteral("amber"), a}});
    if (!m_path.isEmpty() &&
        !platform::saveFileAtomically(m_path, QJsonDocument(all).toJson(), error,
                                      {QFileDevice::ReadOwner | QFileDevice::WriteOwner}))
        return false;
    m_all = all;
    return true;
}

} // namespace sim
