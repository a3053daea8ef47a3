#pragma once

// The host's value conversion helper: database field values to numbers and texts, GUIDs, and
// the window and text services add-ins ask for.

#include "host/ctihost/CtiHostExport.h"

#include <QObject>
#include <QVariant>

#include <optional>

namespace host {

class HOST_CTIHOST_EXPORT CtiConverter final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // In the order the interface declares them.
    // A new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    Q_INVOKABLE QString NewGuid() const;
    // Numbers are rounded (halves to even) and kept within 32 bits; a text gives its leading
    // number (see leadingNumber); null and anything else give 0.
    Q_INVOKABLE qint32 ToLong(const QVariant& value) const;
    // Null gives the empty text; dates "yyyy-MM-dd HH:mm:ss"; doubles with up to 15 digits.
    Q_INVOKABLE QString ToText(const QVariant& value) const;
    // Records the window the add-in made; the host keeps it for its own window handling.
    Q_INVOKABLE void AttachWindow(quintptr handle);
    // The text as it is to be stored: NUL characters (which text columns cannot hold) removed.
    Q_INVOKABLE QString PrepareText(const QString& text) const;

    QList<quintptr> attachedWindows() const { return m_windows; }

    // The leading numeric part of a text, blanks skipped: "  800x" gives 800, "-2.5e1z" -25,
    // "x1" and "" give 0.
    static double leadingNumber(const QString& text);
    // The whole text (blanks at either end allowed) as a number rounded to whole, halves to
    // even ("1.5" 2, "0.5" 0, "2.5" 2); nullopt for an empty text or one that is not a number.
    static std::optional<qint32> strictWholeNumber(const QString& text);
    // Half to even, kept within 32 bits.
    static qint32 roundToLong(double value);

Q_SIGNALS:
    void windowAttached(quintptr handle);

private:
    QList<quintptr> m_windows;
};

} // namespace host
