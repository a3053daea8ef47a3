#pragma once
// TfrmSetting ("设置"): whether the seat maps show seats nobody is signed in at, the interval of the
// refresh cycle and the interval of the loop play through the charts. The monitor window owns it and hands it
// what it reads and sets (TSettingTarget), so that the dialog does not depend on the window.

#include <QDialog>
#include <QString>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

// The monitor window's side of the dialog.
struct TSettingTarget
{
    QTimer* TimerLoopPlay = nullptr;
    std::function<QString()> UseType;
    std::function<bool()> ShowNotLogin;
    std::function<void(bool)> SetShowNotLogin;
    // Seconds between two refresh passes.
    std::function<int()> RefreshInterval;
    std::function<void(int)> SetRefreshInterval;
};

inline constexpr int kMinRefreshSeconds = 1;
inline constexpr int kMaxRefreshSeconds = 3600;
inline constexpr int kDefaultRefreshSeconds = 12;

class TfrmSetting final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSetting(TSettingTarget target, QWidget* parent = nullptr);

    // Called before each showing with the window's centre feature.
    void SetShowLoopGroup(bool show);
    bool ShowLoopGroup() const { return m_showLoopGroup; }
    int ShowModal() { return exec(); }

    // 0 = show not-signed-in seats, 1 = hide them.
    int ShowAgentIndex() const;
    void SetShowAgentIndex(int index);

    void FormShow();
    void TeThemeButton1Click();
    void TeThemeButton2Click();

    QGroupBox* rgShowAgent = nullptr;
    QRadioButton* rbShow = nullptr;
    QRadioButton* rbHide = nullptr;
    QGroupBox* gbRefresh = nullptr;
    QSpinBox* SpinRefresh = nullptr;
    QGroupBox* TeThemeGroupBox1 = nullptr;
    QLabel* lbInterval = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QPushButton* TeThemeButton1 = nullptr;
    QPushButton* TeThemeButton2 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void placeButtons(int top);

    TSettingTarget m_target;
    QButtonGroup* m_items = nullptr;
    bool m_showLoopGroup = true;
};
