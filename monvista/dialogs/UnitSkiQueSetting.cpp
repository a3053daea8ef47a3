/*
 * Stacks two one-column lists above a confirm and a cancel button and shows them modally over
 * another window. checkList() makes both lists alike, and ShowModal() hands the dialog's result to
 * the caller. The lists start empty, and no code here adds rows or reads marks.
 */
#include "monvista/dialogs/UnitSkiQueSetting.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmSkiQueSetting::TfrmSkiQueSetting(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSkiQueSetting"));
    setWindowTitle(QStringLiteral("地市/技能队列设置"));
    resize(386, 489);
    auto* layout = new QVBoxLayout(this);
    lvCity = checkList(QStringLiteral("lvCity"), QStringLiteral("地市列表"), this);
    lvSkiQue = checkList(QStringLiteral("lvSkiQue"), QStringLiteral("技能队列列表"), this);
    // Spare height is shared 1 to 2, so lvSkiQue grows twice as much as lvCity.
    layout->addWidget(lvCity, 1);
    layout->addWidget(lvSkiQue, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // The monitor window decides what the marks mean; both buttons only close.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QTreeWidget* TfrmSkiQueSetting::checkList(const QString& name, const QString& column, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(1);
    list->setHeaderLabels({column});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->header()->resizeSection(0, 300);
    return list;
}

int TfrmSkiQueSetting::ShowModal(QWidget* centreOn)
{
    if (centreOn) {
        const QRect owner = centreOn->frameGeometry();
        // Centre minus half the dialog's size gives its top left corner; with a null centreOn no
        // position is set.
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    // Cancelling does not undo marks the user has changed, so the caller must go by this result.
    return exec();
}
