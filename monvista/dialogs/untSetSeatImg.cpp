#include "monvista/dialogs/untSetSeatImg.h"

#include "host/centre/RoleImageBatch.h"
#include "host/orvclient/Untorvclientctrl.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kComboRowHeight = 18;
constexpr int kComboTextOffset = 20;

// The picture column: the role's picture at the cell's top-left corner, nothing when it has none.
class PictureCellDelegate final : public QStyledItemDelegate
{
public:
    explicit PictureCellDelegate(const TfrmSetRoleImage* dialog)
        : QStyledItemDelegate(nullptr), m_dialog(dialog)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The delegate serves the whole table, so the name column has to be handed back to the
        // standard painting.
        if (index.column() != TfrmSetRoleImage::PictureColumn) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->fillRect(option.rect, option.palette.base());
        const QList<QPixmap>* pictures = m_dialog->Pictures();
        // The stored index is not checked against the picture list beforehand: 7 with five
        // pictures gives an empty cell here instead of a read past the end.
        const int picture = m_dialog->PictureIndexOfRow(index.row());
        if (pictures && picture >= 0 && picture < pictures->size())
            painter->drawPixmap(option.rect.topLeft(), pictures->at(picture));
    }

private:
    const TfrmSetRoleImage* m_dialog;
};

// The picture combo's items: picture at the left, its index 20 px to the right; the selected item on
// solid blue in white, the item under the mouse in a dotted black frame.
class PictureItemDelegate final : public QStyledItemDelegate
{
public:
    explicit PictureItemDelegate(const TfrmSetRoleImage* dialog)
        : QStyledItemDelegate(nullptr), m_dialog(dialog)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? QBrush(Qt::blue) : option.palette.base());
        painter->setPen(selected ? Qt::white : option.palette.text().color());
        const QList<QPixmap>* pictures = m_dialog->Pictures();
        const int picture = index.row();
        if (pictures && picture < pictures->size())
            painter->drawPixmap(option.rect.topLeft(), pictures->at(picture));
        const QRect text = option.rect.adjusted(kComboTextOffset, 0, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_MouseOver) {
            painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle, so
            // shrinking it by one keeps the frame inside the item.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width() + kComboTextOffset, kComboRowHeight};
    }

private:
    const TfrmSetRoleImage* m_dialog;
};

} // namespace

TfrmSetRoleImage::TfrmSetRoleImage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetRoleImage"));
    setWindowTitle(QStringLiteral("设置角色图像"));
    resize(269, 267);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    sg = new QTableWidget(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setColumnCount(2);
    sg->verticalHeader()->hide();
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setColumnWidth(0, 169);
    sg->setColumnWidth(1, 64);
    auto* cellDelegate = new PictureCellDelegate(this);
    // setItemDelegate does not take ownership; with the table as parent the delegate is deleted
    // along with it.
    cellDelegate->setParent(sg);
    sg->setItemDelegate(cellDelegate);
    layout->addWidget(sg, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Not part of the layout, since sg1SelectCell places it over a cell in dialog coordinates.
    cmb = new QComboBox(this);
    cmb->setObjectName(QStringLiteral("cmb"));
    auto* itemDelegate = new PictureItemDelegate(this);
    itemDelegate->setParent(cmb);
    cmb->setItemDelegate(itemDelegate);
    cmb->hide();

    connect(sg, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { sg1SelectCell(row, column); });
    // A click on the cell that is already current raises no currentCellChanged, so this handler
    // reopens the combo there. When the click did move the current cell, the combo is already
    // visible and the test avoids opening it twice.
    connect(sg, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (!cmb->isVisible())
            sg1SelectCell(row, column);
    });
    // activated comes only from a choice by the user, even of the same item again; the
    // setCurrentIndex in sg1SelectCell therefore does not end up in cmbCloseUp.
    connect(cmb, &QComboBox::activated, this, &TfrmSetRoleImage::cmbCloseUp);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSetRoleImage::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmSetRoleImage::Execute(const platform::NameValueList* roles, platform::NameValueList* rolePictures,
                               const QList<QPixmap>* pictures)
{
    // Reset first, so that a cancelled run does not return the confirmation of an earlier one.
    m_confirmed = false;
    if (!roles || !rolePictures || !pictures)
        return false;
    m_roles = roles;
    m_rolePictures = rolePictures;
    m_pictures = pictures;
    m_work.setText(rolePictures->text());

    cmb->clear();
    // Items are added in picture order, which lets the combo's current index be used directly as
    // the picture index.
    for (int i = 0; i < pictures->size(); ++i)
        cmb->addItem(QString::number(i));
    cmb->hide();
    sg->setHorizontalHeaderLabels({QStringLiteral("角色"), QStringLiteral("图像")});
    sg->setRowCount(int(roles->count()));
    for (int row = 0; row < roles->count(); ++row) {
        sg->setItem(row, 0, new QTableWidgetItem(roles->valueAt(row)));
        // The item stays empty: the delegate draws the cell from m_work, not from the item's data.
        sg->setItem(row, PictureColumn, new QTableWidgetItem);
    }
    sg->viewport()->update();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    exec();
    return m_confirmed;
}

QString TfrmSetRoleImage::roleIdOfRow(int row) const
{
    if (!m_roles || row < 0 || row >= m_roles->count())
        return {};
    return m_roles->nameAt(row);
}

// The number is returned without a range check: " 3 " gives 3, "abc" gives -1, but "99" gives 99
// and "-2" gives -2. Callers therefore have to test both bounds before using it as an index.
int TfrmSetRoleImage::PictureIndexOfRow(int row) const
{
    if (!m_roles || row < 0 || row >= m_roles->count())
        return -1;
    bool ok = false;
    const int picture = m_work.value(roleIdOfRow(row)).trimmed().toInt(&ok);
    return ok ? picture : -1;
}

void TfrmSetRoleImage::sg1SelectCell(int row, int column)
{
    if (column != PictureColumn || row < 0 || row >= sg->rowCount())
        return;
    const QModelIndex cell = sg->model()->index(row, column);
    sg->scrollTo(cell); // the combo then always lies over a visible cell
    // visualRect is relative to the viewport while the combo is a child of the dialog, hence the
    // mapping. With the viewport at (7, 31) in the dialog and the cell at (169, 0), the combo goes
    // to (177, 32).
    QRect rect = sg->visualRect(cell);
    rect.moveTopLeft(sg->viewport()->mapTo(this, rect.topLeft()) + QPoint(1, 1));
    const int picture = PictureIndexOfRow(row);
    cmb->setCurrentIndex(picture >= 0 && picture < cmb->count() ? picture : -1);
    cmb->setGeometry(rect.x(), rect.y(), rect.width(), cmb->sizeHint().height());
    cmb->raise();
    cmb->show();
    cmb->showPopup();
}

void TfrmSetRoleImage::cmbCloseUp()
{
    const int picture = cmb->currentIndex();
    if (picture < 0 || !cmb->isVisible() || sg->currentColumn() != PictureColumn)
        return;
    const QString roleId = roleIdOfRow(sg->currentRow());
    if (roleId.isEmpty() && sg->currentRow() < 0)
        return;
    // Has to be hidden again, or the cellClicked handler would take it for open and ignore the
    // next click on this cell.
    cmb->hide();
    m_work.setValue(roleId, QString::number(picture));
    sg->setFocus();
    // m_work is not the grid's model, so the view does not notice the new value and must be told
    // to repaint.
    sg->viewport()->update();
}

void TfrmSetRoleImage::btnOKClick()
{
    // The copy back comes before accept ends the modal loop, so the caller's map is up to date
    // when Execute returns true.
    if (m_rolePictures)
        m_rolePictures->setText(m_work.text());
    m_confirmed = true;
    accept();
}

QList<host::SqlStatement> RoleImageStatements(const platform::NameValueList& rolePictures)
{
    QList<host::RoleImageEntry> entries;
    entries.reserve(rolePictures.count());
    // IDs and values are passed on as text without parsing, in map order; an empty map yields an
    // empty entry list.
    for (qsizetype i = 0; i < rolePictures.count(); ++i)
        entries.append({rolePictures.nameAt(i), rolePictures.valueAt(i)});
    return host::roleImageBatch(entries);
}

bool SaveRoleImages(TOrvClient* client, const platform::NameValueList& rolePictures)
{
    if (!client)
        return false;
    return client->CommonMultiSQL(QStringLiteral("ORVSC_SELFSQL"), RoleImageStatements(rolePictures));
}
