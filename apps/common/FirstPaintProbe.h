#pragma once

// For start-up measurements: with MONVISTA_QUIT_AT_FIRST_PAINT set, the program prints
// "first paint" on standard output once the first widget that shows the product's content (the
// widget test says which) has been painted, and quits. Without the variable nothing is installed.

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace host {

constexpr auto kQuitAtFirstPaintVariable = "MONVISTA_QUIT_AT_FIRST_PAINT";

// `shows` tells whether a widget being painted shows the content; `owner` holds the probe.
void installFirstPaintProbe(QObject* owner, std::function<bool(QWidget*)> shows);

} // namespace host
