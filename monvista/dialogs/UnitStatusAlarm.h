#pragma once
// TfrmStatusAlarm: per agent status, the seconds after which an agent who stays in that status makes
// its figure flash. The values live in .\CFG\StatusAlarm.cfg (section "DefaultValue", one key per
// internal status name, 240 when missing). One window serves every office map of the process; the
// office maps' alarm timers read its thresholds.

#include "monvista/status/Misc.h"

#include <QDialog>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr char16_t kStatusAlarmCfg[] = u".\\CFG\\StatusAlarm.cfg";
inline constexpr quint32 kDefaultAlarmSeconds = 240;
inline constexpr int kMinAlarmSeconds = 2;
inline constexpr int kMaxAlarmSeconds = 6000;

using TAlarmThresholds = std::array<quint32, kAgentStatusCount>;

// A threshold value of the file that is not a whole number.
class EAlarmConvertError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the thresholds of the file at path; a missing file, section or key gives 240. Throws
// EAlarmConvertError for a value that is not a whole number.
TAlarmThresholds ReadStatusAlarmFile(const QString& path);
// Writes all eleven thresholds into the file at path (other contents kept), atomically.
bool WriteStatusAlarmFile(const QString& path, const TAlarmThresholds& thresholds);

class TfrmStatusAlarm final : public QDialog
{
    Q_OBJECT

public:
    // The plain message box of the input check: parent, text, title (an error icon).
    using TMessageBox = std::function<void(QWidget* parent, const QString& text, const QString& title)>;

    explicit TfrmStatusAlarm(QWidget* parent = nullptr);
    ~TfrmStatusAlarm() override;

    // Replaces the message box for tests; an empty hook brings back the standard one. Returns the
    // hook that was installed.
    static TMessageBox SetMessageBox(TMessageBox hook);

    // FormShow, then the modal dialog. A value of the file that is not a whole number keeps the
    // dialog closed: the error is shown in the host's error dialog and Rejected returned.
    int ShowModal();

    // True only after "确定"; the office map reads it once the dialog has closed.
    bool Confirmed = false;
    // Seconds, index = status code; the alarm timers read them.
    TAlarmThresholds Thresholds{};
    // Status 6 reads "整理" when set, else "工作态".
    bool StatusNaming = false;

    void FormShow();
    // Checks every edit first; an invalid one is refused as on leaving it and the dialog stays open.
    void btnYesClick();
    void btnCancelClick();
    // The check when the focus leaves edit: 2..6000 is kept, anything else refused with the box
    // and the focus put back.
    bool ValidateEdit(QLineEdit* edit);

    QGroupBox* gbStatusAlarm = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnCancel = nullptr;
    const std::vector<QLabel*>& Labels() const { return m_labels; }
    const std::vector<QLineEdit*>& Edits() const { return m_edits; }

    static QString CfgPath();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void layoutEntries();

    std::vector<QLabel*> m_labels;
    std::vector<QLineEdit*> m_edits;
    // The thresholds as shown; a cancelled dialog puts them back, since the running alarms of
    // other office maps read the same values.
    TAlarmThresholds m_shown{};
};

// The alarm-settings window of the process, or null; set while one exists.
TfrmStatusAlarm* frmStatusAlarm();
