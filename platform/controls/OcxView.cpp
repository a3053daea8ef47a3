/*
 * Puts a numbering on top of QTableWidget in which row 0 is the header and data row n is the
 * widget's row n - 1, so the methods convert between the two. The format text empties the grid and
 * sets its columns, widths and the alignments kept in m_align, so it has to come before the rows
 * and cells. AddItem writes through setTextMatrix, which aligns each cell by that list.
 */
#include "platform/controls/OcxView.h"

#include <QHeaderView>

namespace platform {

namespace {

constexpr int kCellPadding = 8;

} // namespace

// The layouts count character cells: a padding space is as wide as a digit, as in the fixed-pitch
// fonts they were written for. Measured as real spaces, a column is too narrow for a time stamp.
int OcxView::layoutWidth(QString text) const
{
    // Changes the by-value copy alone, so the caller's header text keeps its spaces.
    text.replace(QLatin1Char(' '), QLatin1Char('0'));
    return fontMetrics().horizontalAdvance(text) + kCellPadding;
}

OcxView::OcxView(QWidget* parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("OcxView"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(false);
    // A move to another column of the same row changes the current cell too, but raises no
    // SelChange.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (row != previousRow)
            Q_EMIT SelChange();
    });
}

void OcxView::setFormatString(const QString& format)
{
    m_format = format;
    // clear() drops items and headers but keeps the dimensions, hence the separate row reset.
    clear();
    setRowCount(0);
    const QStringList columns = format.split(QLatin1Char('|'));
    setColumnCount(static_cast<int>(columns.size()));
    m_align.clear();
    for (int col = 0; col < columns.size(); ++col) {
        QString text = columns[col];
        Align align = Align::General;
        if (text.startsWith(QLatin1Char('<')))
            align = Align::Left;
        else if (text.startsWith(QLatin1Char('>')))
            align = Align::Right;
        else if (text.startsWith(QLatin1Char('^')))
            align = Align::Centre;
        if (align != Align::General)
            text.remove(0, 1);
        m_align << align;
        // The label is trimmed but the width is not: "<Name  " shows "Name" and is measured as
        // "Name00" plus the padding.
        setHorizontalHeaderItem(col, new QTableWidgetItem(text.trimmed()));
        setColumnHidden(col, false);
        setColumnWidth(col, layoutWidth(text));
    }
}

void OcxView::setRows(int rows)
{
    // The header counts as a row: 5 leaves four data rows, 1 or less leaves none.
    setRowCount(qMax(0, rows - 1));
}

int OcxView::Row() const
{
    return currentRow() + 1;
}

void OcxView::setRow(int row)
{
    // A row outside the data leaves no current cell; otherwise the current column is kept, or
    // column 0 taken when there was none.
    if (row <= 0 || row > rowCount())
        setCurrentCell(-1, -1);
    else
        setCurrentCell(row - 1, qMax(0, currentColumn()));
}

QString OcxView::TextMatrix(int row, int col) const
{
    const QTableWidgetItem* cell = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return cell ? cell->text() : QString();
}

void OcxView::setTextMatrix(int row, int col, const QString& text)
{
    // row == rowCount() is valid, being the last data row. Positions outside the grid are ignored;
    // the grid never grows here.
    if (col < 0 || col >= columnCount() || row < 0 || row > rowCount())
        return;
    if (row == 0) {
        setHorizontalHeaderItem(col, new QTableWidgetItem(text));
        return;
    }
    // The grid owns the new item and deletes the one it replaces. Alignment is worked out again
    // from the new text, so a column without a mark can change sides.
    auto* cell = new QTableWidgetItem(text);
    applyAlignment(cell, col);
    setItem(row - 1, col, cell);
}

int OcxView::ColWidth(int col) const
{
    return isColumnHidden(col) ? 0 : columnWidth(col);
}

void OcxView::setColWidth(int col, int width)
{
    setColumnHidden(col, width <= 0);
    if (width > 0)
        setColumnWidth(col, width);
}

void OcxView::AddItem(const QString& item, int index)
{
    // With three data rows, index 3 inserts before the last one; 4 or the default -1 appends.
    const int row = index >= 1 && index <= rowCount() ? index - 1 : rowCount();
    insertRow(row);
    const QStringList cells = item.split(QLatin1Char('\t'));
    // Surplus cells are dropped; columns without a cell get no item and read as empty.
    for (int col = 0; col < cells.size() && col < columnCount(); ++col)
        setTextMatrix(row + 1, col, cells[col]);
}

void OcxView::RemoveItem(int row)
{
    if (row >= 1 && row <= rowCount())
        removeRow(row - 1);
}

void OcxView::applyAlignment(QTableWidgetItem* item, int col) const
{
    Align align = m_align.value(col, Align::General);
    // Without a mark the text decides: "8001" goes right, "12a" and an empty text go left.
    if (align == Align::General) {
        bool number = false;
        item->text().trimmed().toDouble(&number);
        align = number ? Align::Right : Align::Left;
    }
    const Qt::Alignment horizontal = align == Align::Right    ? Qt::AlignRight
                                     : align == Align::Centre ? Qt::AlignHCenter
                                                              : Qt::AlignLeft;
    item->setTextAlignment(horizontal | Qt::AlignVCenter);
}

} // namespace platform
