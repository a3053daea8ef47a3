#pragma once

// What the add-in's windows need of the process they run in: the host's objects StartMe keeps
// (its interface, the database connection and the conversion helper), the caption of the add-in's
// message boxes, the start name the host loaded it by and the folder of the files kept beside it.
// cInClass makes one and hands it to FrmMain, which hands it on to what it creates. Shared, so that
// a window left open after the add-in object went never reads a freed one. CloseMe clears the host
// objects in it; every host call below is skipped while they are gone. Touched on the
// user-interface thread only.

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace platform {
class AdoConnection;
}

namespace host {
class CtiConverter;
class CtiHostInterface;
class CtiLogger;
} // namespace host

class MonvistaCtiContext final
{
public:
    // Keeps the host's interface, its database connection and its conversion helper (StartMe).
    void bindHost(host::CtiHostInterface* hostInterface);
    // Replaces the host interface only (an evaluation add-in hands back the host object it got).
    void setHostInterface(host::CtiHostInterface* hostInterface);
    // Forgets the host objects (CloseMe).
    void dropHostObjects();

    // Null once the host let them go.
    host::CtiHostInterface* hostInterface() const;
    platform::AdoConnection* connection() const;
    host::CtiConverter* converter() const;

    // The caption of the add-in's message boxes.
    const QString& appTitle() const { return m_appTitle; }
    void setAppTitle(const QString& title) { m_appTitle = title; }
    // The name the host started the add-in by; handed back to the host's loader on unload.
    const QString& startName() const { return m_startName; }
    void setStartName(const QString& name) { m_startName = name; }
    // The folder of the files kept beside the add-in (SystemDB.ini).
    const QString& componentFolder() const { return m_componentFolder; }
    void setComponentFolder(const QString& folder) { m_componentFolder = folder; }

    // The value of a parameter, its identifier matched trimmed and upper-cased (bound as a
    // parameter); the empty text when there is no row or anything fails.
    QString GetParameter(const QString& id) const;
    // The same with the identifier matched exactly.
    QString exactParameter(const QString& id) const;
    // The datagram senders a site trusts, from a parameter holding addresses separated by commas.
    // Unset or blank: empty (every sender is heard). Entries that are not addresses are ignored; a
    // list with none left admits only 0.0.0.0, which no datagram comes from, so a mistyped list
    // never opens the channel.
    QList<QHostAddress> senderAllowList(const QString& id) const;

    // Field values through the host's conversion helper; empty text and 0 without one.
    QString toText(const QVariant& value) const;
    qint32 toLong(const QVariant& value) const;

    // The host's log service; nullptr when the host is gone.
    host::CtiLogger* hostLogger() const;
    void writeLine(const QString& text) const;
    void writeMessage(const QString& text, int style) const;

private:
    QString firstValue(const QString& sql, const QString& id) const;

    QPointer<host::CtiHostInterface> m_hostInterface;
    QPointer<platform::AdoConnection> m_connection;
    QPointer<host::CtiConverter> m_converter;
    QString m_appTitle;
    QString m_startName;
    QString m_componentFolder;
};
