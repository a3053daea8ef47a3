#pragma once

// The wallboard's signed-in pages: a random session token (the cookie) per sign-in, a second
// random token the page must send back with every POST, an idle time-out and a longest life.
// Per-user page settings are kept in one file of the centre's program folder.

#include "sim/centre/wallboard/WallboardAccounts.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <chrono>

namespace sim {

struct WallboardSession
{
    QByteArray token;
    QByteArray csrf;
    WallboardAccount account;
    std::chrono::steady_clock::time_point created;
    std::chrono::steady_clock::time_point lastSeen;
    int pages = 0; // open live feeds; a session with one is in use
};

class WallboardSessions final
{
public:
    using Clock = std::chrono::steady_clock;
    WallboardSessions(std::chrono::milliseconds idleTimeout, std::chrono::milliseconds longestLife,
                      int maxSessions);

    // A new session for the account; the oldest is dropped when there are too many.
    WallboardSession& open(const WallboardAccount& account);
    // The live session of that token, touched; null when unknown or timed out.
    WallboardSession* find(const QByteArray& token);
    void close(const QByteArray& token);
    // Drops the timed-out sessions; returns their tokens.
    QList<QByteArray> expire();
    int count() const { return int(m_sessions.size()); }

private:
    bool alive(const WallboardSession& s, Clock::time_point now) const;

    std::chrono::milliseconds m_idle;
    std::chrono::milliseconds m_life;
    int m_max;
    QHash<QByteArray, WallboardSession> m_sessions;
};

// Page settings (service-level thresholds) per worker number, saved atomically, owner-only.
class WallboardSettingsStore final
{
public:
    explicit WallboardSettingsStore(QString path);
    QJsonObject settings(quint16 workNo) const;
    // Keeps only the known keys within their ranges; false with *error on a bad value.
    bool save(quint16 workNo, const QJsonObject& settings, QString* error);

private:
    QString m_path;
    QJsonObject m_all;
};

} // namespace sim
