#pragma once

// The database reads of the seat-map monitor after its store load, in the order the database
// target answers them (its seed generator makes the same calls against the centre).

#include "monvista/config/UnitConfigDB.h"

namespace fuzz {

inline void readRoleAndParameterTables(TConfigDB& db)
{
    platform::NameValueList list;
    db.LoadRoles(list);
    db.LoadRoleImages(list);
    db.LoadStaffRoles(list);
    int naming = 0;
    db.LoadStatusNaming(naming);
    QString value;
    db.GetSystemParam(QStringLiteral("ORVSC"), QStringLiteral("125"), value);
    db.GetBaseSerialNo(QStringLiteral("2026121800001"));
    QStringList names;
    db.LoadOrgaNames(names);
}

} // namespace fuzz
