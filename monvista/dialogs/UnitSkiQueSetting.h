#pragma once
// TfrmSkiQueSetting ("地市/技能队列设置"): the two check lists from which the monitor window takes the
// work groups of its centre skill chart (lvCity) and the skills of its work-group chart (lvSkiQue).
// The window rebuilds both lists at each refresh and reads their check marks; the dialog itself
// keeps nothing.

#include <QDialog>

class QPushButton;
class QTreeWidget;

class TfrmSkiQueSetting final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSkiQueSetting(QWidget* parent = nullptr);

    // Shows the dialog modally, centred on the monitor window.
    int ShowModal(QWidget* centreOn);

    QTreeWidget* lvCity = nullptr;
    QTreeWidget* lvSkiQue = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    static QTreeWidget* checkList(const QString& name, const QString& column, QWidget* parent);
};
