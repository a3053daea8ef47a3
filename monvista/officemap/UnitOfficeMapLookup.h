#pragma once
// Lookups of an office refresh: the index of a status record by PC address, and a figure's role
// from the store's staff-role, role-image and role-name tables. Both are rebuilt only when their
// source changed, so a refresh costs one hash lookup per figure.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

class TConfigFile;
class TRefresh;

// First status record of each PC address of a refresh object.
class TIPIndex final
{
public:
    // Rebuilds the index when the refresh object's addresses differ from those indexed.
    void Update(const TRefresh& data);
    // The first index with that address, or -1. The "no address" value matches nothing: a seat
    // whose address text was invalid is not the seat of every agent without an address.
    int IndexOf(quint32 ip) const;

private:
    std::vector<quint32> m_ips;
    QHash<quint32, int> m_index;
};

// The address index shared by the office maps of the process (user-interface thread only).
TIPIndex& SharedIPIndex();

struct TAgentRole
{
    QString id;
    QString name;
    int imageIndex = -1; // -1 when absent or not a number
};

// Role tables keyed case-insensitively, first entry of a name winning, as the store's lists
// answer them.
class TRoleIndex final
{
public:
    void Update(const TConfigFile& store);
    TAgentRole RoleOf(quint16 workNo) const;

private:
    static void index(const QStringList& lines, QChar separator, QHash<QString, QString>& map);
    // Takes the store's lines; true when they differ from those indexed.
    static bool take(QStringList& mine, const QStringList& theirs);

    QStringList m_staffLines;
    QStringList m_imageLines;
    QStringList m_nameLines;
    QHash<QString, QString> m_staffRoles;
    QHash<QString, QString> m_roleImages;
    QHash<QString, QString> m_roleNames;
    mutable QHash<quint16, TAgentRole> m_byWorkNo; // answers given since the tables changed
};
