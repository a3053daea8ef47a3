/*
 * Turns a list of role pictures into a batch of SQL statements and recognises such a batch again.
 * Both directions take their texts from deleteAll and insertOne and compare them exactly, so a
 * change there reaches both. The size limits are a separate check, roleImagesFit, which neither
 * direction makes.
 */
#include "host/centre/RoleImageBatch.h"

namespace host {

namespace {

QString deleteAll()
{
    return QStringLiteral("DELETE FROM EVALUAT_ROLEIMAGE");
}

QString insertOne()
{
    return QStringLiteral("INSERT INTO EVALUAT_ROLEIMAGE (ROLEID,IMAGENAME) VALUES (?,?)");
}

} // namespace

QList<SqlStatement> roleImageBatch(const QList<RoleImageEntry>& entries)
{
    QList<SqlStatement> batch;
    batch.reserve(entries.size() + 1);
    batch.append({deleteAll(), {}});
    for (const RoleImageEntry& e : entries)
        batch.append({insertOne(), {e.first, e.second}});
    return batch;
}

bool roleImagesOfBatch(const QList<SqlStatement>& statements, QList<RoleImageEntry>& entries)
{
    if (statements.isEmpty() || statements.first().sql != deleteAll() || !statements.first().params.isEmpty())
        return false;
    // Collected apart so that the caller's list stays untouched when a later statement does not
    // match. The delete alone is a valid batch and gives an empty list.
    QList<RoleImageEntry> found;
    for (qsizetype i = 1; i < statements.size(); ++i) {
        const SqlStatement& s = statements[i];
        if (s.sql != insertOne() || s.params.size() != 2)
            return false;
        found.append({s.params[0].toString(), s.params[1].toString()});
    }
    entries = std::move(found);
    return true;
}

bool roleImagesFit(const QList<RoleImageEntry>& entries)
{
    if (entries.size() > kMaxRoleImages)
        return false;
    // Lengths are in UTF-16 units. An empty image name passes, an empty role ID does not.
    return std::all_of(entries.begin(), entries.end(), [](const RoleImageEntry& e) {
        return !e.first.isEmpty() && e.first.size() <= kRoleIdMaxChars &&
               e.second.size() <= kImageNameMaxChars;
    });
}

} // namespace host
