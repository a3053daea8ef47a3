/*
 * Lets the user look up seats by location description, IP address, agent work number or agent
 * name, and hands the seat double-clicked in the result list to a callback. A click on the search
 * button is validated first; the search then stores its option flags, collects matching seats from
 * the configuration store into m_results and fills the list from them. Agent searches go through
 * the live status data to an IP address and then to the seats holding it. The flags must be set
 * before any search helper runs, and the rows refer back to m_results by index.
 */
#include "monvista/dialogs/UnitSearchAgent.h"

#include "host/orvclient/Untmsgdlg.h"
#include "monvista/status/Misc.h"
#include "monvista/status/UnitDataThread.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kModalCancel = 2;

struct SearchKind
{
    const char16_t* kind;
    int maxLength;
};

} // namespace

// Folds only a to z, so accented and Chinese characters stay as they are. For example 'b' is 98,
// and 98 - 97 + 65 gives 66, 'B'.
QString UpperLatin(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

TfrmSearchAgent::TfrmSearchAgent(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSearchAgent"));
    setWindowTitle(QStringLiteral("查找座席"));
    resize(508, 324);
    setMinimumSize(449, 294);
    buildLayout();
    rbtnBySeatDesc->setChecked(true);
    // setChecked() does not emit clicked, so the handler is called by hand to set the hint, the
    // length limit and the option boxes.
    OnSearchTypeClick();
}

void TfrmSearchAgent::buildLayout()
{
    auto* gbType = new QGroupBox(QStringLiteral("查找方式"), this);
    gbType->setObjectName(QStringLiteral("gbSearchType"));
    auto radio = [gbType, this](const QString& name, const QString& caption) {
        auto* r = new QRadioButton(caption, gbType);
        r->setObjectName(name);
        connect(r, &QRadioButton::clicked, this, &TfrmSearchAgent::OnSearchTypeClick);
        return r;
    };
    rbtnBySeatDesc = radio(QStringLiteral("rbtnBySeatDesc"), QStringLiteral("按座席位置描述"));
    rbtnByWorkNo = radio(QStringLiteral("rbtnByWorkNo"), QStringLiteral("按话务员工号"));
    rbtnByWorkName = radio(QStringLiteral("rbtnByWorkName"), QStringLiteral("按话务员姓名"));
    rbtnBySeatIP = radio(QStringLiteral("rbtnBySeatIP"), QStringLiteral("按座席IP地址"));
    lblInputHint = new QLabel(gbType);
    lblInputHint->setObjectName(QStringLiteral("lblInputHint"));
    edtInput = new QLineEdit(gbType);
    edtInput->setObjectName(QStringLiteral("edtInput"));
    auto* typeGrid = new QGridLayout(gbType);
    typeGrid->addWidget(rbtnBySeatDesc, 0, 0);
    typeGrid->addWidget(rbtnByWorkNo, 0, 1);
    typeGrid->addWidget(rbtnByWorkName, 1, 0);
    typeGrid->addWidget(rbtnBySeatIP, 1, 1);
    typeGrid->addWidget(lblInputHint, 2, 0, 1, 2);
    typeGrid->addWidget(edtInput, 3, 0, 1, 2);

    auto* gbOptions = new QGroupBox(QStringLiteral("查找选项"), this);
    gbOptions->setObjectName(QStringLiteral("gbSearchOptions"));
    cbFullMatch = new QCheckBox(QStringLiteral("完全匹配"), gbOptions);
    cbFullMatch->setObjectName(QStringLiteral("cbFullMatch"));
    cbCaseMatch = new QCheckBox(QStringLiteral("大小写区分"), gbOptions);
    cbCaseMatch->setObjectName(QStringLiteral("cbCaseMatch"));
    cbSearchAll = new QCheckBox(QStringLiteral("查找所有场所(必选)"), gbOptions);
    cbSearchAll->setObjectName(QStringLiteral("cbSearchAll"));
    cbSearchAll->setChecked(true);
    cbSearchAll->setEnabled(false);
    // The only offered choice: the box cannot be cleared.
    connect(cbSearchAll, &QCheckBox::clicked, cbSearchAll, [box = cbSearchAll] { box->setChecked(true); });
    auto* optionsBox = new QVBoxLayout(gbOptions);
    optionsBox->addWidget(cbFullMatch);
    optionsBox->addWidget(cbCaseMatch);
    optionsBox->addWidget(cbSearchAll);

    bbtnOk = new QPushButton(QStringLiteral("查找(&F)"), this);
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    bbtnOk->setDefault(true);
    // Enter in the input field starts the search. With autoDefault off on the close button, Enter
    // still searches while that button has the focus.
    bbtnOk->setAutoDefault(true);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmSearchAgent::bbtnOkClick);
    bbtnCancel = new QPushButton(QStringLiteral("关闭(&C)"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    bbtnCancel->setAutoDefault(false);
    connect(bbtnCancel, &QPushButton::clicked, this, &TfrmSearchAgent::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnCancel);
    buttons->addStretch(1);

    gbResult = new QGroupBox(QStringLiteral("查找结果"), this);
    gbResult->setObjectName(QStringLiteral("gbResult"));
    lvResult = new QTreeWidget(gbResult);
    lvResult->setObjectName(QStringLiteral("lvResult"));
    lvResult->setRootIsDecorated(false);
    lvResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvResult->setHeaderLabels({QStringLiteral("城市"), QStringLiteral("场所名称"),
                               QStringLiteral("座席位置描述"), QStringLiteral("工号"), QStringLiteral("姓名"),
                               QStringLiteral("座席IP地址")});
    for (auto [column, width] : {std::pair{1, 90}, {2, 90}, {4, 82}, {5, 90}})
        lvResult->setColumnWidth(column, width);
    // The header emits sectionClicked only while its sections are clickable, and sorting by column
    // depends on that signal.
    lvResult->header()->setSectionsClickable(true);
    connect(lvResult->header(), &QHeaderView::sectionClicked, this, &TfrmSearchAgent::lvResultColumnClick);
    connect(lvResult, &QTreeWidget::itemDoubleClicked, this, [this] { lvResultDblClick(); });
    auto* hint = new QLabel(QStringLiteral("在列表中双击某个座席即可在场所地图上选中这个座席"), gbResult);
    hint->setObjectName(QStringLiteral("lblResultHint"));
    auto* resultBox = new QVBoxLayout(gbResult);
    resultBox->addWidget(lvResult, 1);
    resultBox->addWidget(hint);

    auto* top = new QHBoxLayout;
    top->addWidget(gbType, 1);
    top->addWidget(gbOptions);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(gbResult, 1);
}

void TfrmSearchAgent::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSearchAgent::FormShow()
{
    // Runs at each show, so a column chosen earlier no longer applies when the dialog is opened
    // again.
    m_sort.SortColumn = -1;
    edtInput->setFocus();
    // The results stay until the next search; only the list is emptied.
    lvResult->clear();
}

// Escape and the window's close box also end here through QDialog, so every such way out gives the
// result code 2 instead of QDialog::Rejected, which is 0.
void TfrmSearchAgent::reject()
{
    done(kModalCancel);
}

void TfrmSearchAgent::OnSearchTypeClick()
{
    SearchKind kind{u"座席位置描述", 20};
    if (rbtnByWorkNo->isChecked())
        kind = {u"话务员工号", 4};
    else if (rbtnByWorkName->isChecked())
        kind = {u"话务员姓名", 20};
    else if (rbtnBySeatIP->isChecked())
        kind = {u"座席IP地址", 15};
    // Partial and case-insensitive matching only make sense for text. The boxes keep their ticks
    // while disabled, which is why Search() tests isEnabled() as well.
    cbFullMatch->setEnabled(rbtnBySeatDesc->isChecked() || rbtnByWorkName->isChecked());
    cbCaseMatch->setEnabled(cbFullMatch->isEnabled());
    edtInput->setMaxLength(kind.maxLength);
    lblInputHint->setText(QStringLiteral("请输入查找的") + QString::fromUtf16(kind.kind) +
                          QStringLiteral("："));
    edtInput->clear();
}

// Edit mode allows no search by agent. If such a search was selected, the choice falls back to the
// description, and it stays there when edit mode ends.
void TfrmSearchAgent::SetEditMode(bool editing)
{
    rbtnByWorkNo->setEnabled(!editing);
    rbtnByWorkName->setEnabled(!editing);
    if (editing && (rbtnByWorkNo->isChecked() || rbtnByWorkName->isChecked())) {
        rbtnBySeatDesc->setChecked(true);
        OnSearchTypeClick();
    }
}

void TfrmSearchAgent::bbtnOkClick()
{
    const QString input = edtInput->text().trimmed();
    if (input.isEmpty()) {
        InfoDlg(QStringLiteral("请输入要查找的信息！"));
        edtInput->setFocus();
        return;
    }
    // Seats whose address text was invalid are stored with kInvalidIP, so letting that value
    // through would list all of them as hits.
    if (rbtnBySeatIP->isChecked() && StrToIP(input) == kInvalidIP) {
        ErrorDlg(QStringLiteral("请输入正确的IP地址，格式为255.255.255.255！"));
        edtInput->setFocus();
        return;
    }
    if (rbtnByWorkNo->isChecked() && !IsAllDigits(input)) {
        ErrorDlg(QStringLiteral("请输入正确的工号，如：1234！"));
        edtInput->setFocus();
        return;
    }
    // Reached only with accepted input; a refused entry returns earlier and leaves the previous
    // results and rows in place.
    Search();
}

void TfrmSearchAgent::Search()
{
    // Rows hold indexes into m_results, so both are emptied together.
    m_results.clear();
    lvResult->clear();
    FSearchAll = cbSearchAll->isChecked();
    FFullMatch = cbFullMatch->isEnabled() && cbFullMatch->isChecked();
    FCaseMatch = cbCaseMatch->isEnabled() && cbCaseMatch->isChecked();
    const QString input = edtInput->text().trimmed();
    // The key is folded once here, while matches() folds each candidate text by the same rule. IP
    // and work number searches use the unfolded input.
    const QString key = FCaseMatch ? input : UpperLatin(input);
    if (rbtnBySeatDesc->isChecked())
        searchByDescription(key);
    else if (rbtnBySeatIP->isChecked())
        searchByIP(StrToIP(input));
    else if (rbtnByWorkNo->isChecked())
        searchByWorkNo(input);
    else if (rbtnByWorkName->isChecked())
        searchByName(key);
    ShowResults();
}

// Expects a key already folded to suit FCaseMatch. With both options off, key "A1" finds
// "seat-a12" because "SEAT-A12" contains it; with full match on it does not. An empty key would be
// contained in every text, but bbtnOkClick() refuses empty input.
bool TfrmSearchAgent::matches(const QString& text, const QString& key) const
{
    const QString value = FCaseMatch ? text : UpperLatin(text);
    return FFullMatch ? value == key : value.contains(key);
}

void TfrmSearchAgent::searchByDescription(const QString& key)
{
    const TConfigFile* store = ConfigFile();
    if (!store)
        return;
    for (const AF_Seat& seat : store->Seats()) {
        if (!FSearchAll && seat.OfficeID != OfficeID)
            continue;
        if (matches(seat.Description, key))
            m_results.push_back(seat);
    }
}

// Also the last step of both agent searches. It does not stop at the first hit, so several seats
// sharing an address are all added.
void TfrmSearchAgent::searchByIP(quint32 ip)
{
    const TConfigFile* store = ConfigFile();
    if (!store)
        return;
    for (const AF_Seat& seat : store->Seats()) {
        if (!FSearchAll && seat.OfficeID != OfficeID)
            continue;
        if (seat.IP == ip)
            m_results.push_back(seat);
    }
}

void TfrmSearchAgent::searchByWorkNo(const QString& input)
{
    bool ok = false;
    const uint number = input.toUInt(&ok);
    // The range is checked before the cast to quint16, since 65537 would otherwise wrap to 1 and
    // find a different agent.
    if (!StatusData || !ok || number > 0xFFFF)
        return;
    TAgentStatusRec status;
    // Status 0 counts as no match here, as it does in the name search and in the agent columns of
    // the list.
    if (!StatusData->GetStatusByWorkNo(quint16(number), status) || status.status() == 0)
        return;
    const quint32 ip = StatusData->GetIPByWorkNo(quint16(number));
    if (ip != kInvalidIP)
        searchByIP(ip);
}

void TfrmSearchAgent::searchByName(const QString& key)
{
    if (!StatusData)
        return;
    TAgentStatusRec status;
    for (int i = 0; i < StatusData->Count(); ++i) {
        StatusData->GetStatus(i, status);
        if (status.status() == 0 || !matches(status.name(), key))
            continue;
        // Each matching agent causes a full pass over the seats, so results follow the order of
        // the status records rather than that of the seats. An agent whose address belongs to no
        // seat adds nothing.
        const quint32 ip = StatusData->GetIPByWorkNo(status.workNo());
        if (ip != kInvalidIP)
            searchByIP(ip);
    }
}

void TfrmSearchAgent::ShowResults()
{
    gbResult->setTitle(QStringLiteral("查找结果（%1个座席）").arg(m_results.size()));
    const TConfigFile* store = ConfigFile();
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        const AF_Seat& seat = m_results[i];
        // Declared inside the loop so that a failed lookup leaves the names blank instead of
        // repeating those of the previous row.
        AF_Office office;
        AF_City city;
        if (store && store->FindOffice(seat.OfficeID, office) >= 0)
            store->FindCity(office.CityID, city);
        QString workNo;
        QString name;
        TAgentStatusRec status;
        // The agent is looked up by the seat's address for every kind of search, so a seat found
        // by description also shows who is there. Without a record of non-zero status both columns
        // stay empty.
        if (StatusData && StatusData->GetStatusByIP(seat.IP, status) && status.status() != 0) {
            workNo = QString::number(status.workNo());
            name = status.name();
        }
        auto* row =
            new QTreeWidgetItem({city.Name, office.Name, seat.Description, workNo, name, IPToStr(seat.IP)});
        // Sorting moves rows but not m_results. A row made from entry 2 still carries 2 after it
        // has moved to the top, so a double-click finds the right seat.
        row->setData(0, Qt::UserRole, int(i));
        lvResult->addTopLevelItem(row);
    }
    // Sorting waits until all rows are in, and a column chosen for an earlier search still applies
    // while the dialog stays open.
    m_sort.Sort(lvResult);
}

void TfrmSearchAgent::lvResultColumnClick(int column)
{
    m_sort.ColumnClick(column);
    m_sort.Sort(lvResult);
}

void TfrmSearchAgent::lvResultDblClick()
{
    QTreeWidgetItem* row = lvResult->currentItem();
    if (!row || !row->isSelected() || !OnSeatChosen)
        return;
    // A negative number would become a huge unsigned value, so the single upper bound check below
    // covers both ends.
    const std::size_t index = std::size_t(row->data(0, Qt::UserRole).toInt());
    if (index >= m_results.size())
        return;
    // The callback gets a pointer to a local copy, which stays valid even if the callback starts a
    // new search and clears m_results. It ends with this call, so a receiver that needs the seat
    // later must copy it.
    const AF_Seat seat = m_results[index];
    OnSeatChosen(this, &seat);
}
