#pragma once
// TfrmSearchAgent ("查找座席"): finds seats by seat description, agent work number, agent name or
// seat address, in the current office or in all offices, and hands a chosen seat back to the
// monitor window, which opens its office map and selects the figure. The monitor window creates the
// dialog once and prepares it before every showing.

#include "monvista/config/UnitConfigFile.h"
#include "monvista/dialogs/UnitShowAgent.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TRefresh;

class TfrmSearchAgent final : public QDialog
{
    Q_OBJECT

public:
    using TSeatChosenEvent = std::function<void(QObject* sender, const AF_Seat* seat)>;

    explicit TfrmSearchAgent(QWidget* parent = nullptr);

    // The office of the map shown now; 0 when none.
    quint16 OfficeID = 0;
    // The monitor window's refresh object; not owned. None: work-number and name searches find
    // nothing and the list shows no agents.
    TRefresh* StatusData = nullptr;
    TSeatChosenEvent OnSeatChosen;

    // In edit mode no live agent data exists: only the description and address searches remain.
    void SetEditMode(bool editing);
    int ShowModal() { return exec(); }

    void OnSearchTypeClick();
    void bbtnOkClick();
    void lvResultDblClick();
    void lvResultColumnClick(int column);

    const std::vector<AF_Seat>& Results() const { return m_results; }
    const TListViewSort& Sorting() const { return m_sort; }

    QRadioButton* rbtnBySeatDesc = nullptr;
    QRadioButton* rbtnByWorkNo = nullptr;
    QRadioButton* rbtnByWorkName = nullptr;
    QRadioButton* rbtnBySeatIP = nullptr;
    QLabel* lblInputHint = nullptr;
    QLineEdit* edtInput = nullptr;
    QCheckBox* cbFullMatch = nullptr;
    QCheckBox* cbCaseMatch = nullptr;
    QCheckBox* cbSearchAll = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;
    QGroupBox* gbResult = nullptr;
    QTreeWidget* lvResult = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void buildLayout();
    void FormShow();
    void Search();
    void searchByDescription(const QString& key);
    void searchByIP(quint32 ip);
    void searchByWorkNo(const QString& input);
    void searchByName(const QString& key);
    bool matches(const QString& text, const QString& key) const;
    void ShowResults();

    bool FSearchAll = true;
    bool FFullMatch = false;
    bool FCaseMatch = false;
    std::vector<AF_Seat> m_results;
    TListViewSort m_sort;
};

// Upper case of the Latin letters a to z only; every other character stays.
QString UpperLatin(const QString& text);
