#pragma once

// A CTI host for the add-in's tests: a temporary SQLite call-centre database holding the two
// tables the add-in starts from (SYSC_PARAMETER and Staff), and the host interface object over it.

#include "host/ctihost/CtiHostInterface.h"
#include "monvista_cti/module1/MonvistaCtiContext.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class CtiTestHost final
{
public:
    CtiTestHost();
    ~CtiTestHost();

    host::CtiHostInterface& hostInterface() { return *m_interface; }
    QString logFolder() const { return m_dir.path(); }

    void setParameter(const QString& id, const QString& value);
    void removeParameter(const QString& id);
    void addStaff(const QString& agentId, const QString& extension, const QString& name,
                  const QString& workStatus = QStringLiteral("ONLINE"));
    void dropTable(const QString& table);
    // A context bound to this host, as StartMe makes it, without loading the window.
    std::shared_ptr<MonvistaCtiContext> makeContext();

private:
    void exec(const QString& sql, const QVariantList& params = {});

    QTemporaryDir m_dir;
    std::unique_ptr<host::CtiHostInterface> m_interface;
};
