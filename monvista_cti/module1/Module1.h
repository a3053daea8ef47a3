#pragma once

// The component's standard module: the number rules for parameter texts, the host's log service
// object, the Tags of controls and ApplyResourceTexts. None of it holds state; what the add-in
// keeps of its host travels in MonvistaCtiContext.

#include "monvista_cti/multicast/LogService.h"
#include "monvista_cti/texts/ResourceTexts.h"

#include <QString>

#include <memory>

class QObject;
class QWidget;

namespace Module1 {

// A parameter text read as a number: its leading numeric part (blanks skipped) rounded to whole;
// 0 when there is none.
qint32 number(const QString& text);
// The whole text (blanks at either end allowed) as a number rounded to whole, halves to even;
// 0 for an empty text or one that is not a number.
qint32 strictNumber(const QString& text);

// A new log service of the host's ("CtiHost.LogService"); nullptr when the host serves none.
std::unique_ptr<LogService> createLogService();

// The "Tag" of a window or control, as design tools store it.
QString tagOf(const QObject* object);
void setTag(QObject* object, const QString& tag);

// Replaces the texts of a window and its controls with resource texts by the numbers in their Tags
// (and, for tool tips, tab and menu captions, by the number those hold).
void ApplyResourceTexts(QWidget* window);

} // namespace Module1
