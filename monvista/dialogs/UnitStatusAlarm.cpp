#include "monvista/dialogs/UnitStatusAlarm.h"

#include "host/orvclient/Untmsgdlg.h"
#include "monvista/status/Misc.h"
#include "platform/core/IniFile.h"
#include "platform/core/ProgramDir.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("DefaultValue");
const QString kHint = QStringLiteral("输入值范围:2~6000(秒)");
const QString kInputError = QStringLiteral("输入值错误！输入值范围:2~6000(秒)");
constexpr char kTagProperty[] = "Tag";
constexpr int kEntryWidth = 50;
constexpr int kFirstColumnLast = 4; // codes 0..4 form the first column

// Points to the dialog constructed last, and turns null by itself when that dialog is destroyed.
QPointer<TfrmStatusAlarm> g_window;

void standardMessageBox(QWidget* parent, const QString& text, const QString& title)
{
    QMessageBox::critical(parent, title, text);
}

TfrmStatusAlarm::TMessageBox& messageBox()
{
    // One hook serves all instances. It is created on first use, so it does not depend on the
    // start-up order of statics.
    static TfrmStatusAlarm::TMessageBox hook = standardMessageBox;
    return hook;
}

// A whole number as the conversion takes it: decimal with an optional sign, or hex digits after
// "$" or "0x" (the profile files' rule, see IniFile::readInteger).
bool toWholeNumber(const QString& text, qint32& value)
{
    // "$1F4" and "0x1F4" both give 500. Hex is read as unsigned and then cast, so "$FFFFFFFF"
    // becomes -1. A lone "0x" falls through to the decimal case and fails; callers must test the
    // result before using value.
    bool ok = false;
    if (text.startsWith(QLatin1Char('$')))
        value = static_cast<qint32>(text.mid(1).toUInt(&ok, 16));
    else if (text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = static_cast<qint32>(text.mid(2).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    return ok;
}

} // namespace

TAlarmThresholds ReadStatusAlarmFile(const QString& path)
{
    platform::IniFile ini;
    ini.load(path);
    TAlarmThresholds thresholds{};
    for (int code = 0; code < kAgentStatusCount; ++code) {
        const QString text =
            ini.readString(kSection, AgentStatusName(code), QString::number(kDefaultAlarmSeconds));
        qint32 value = 0;
        if (!toWholeNumber(text, value))
            throw EAlarmConvertError(NotAnIntegerText(text).toStdString());
        thresholds[std::size_t(code)] = static_cast<quint32>(value);
    }
    return thresholds;
}

bool WriteStatusAlarmFile(const QString& path, const TAlarmThresholds& thresholds)
{
    platform::IniFile ini;
    // The present file is loaded first, so the entries are set on top of what it already holds.
    ini.load(path);
    for (int code = 0; code < kAgentStatusCount; ++code)
        ini.writeString(kSection, AgentStatusName(code), QString::number(thresholds[std::size_t(code)]));
    return ini.save(path);
}

TfrmStatusAlarm* frmStatusAlarm()
{
    return g_window.data();
}

TfrmStatusAlarm::TfrmStatusAlarm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStatusAlarm"));
    setWindowTitle(QStringLiteral("状态报警设置"));
    Thresholds.fill(kDefaultAlarmSeconds);
    m_shown = Thresholds;
    g_window = this;

    gbStatusAlarm = new QGroupBox(QStringLiteral("状态时长报警阈值(秒)"), this);
    gbStatusAlarm->setObjectName(QStringLiteral("gbStatusAlarm"));
    gbStatusAlarm->setFixedSize(385, 185);
    btnYes = new QPushButton(QStringLiteral("确定"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    // A click leaves the focus in the field, so the field is checked once, by the button.
    btnYes->setFocusPolicy(Qt::TabFocus);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnYes, &QPushButton::clicked, this, &TfrmStatusAlarm::btnYesClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmStatusAlarm::btnCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbStatusAlarm);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size, so it grows along when layoutEntries makes the group
    // box taller.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmStatusAlarm::~TfrmStatusAlarm()
{
    // A dialog constructed later may have taken over the pointer, which must then stay.
    if (g_window == this)
        g_window = nullptr;
}

TfrmStatusAlarm::TMessageBox TfrmStatusAlarm::SetMessageBox(TMessageBox hook)
{
    TMessageBox previous = messageBox();
    // An empty hook restores the standard box, so the stored function can be called without a
    // test. The previous hook is returned so that the caller can put it back.
    messageBox() = hook ? std::move(hook) : TMessageBox(standardMessageBox);
    return previous;
}

QString TfrmStatusAlarm::CfgPath()
{
    return platform::resolvePath(QString::fromUtf16(kStatusAlarmCfg));
}

int TfrmStatusAlarm::ShowModal()
{
    try {
        // Runs before exec(), so an unreadable value brings up an error instead of the dialog.
        // Thresholds then keeps its former values, because the read throws before the assignment,
        // and Confirmed is already false.
        FormShow();
    } catch (const EAlarmConvertError& e) {
        ErrorDlg(QString::fromStdString(e.what()));
        return QDialog::Rejected;
    }
    return exec();
}

void TfrmStatusAlarm::FormShow()
{
    Confirmed = false;
    Thresholds = ReadStatusAlarmFile(CfgPath());
    m_shown = Thresholds;
    layoutEntries();
}

void TfrmStatusAlarm::layoutEntries()
{
    // The fields are created on the first showing and reused later; texts and positions are set
    // again each time, since StatusNaming and the values may have changed.
    const bool create = m_edits.empty();
    int x = 12;
    int y = 24;
    int bottom = 0;
    for (int code = 0; code < kAgentStatusCount; ++code) {
        if (create) {
            auto* label = new QLabel(gbStatusAlarm);
            label->setObjectName(QStringLiteral("lblStatus%1").arg(code));
            auto* edit = new QLineEdit(gbStatusAlarm);
            edit->setObjectName(QStringLiteral("edtStatus%1").arg(code));
            edit->setToolTip(kHint);
            // Tells ValidateEdit which threshold the field belongs to.
            edit->setProperty(kTagProperty, code);
            edit->installEventFilter(this);
            m_labels.push_back(label);
            m_edits.push_back(edit);
        }
        QLabel* label = m_labels[std::size_t(code)];
        QLineEdit* edit = m_edits[std::size_t(code)];
        label->setGeometry(x, y + 2, kEntryWidth, label->sizeHint().height());
        label->setText(StatusDisplayName(StatusNaming, AgentStatusName(code)));
        const int editHeight = edit->sizeHint().height();
        edit->setGeometry(label->x() + kEntryWidth + 12, y, kEntryWidth, editHeight);
        edit->setText(QString::number(Thresholds[std::size_t(code)]));
        bottom = std::max(bottom, y + editHeight);
        // After code 4 the next column starts: x goes from 12 to 12 + 100 + 36 = 148 and y returns
        // to the top. With fields 22 high, the sixth entry there starts at 24 + 5 * 34 = 194 and
        // ends at 216, so the box becomes 228 high.
        if (code == kFirstColumnLast) {
            x += 2 * kEntryWidth + 36;
            y = 24;
        } else {
            y += editHeight + 12;
        }
    }
    // The second column holds six entries; the box grows so that the last one lies inside it.
    gbStatusAlarm->setFixedHeight(std::max(185, bottom + 12));
}

bool TfrmStatusAlarm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another control leaves the field; a window that is deactivated does not.
        if (edit && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ValidateEdit(edit);
    }
    // The event is passed on even after a refusal, so the field still handles its own loss of
    // focus.
    return QDialog::eventFilter(watched, event);
}

bool TfrmStatusAlarm::ValidateEdit(QLineEdit* edit)
{
    bool ok = false;
    // Plain decimal only: "$10" is refused here although the file reader accepts it. A refused
    // text leaves the stored threshold alone, and the focus returns to the field after the
    // message.
    const int value = edit->text().toInt(&ok, 10);
    if (ok && value >= kMinAlarmSeconds && value <= kMaxAlarmSeconds) {
        Thresholds[std::size_t(edit->property(kTagProperty).toInt())] = quint32(value);
        return true;
    }
    messageBox()(this, kInputError, QStringLiteral("错误"));
    edit->setFocus(Qt::OtherFocusReason);
    return false;
}

void TfrmStatusAlarm::btnYesClick()
{
    // "确定" and Enter check every field as leaving it would; the first refused one keeps the dialog open.
    for (QLineEdit* edit : m_edits)
        if (!ValidateEdit(edit))
            return;
    // The values still apply to this session when the file cannot be written; the user is told.
    if (!WriteStatusAlarmFile(CfgPath(), Thresholds))
        ErrorDlg(QStringLiteral("无法保存文件：") + CfgPath());
    // Reached only when all fields passed. If a later field is refused, the earlier ones are
    // already in Thresholds and stay there until the dialog is cancelled or loaded again.
    Confirmed = true;
    accept();
}

void TfrmStatusAlarm::btnCancelClick()
{
    Confirmed = false;
    reject();
}

void TfrmStatusAlarm::reject()
{
    // Escape comes here as well as the cancel button, so both drop values that passed the check
    // during this showing.
    Thresholds = m_shown;
    QDialog::reject();
}
