// TScrollBoxEx: selection by click, hints under the mouse, context menus and the flash rhythm.

#include "monvista/graphics/UnitTShapeEx.h"

#include "monvista/graphics/UnitBaseImage.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

void TScrollBoxEx::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (!m_figures)
        return;
    // Every figure under the point ends up selected, all others not.
    const QPoint point = e->position().toPoint();
    for (TAgentImage* f : *m_figures) {
        if (!f)
            continue;
        f->SetSelected(false);
        if (f->BoundsRect().contains(point))
            f->SetSelected(true);
    }
}

void TScrollBoxEx::mouseMoveEvent(QMouseEvent* e)
{
    updateHints(e->position().toPoint());
    QWidget::mouseMoveEvent(e);
}

void TScrollBoxEx::updateHints(QPoint point)
{
    TAgentGraph* found = FigureAt(point);
    if (found == m_hovered)
        return;
    m_paintSuppressed = true;
    m_hintWindow->HideHint();
    if (m_figures) {
        // Figures that lose the mouse hide their hint before the new ones show theirs; they share
        // one hint window.
        for (TAgentImage* f : *m_figures)
            if (f && !f->BoundsRect().contains(point))
                f->SetShowHint(false);
        for (TAgentImage* f : *m_figures) {
            if (!f || !f->BoundsRect().contains(point))
                continue;
            f->SetHintW(m_hintWindow);
            const QMenu* menu = f->PopupMenu;
            if (!menu || menu->actions().isEmpty() || (f->visible() && !menu->isVisible()))
                f->SetShowHint(true);
        }
    }
    m_hovered = found;
    if (!found)
        m_hintWindow->HideHint();
    m_paintSuppressed = false;
}

void TScrollBoxEx::contextMenuEvent(QContextMenuEvent* e)
{
    const QPoint screen = e->globalPos();
    TAgentGraph* figure = FigureAt(mapFromGlobal(screen));
    if (figure)
        figure->SetShowHint(false);
    if (figure && figure->Status().status() != 0) {
        figure->Perform(WM_CONTEXTMENU, 0, PointToParam(screen));
        e->accept();
        return;
    }
    if (m_popupMenu) {
        m_popupMenu->popup(screen);
        e->accept();
        return;
    }
    QWidget::contextMenuEvent(e); // on to the parent
}

void TScrollBoxEx::AlarmTimerTimer()
{
    if (!m_alarmOn || !m_figures)
        return;
    for (TAgentImage* f : *m_figures)
        if (f && f->Flash() && f->visible())
            f->Perform(WM_TIMER, 0, 0);
}
