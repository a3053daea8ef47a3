#pragma once
// Database access of the configuration store, through the shared host client ("ORVSC_SELFSQL").
// Every load returns whether the host query succeeded; on failure its output is left as it was.
// Without a client reference every query fails.

#include "monvista/config/UnitConfigFile.h"
#include "platform/core/DataPacket.h"
#include "platform/core/NameValueList.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

class TConfigDB final
{
public:
    // context: the plug-in's, whose client answers the queries; not owned. Null: every query fails.
    explicit TConfigDB(host::MonvistaContext* context);
    ~TConfigDB();
    TConfigDB(const TConfigDB&) = delete;
    TConfigDB& operator=(const TConfigDB&) = delete;

    bool LoadVersion(int& version);
    bool LoadOptions(QString& options);
    // Rows are appended to the list.
    bool LoadCities(std::vector<AF_City>& cities);
    bool LoadOffices(std::vector<AF_Office>& offices);
    bool LoadSeats(std::vector<AF_Seat>& seats);
    // The list is cleared, then one "ID<char 1>value" entry per row.
    bool LoadRoles(platform::NameValueList& roles);
    bool LoadRoleImages(platform::NameValueList& roleImages);
    bool LoadStaffRoles(platform::NameValueList& staffRoles);
    // naming := 1 when system parameter ORVSC/92 is "Y", else 0.
    bool LoadStatusNaming(int& naming);
    // value is set only when the query succeeded.
    bool GetSystemParam(const QString& paramClass, const QString& paramId, QString& value);
    // Empty when the serial is empty, without a client, on failure or without data.
    QString GetBaseSerialNo(const QString& serialNo);
    bool LoadOrgaNames(QStringList& names);
    // Always granted.
    bool RequestEditMode(quint16 userId, bool editMode);

private:
    bool open(const QString& sql, const QVariantList& params = {});
    bool loadPairs(const QString& sql, const QString& nameField, const QString& valueField,
                   platform::NameValueList& list);
    void log(const QString& text);

    host::MonvistaContext* m_context;
    platform::ClientDataSet m_dataSet;
};
