#pragma once

// The component's standard module: the component-wide globals (the host's services kept by
// StartMe), the parameter reader on SYSC_PARAMETER, the number rules for parameter texts, the
// host log helpers and ApplyResourceTexts.

#include "monvista_cti/multicast/LogService.h"
#include "monvista_cti/texts/ResourceTexts.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class QObject;
class QWidget;

namespace platform {
class AdoConnection;
}

namespace host {
class CtiConverter;
class CtiHostInterface;
class CtiLogger;
} // namespace host

namespace Module1 {

// One set per loaded component. The host objects are references the host owns; CloseMe drops them.
struct Globals
{
    QString AppTitle;
    QString StartName;
    QPointer<host::CtiHostInterface> HostInterface;
    QPointer<platform::AdoConnection> Connection;
    QPointer<host::CtiConverter> Converter;
    // The folder of the component's own library file, without a trailing separator.
    QString ComponentFolder;
};
Globals& globals();
// Forgets the host objects (CloseMe).
void dropHostObjects();

// The value of a parameter, its identifier matched trimmed and upper-cased (bound as a
// parameter); the empty text when there is no row or anything fails.
QString GetParameter(const QString& id);
// The same with the identifier matched exactly.
QString exactParameter(const QString& id);

// The datagram senders a site trusts, from a parameter holding addresses separated by commas.
// Unset or blank: empty (every sender is heard). Entries that are not addresses are ignored; a list
// with none left admits only 0.0.0.0, which no datagram comes from, so a mistyped list never opens
// the channel.
QList<QHostAddress> senderAllowList(const QString& id);

// A parameter text read as a number: its leading numeric part (blanks skipped) rounded to whole;
// 0 when there is none.
qint32 number(const QString& text);
// The whole text (blanks at either end allowed) as a number rounded to whole, halves to even;
// 0 for an empty text or one that is not a number.
qint32 strictNumber(const QString& text);

// Field values through the host's conversion helper; empty text and 0 without one.
QString toText(const QVariant& value);
qint32 toLong(const QVariant& value);

// The host's log service; nullptr when the host is gone.
host::CtiLogger* hostLogger();
void writeLine(const QString& text);
void writeMessage(const QString& text, int style);

// A new log service of the host's ("CtiHost.LogService"); nullptr when the host serves none.
std::unique_ptr<LogService> createLogService();

// The "Tag" of a window or control, as design tools store it.
QString tagOf(const QObject* object);
void setTag(QObject* object, const QString& tag);

// Replaces the texts of a window and its controls with resource texts by the numbers in their Tags
// (and, for tool tips, tab and menu captions, by the number those hold).
void ApplyResourceTexts(QWidget* window);

} // namespace Module1
