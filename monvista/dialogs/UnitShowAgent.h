#pragma once
// TfrmShowAgent: the agents of an office in one status (or all signed-in agents, or all agents),
// listed when a bar of the office status chart is double-clicked. Double-clicking a row hands the
// figure back to the office map, which selects it there; the window stays open.

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TAgentImage;

// The column sort of the report lists: clicking the sort column again reverses it, another column
// becomes the sort column ascending. Texts compare without regard to case; while no column was
// clicked (column -1) every pair is equal, so the rows keep their order.
class TListViewSort final
{
public:
    int SortColumn = -1;
    bool SortAscending = true;

    void ColumnClick(int column);
    int Compare(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const;
    // A stable sort of the list's rows by Compare.
    void Sort(QTreeWidget* list) const;
};

class TfrmShowAgent final : public QDialog
{
    Q_OBJECT

public:
    using TAgentList = QList<TAgentImage*>;
    using TSelectEvent = std::function<void(QObject* sender, TAgentImage* figure)>;

    explicit TfrmShowAgent(QWidget* parent = nullptr);

    // The figures to choose from; not owned. None: the fillers add no row.
    const TAgentList* Agents = nullptr;
    TSelectEvent OnSelectAgent;
    // Status 6 reads "整理" when set, else "工作态".
    bool StatusNaming = false;

    // The agents in status code (3, 2, 8, 4, 6, 1, 7, 5, 9 or 10).
    void FillByStatus(int code);
    // Codes 1 to 10, in that order.
    void FillSignedIn();
    // Codes 1 to 10, then 0.
    void FillAll();

    int ShowModal() { return exec(); }

    void lvAgentColumnClick(int column);
    void lvAgentDblClick();

    QTreeWidget* lvAgent = nullptr;
    QLabel* StatusBar = nullptr;
    const TListViewSort& Sorting() const { return m_sort; }

private:
    void fill(std::initializer_list<int> codes, const QString& title);
    void addRows(int code);

    TListViewSort m_sort;
    TAgentList m_rowFigures; // the figure of each row, by the index the row carries
};

// The current time in the system's long time format, without a time zone.
QString SystemTimeText();
