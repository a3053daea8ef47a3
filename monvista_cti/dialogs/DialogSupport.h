#pragma once

// Small helpers the component's dialogs share.

class QWidget;

namespace dialogs {

// Left = (screen width - window width) / 2, top likewise, on the window's screen.
void centreOnScreen(QWidget* window);

} // namespace dialogs
