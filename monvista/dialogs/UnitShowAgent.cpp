/*
 * Fills a four-column table with the figures whose status matches a list of codes and reports the
 * one that is double-clicked. The Fill methods differ in codes and title and meet in fill(), which
 * empties the table, runs addRows once per code and then applies the sort the user last chose.
 * Each row carries an index into m_rowFigures, so a double click finds its figure even after
 * sorting has moved the rows.
 */
#include "monvista/dialogs/UnitShowAgent.h"

#include "host/orvclient/Unttypdef.h"
#include "monvista/graphics/UnitBaseImage.h"
#include "monvista/status/Misc.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kNameBytes = 21; // of the record's name field, as the list shows it
// The name starts at byte 6 of the record's data, so the 21 bytes read are bytes 6 to 26.
constexpr int kNameOffset = 6;

} // namespace

QString SystemTimeText()
{
    // The long format can hold a "t" for the time zone. Removing it turns "HH:mm:ss t" into
    // "HH:mm:ss ", and trimmed() then drops the blank left over.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(QTime::currentTime(), format.trimmed());
}

void TListViewSort::ColumnClick(int column)
{
    // Starting from -1, clicks on columns 2, 2 and 0 give 2 ascending, 2 descending, then 0
    // ascending.
    if (column == SortColumn) {
        SortAscending = !SortAscending;
    } else {
        SortColumn = column;
        SortAscending = true;
    }
}

int TListViewSort::Compare(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const
{
    if (SortColumn < 0)
        return 0;
    // Cells compare as text, so work number 10 comes before 9. Negating for descending order
    // leaves equal rows at 0, so they keep their order in both directions.
    const int result = QString::compare(a->text(SortColumn), b->text(SortColumn), Qt::CaseInsensitive);
    return SortAscending ? result : -result;
}

void TListViewSort::Sort(QTreeWidget* list) const
{
    if (SortColumn < 0)
        return;
    // Taking an item out of the tree hands its ownership to this function, so each one must be
    // added back. They return as the same items, with their stored index intact.
    QList<QTreeWidgetItem*> rows;
    while (list->topLevelItemCount() > 0)
        rows.append(list->takeTopLevelItem(0));
    std::stable_sort(rows.begin(), rows.end(), [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return Compare(a, b) < 0;
    });
    list->addTopLevelItems(rows);
}

TfrmShowAgent::TfrmShowAgent(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShowAgent"));
    resize(460, 320);

    lvAgent = new QTreeWidget(this);
    lvAgent->setObjectName(QStringLiteral("lvAgent"));
    lvAgent->setRootIsDecorated(false);
    lvAgent->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvAgent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvAgent->setHeaderLabels({QStringLiteral("座席工号"), QStringLiteral("座席姓名"),
                              QStringLiteral("座席描述"), QStringLiteral("座席IP地址")});
    // A tree's header does not report clicks by default; without this the columns could not be
    // sorted.
    lvAgent->header()->setSectionsClickable(true);
    connect(lvAgent->header(), &QHeaderView::sectionClicked, this, &TfrmShowAgent::lvAgentColumnClick);
    connect(lvAgent, &QTreeWidget::itemDoubleClicked, this, [this] { lvAgentDblClick(); });

    StatusBar = new QLabel(QStringLiteral("在列表中双击某个座席即可在场所地图上选中这个座席"), this);
    StatusBar->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar->setFrameShape(QFrame::StyledPanel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lvAgent, 1);
    layout->addWidget(StatusBar);
}

void TfrmShowAgent::FillByStatus(int code)
{
    const QString name = StatusDisplayName(StatusNaming, AgentStatusName(code));
    fill({code}, name + QStringLiteral("座席列表 时间："));
}

void TfrmShowAgent::FillSignedIn()
{
    fill({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, QStringLiteral("签入座席列表 时间："));
}

void TfrmShowAgent::FillAll()
{
    fill({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}, QStringLiteral("当前场所所有座席列表 时间："));
}

void TfrmShowAgent::fill(std::initializer_list<int> codes, const QString& title)
{
    // Rows and m_rowFigures are cleared together because the indexes start again at 0. m_sort is
    // kept, so a refill comes up in the user's last order.
    lvAgent->clear();
    m_rowFigures.clear();
    for (int code : codes)
        addRows(code);
    setWindowTitle(title + SystemTimeText());
    m_sort.Sort(lvAgent);
    // A seat description cut off at the default width cannot tell the seats of one row apart.
    for (int column = 0; column < lvAgent->columnCount(); ++column)
        lvAgent->resizeColumnToContents(column);
}

void TfrmShowAgent::addRows(int code)
{
    if (!Agents)
        return;
    for (TAgentImage* figure : *Agents) {
        const TAgentStatusRec& status = figure->Status();
        // One pass handles one code, so before sorting the rows are grouped by code and, within a
        // code, follow the order of Agents.
        if (status.status() != code)
            continue;
        auto* row = new QTreeWidgetItem({QString::number(status.workNo()),
                                         host::recordText(status.data() + kNameOffset, kNameBytes),
                                         figure->Seat().Description, IPToStr(figure->Seat().IP)});
        // The index is taken before the append, so it is the place the figure is about to get: the
        // third row carries 2.
        row->setData(0, Qt::UserRole, int(m_rowFigures.size()));
        m_rowFigures.append(figure);
        lvAgent->addTopLevelItem(row);
    }
}

void TfrmShowAgent::lvAgentColumnClick(int column)
{
    m_sort.ColumnClick(column);
    m_sort.Sort(lvAgent);
}

void TfrmShowAgent::lvAgentDblClick()
{
    QTreeWidgetItem* row = lvAgent->currentItem();
    if (!row || !row->isSelected() || !OnSelectAgent)
        return;
    // value() gives null for an index out of range, and contains() below compares addresses
    // without following them, so an outdated pointer is not dereferenced here.
    TAgentImage* figure = m_rowFigures.value(row->data(0, Qt::UserRole).toInt());
    // The office map may have reloaded its figures since the list was filled.
    if (!Agents || !Agents->contains(figure))
        return;
    OnSelectAgent(this, figure);
}
