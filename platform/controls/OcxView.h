#pragma once

// The grid control: a header row (row 0) and data rows, laid out by a format text of columns
// separated by "|". A leading "<" aligns a column left, ">" right, "^" centre (none: text left,
// numbers right); the cell text with its spaces sets the column's width.

#include <QString>
#include <QTableWidget>

namespace platform {

class OcxView final : public QTableWidget
{
    Q_OBJECT
    Q_PROPERTY(QString FormatString READ FormatString WRITE setFormatString)
    Q_PROPERTY(QString Tag READ Tag WRITE setTag)
public:
    explicit OcxView(QWidget* parent = nullptr);

    // Lays the grid out anew: the columns of the text, the header row alone.
    void setFormatString(const QString& format);
    QString FormatString() const { return m_format; }

    // Rows count the header row; Row() is the current row, 0 when no data row is current.
    Q_INVOKABLE int Rows() const { return rowCount() + 1; }
    Q_INVOKABLE void setRows(int rows);
    Q_INVOKABLE int Cols() const { return columnCount(); }
    Q_INVOKABLE int Row() const;
    Q_INVOKABLE void setRow(int row);
    Q_INVOKABLE QString TextMatrix(int row, int col) const;
    Q_INVOKABLE void setTextMatrix(int row, int col, const QString& text);
    // Width in pixels; 0 hides the column.
    Q_INVOKABLE int ColWidth(int col) const;
    Q_INVOKABLE void setColWidth(int col, int width);
    // A row at the end (or before row index), its cells from the tab-separated text.
    Q_INVOKABLE void AddItem(const QString& item, int index = -1);
    // Removes a data row (1 and up).
    Q_INVOKABLE void RemoveItem(int row);

    QString Tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

Q_SIGNALS:
    // The current row changed (by the user or by setRow).
    void SelChange();

private:
    enum class Align
    {
        General,
        Left,
        Right,
        Centre
    };
    void applyAlignment(QTableWidgetItem* item, int col) const;
    int layoutWidth(QString text) const;

    QString m_format;
    QString m_tag;
    QList<Align> m_align;
};

} // namespace platform
