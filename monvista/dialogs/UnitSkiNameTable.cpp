/*
 * Builds a small read-only text window that changes between a floating tool window and a child of
 * the dock target. Button1Click makes the change by reparenting and keeps m_buttonTag and the
 * glyph in step; ShowBeside reads the tag, so it moves the window only while it floats. Until
 * setDockTarget has supplied a widget, a click on the floating window's button does nothing.
 */
#include "monvista/dialogs/UnitSkiNameTable.h"

#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The hex value in the note runs blue, green, red, the reverse of the arguments here.
const QColor kPanelColor(0x37, 0x5C, 0xA2); // $00A25C37

// A small arrow: into the corner to dock, out of it to float.
QIcon glyph(bool dock)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::white, 2));
    p.drawRect(QRect(1, 1, 13, 13));
    if (dock)
        p.drawLine(QPoint(4, 11), QPoint(11, 4));
    else
        p.drawLine(QPoint(11, 4), QPoint(4, 11));
    // The filled square is the arrow's head: upper right for docking, lower left for floating.
    p.fillRect(dock ? QRect(8, 3, 4, 4) : QRect(3, 8, 4, 4), Qt::white);
    return QIcon(pixmap);
}

} // namespace

TfrmSkiNameTable::TfrmSkiNameTable(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmSkiNameTable"));
    setWindowTitle(QStringLiteral("技能队列对照表"));
    resize(234, 257);
    // The icons must exist before setGlyph(0) below, which indexes this array.
    ImageList1 = {glyph(true), glyph(false)};
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kPanelColor);
    pal.setColor(QPalette::Base, kPanelColor);
    pal.setColor(QPalette::Text, Qt::white);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setFixedHeight(20);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    Button1 = new QToolButton(top);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoRaise(true);
    Button1->setFixedSize(20, 20);
    topLayout->addWidget(Button1);
    topLayout->addStretch(1);
    layout->addWidget(top);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1, 1);
    setGlyph(0);
    connect(Button1, &QToolButton::clicked, this, &TfrmSkiNameTable::Button1Click);
}

void TfrmSkiNameTable::setGlyph(int index)
{
    m_glyph = index;
    Button1->setIcon(ImageList1[std::size_t(index)]);
}

void TfrmSkiNameTable::ShowBeside(QWidget* owner)
{
    if (!m_buttonTag && owner) {
        const QRect area = owner->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void TfrmSkiNameTable::Button1Click()
{
    if (m_buttonTag == 0) {
        if (!m_dockTarget)
            return;
        // The size is saved to be set again after reparenting. setParent() hides the widget, so
        // show() has to follow.
        const QSize size = this->size();
        setParent(m_dockTarget, Qt::Widget);
        const QRect client = m_dockTarget->rect();
        // right() is the last column inside the rectangle, hence the + 1: in a chart 600 wide, a
        // window 234 wide starts at 599 + 1 - 234 = 366, in the chart's own coordinates.
        setGeometry(client.right() + 1 - size.width(), client.top(), size.width(), size.height());
        show();
        raise();
        setGlyph(1);
        m_buttonTag = 1;
    } else {
        QWidget* parent = parentWidget();
        const QSize size = this->size();
        QPoint at = pos();
        if (parent) {
            // Worked out while the chart is still the parent: with the chart at 100, 50 on the
            // screen and 600 wide, the 234 wide window goes to 466, 50.
            const QPoint origin = parent->mapToGlobal(parent->rect().topLeft());
            at = QPoint(origin.x() + parent->rect().width() - size.width(), origin.y());
        }
        setParent(nullptr, Qt::Tool);
        setGeometry(QRect(at, size));
        show();
        setGlyph(0);
        m_buttonTag = 0;
    }
}
