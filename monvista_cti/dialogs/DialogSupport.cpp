#include "monvista_cti/dialogs/DialogSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace dialogs {

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    window->move((area.width() - window->width()) / 2, (area.height() - window->height()) / 2);
}

} // namespace dialogs
