/*
 * Shows three display settings and carries them to and from the owner through the timer and
 * callbacks in m_target, so the dialog holds no copy of them beyond its widgets. Each show event
 * runs FormShow, which loads both intervals into the spin boxes; the confirm handler converts them
 * back and passes them on. The radio choice takes another path: SetShowAgentIndex and the cancel
 * handler set it, not FormShow. A timer or callback that is not set is skipped, so a partly filled
 * target works.
 */
#include "monvista/dialogs/UnitSetting.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

namespace {

constexpr int kWidth = 215;
// The refresh group below the seat group moves everything under it down by this much.
constexpr int kRefreshGroupHeight = 56;
// With the loop group the window is 207 + 56 = 263 high and its buttons start at 144 + 56 = 200;
// without it the figures are 185 and 128.
constexpr int kHeightWithLoop = 207 + kRefreshGroupHeight;
constexpr int kHeightWithoutLoop = 129 + kRefreshGroupHeight;
constexpr int kButtonsTopWithLoop = 144 + kRefreshGroupHeight;
constexpr int kButtonsTopWithoutLoop = 72 + kRefreshGroupHeight;

} // namespace

TfrmSetting::TfrmSetting(TSettingTarget target, QWidget* parent)
    : QDialog(parent), m_target(std::move(target))
{
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("设置"));
    resize(kWidth, 171 + kRefreshGroupHeight);

    rgShowAgent = new QGroupBox(QStringLiteral("座席显示设置"), this);
    rgShowAgent->setObjectName(QStringLiteral("rgShowAgent"));
    rgShowAgent->setGeometry(8, 4, 199, 60);
    rbShow = new QRadioButton(QStringLiteral("显示未签入座席"), rgShowAgent);
    rbShow->setGeometry(12, 16, 180, 18);
    rbHide = new QRadioButton(QStringLiteral("不显示未签入座席"), rgShowAgent);
    rbHide->setGeometry(12, 36, 180, 18);
    // The ids are the indexes that ShowAgentIndex returns and SetShowAgentIndex takes. The confirm
    // handler reads 0 as showing the seats, so ids and meaning must change together.
    m_items = new QButtonGroup(this);
    m_items->addButton(rbShow, 0);
    m_items->addButton(rbHide, 1);
    rbHide->setChecked(true);

    gbRefresh = new QGroupBox(QStringLiteral("刷新设置"), this);
    gbRefresh->setObjectName(QStringLiteral("gbRefresh"));
    gbRefresh->setGeometry(8, 70, 199, kRefreshGroupHeight - 6);
    auto* refreshLabel = new QLabel(QStringLiteral("刷新时间间隔(秒)"), gbRefresh);
    refreshLabel->setGeometry(12, 22, 130, 18);
    SpinRefresh = new QSpinBox(gbRefresh);
    SpinRefresh->setObjectName(QStringLiteral("SpinRefresh"));
    SpinRefresh->setRange(kMinRefreshSeconds, kMaxRefreshSeconds);
    SpinRefresh->setValue(kDefaultRefreshSeconds);
    SpinRefresh->setGeometry(136, 18, 54, 24);

    TeThemeGroupBox1 = new QGroupBox(QStringLiteral("循环播放设置"), this);
    TeThemeGroupBox1->setObjectName(QStringLiteral("TeThemeGroupBox1"));
    TeThemeGroupBox1->setGeometry(8, 70 + kRefreshGroupHeight, 199, 66);
    lbInterval = new QLabel(QStringLiteral("信息切换时间间隔(秒)"), TeThemeGroupBox1);
    lbInterval->setGeometry(12, 28, 130, 18);
    SpinEdit1 = new QSpinBox(TeThemeGroupBox1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(5, 60);
    SpinEdit1->setValue(5);
    SpinEdit1->setGeometry(142, 24, 48, 24);

    TeThemeButton1 = new QPushButton(QStringLiteral("确定"), this);
    TeThemeButton1->setObjectName(QStringLiteral("TeThemeButton1"));
    TeThemeButton2 = new QPushButton(QStringLiteral("取消"), this);
    TeThemeButton2->setObjectName(QStringLiteral("TeThemeButton2"));
    // With autoDefault off, neither button becomes the default, so Enter in a spin box does not
    // press one.
    TeThemeButton1->setAutoDefault(false);
    TeThemeButton2->setAutoDefault(false);
    placeButtons(kButtonsTopWithLoop);
    connect(TeThemeButton1, &QPushButton::clicked, this, &TfrmSetting::TeThemeButton1Click);
    connect(TeThemeButton2, &QPushButton::clicked, this, &TfrmSetting::TeThemeButton2Click);
}

void TfrmSetting::placeButtons(int top)
{
    TeThemeButton1->setGeometry(40, top, 75, 25);
    TeThemeButton2->setGeometry(124, top, 75, 25);
}

int TfrmSetting::ShowAgentIndex() const
{
    return m_items->checkedId();
}

void TfrmSetting::SetShowAgentIndex(int index)
{
    // An index other than 0 or 1 finds no button and leaves the choice as it is. Checking one
    // button unchecks the other, because the group is exclusive.
    if (QAbstractButton* item = m_items->button(index))
        item->setChecked(true);
}

void TfrmSetting::SetShowLoopGroup(bool show)
{
    if (show == m_showLoopGroup)
        return;
    m_showLoopGroup = show;
    resize(kWidth, show ? kHeightWithLoop : kHeightWithoutLoop);
    placeButtons(show ? kButtonsTopWithLoop : kButtonsTopWithoutLoop);
    TeThemeGroupBox1->setVisible(show);
}

void TfrmSetting::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TfrmSetting::FormShow()
{
    // The timer counts milliseconds and the box seconds: 8000 shows as 8 and 7500 as 7. The box
    // also clamps to 5 to 60, so 2000 shows as 5.
    if (m_target.TimerLoopPlay)
        SpinEdit1->setValue(m_target.TimerLoopPlay->interval() / 1000);
    if (m_target.RefreshInterval)
        SpinRefresh->setValue(m_target.RefreshInterval());
    const QString useType = m_target.UseType ? m_target.UseType() : QString();
    // This switches visibility alone; the window height and the button positions follow
    // SetShowLoopGroup.
    TeThemeGroupBox1->setVisible(useType == QLatin1String("1") && m_showLoopGroup);
}

void TfrmSetting::TeThemeButton1Click()
{
    if (QTimer* timer = m_target.TimerLoopPlay) {
        const int interval = SpinEdit1->value() * 1000;
        // A running timer is restarted, so the new interval counts from now. A stopped one takes
        // the interval but stays stopped: confirming does not start the loop play.
        if (timer->isActive()) {
            timer->stop();
            timer->setInterval(interval);
            timer->start();
        } else {
            timer->setInterval(interval);
        }
    }
    // The dialog is hidden before the callbacks run, yet ShowModal returns after this handler has
    // ended, so its caller finds the settings already passed on.
    accept();
    if (m_target.SetRefreshInterval)
        m_target.SetRefreshInterval(SpinRefresh->value());
    if (m_target.SetShowNotLogin)
        m_target.SetShowNotLogin(ShowAgentIndex() == 0);
}

void TfrmSetting::TeThemeButton2Click()
{
    // Escape closes without this: the choice then stays as the user left it.
    const bool shown = m_target.ShowNotLogin && m_target.ShowNotLogin();
    // Puts the radio buttons back to the owner's present setting; without a ShowNotLogin callback
    // that is 1, hide.
    SetShowAgentIndex(shown ? 0 : 1);
    reject();
}
