/*
 * Checks the alarm threshold dialog together with the functions that read and write its file, from
 * loading through editing to confirming or cancelling. The fixture supplies a temporary program
 * directory and diverts the dialog's message box into boxes, while other dialogs are recorded
 * separately in dialogs. Thresholds, edits and labels share one index from 0 to 10, the status
 * code, which also fixes the order of the keys in a new file. Modal runs are driven by zero timers
 * armed before ShowModal, because that call returns only after the dialog has closed.
 */
#include "monvista/dialogs/UnitStatusAlarm.h"

#include "platform/core/Ansi.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/TempProgramDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class StatusAlarmTest : public ::testing::Test
{
protected:
    StatusAlarmTest()
    {
        // The handler captures this fixture and is installed for the whole class, so the
        // destructor has to put the previous one back before the next test builds its own.
        m_previous =
            TfrmStatusAlarm::SetMessageBox([this](QWidget*, const QString& text, const QString& title) {
                boxes << title + QLatin1Char('|') + text;
            });
    }
    ~StatusAlarmTest() override { TfrmStatusAlarm::SetMessageBox(m_previous); }

    QString cfg() const { return dir.file(QStringLiteral("CFG/StatusAlarm.cfg")); }
    // A missing file and an empty one both give an empty array; tests that care about the
    // difference ask QFile::exists.
    QByteArray fileBytes() const
    {
        QFile f(cfg());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QString& text) const
    {
        QDir().mkpath(dir.file(QStringLiteral("CFG")));
        QFile f(cfg());
        // A failed assertion here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(platform::Ansi::encode(text));
    }
    QStringList editTexts(const TfrmStatusAlarm& w) const
    {
        QStringList out;
        for (QLineEdit* e : w.Edits())
            out << e->text();
        return out;
    }
    // Shows the dialog and closes it with the button once the event loop runs.
    static int showAndClick(TfrmStatusAlarm& w, QPushButton* button)
    {
        // Naming the button as context cancels the call if the button is destroyed before the
        // timer fires.
        QTimer::singleShot(0, button, [button] { button->click(); });
        return w.ShowModal();
    }
    // Gives the edit the focus and then moves it on to the next one, as a user leaving it does.
    static void typeAndLeave(TfrmStatusAlarm& w, int code, const QString& text)
    {
        QLineEdit* edit = w.Edits()[std::size_t(code)];
        edit->setFocus(Qt::MouseFocusReason);
        edit->setText(text);
        // The last field has no successor, so code 10 moves on to field 0, while code 4 moves on
        // to 5.
        w.Edits()[std::size_t(code == 10 ? 0 : code + 1)]->setFocus(Qt::TabFocusReason);
    }

    TempProgramDir dir;
    testsupport::ScopedDialogRecorder dialogs;
    QStringList boxes;
    TfrmStatusAlarm::TMessageBox m_previous;
};

TEST_F(StatusAlarmTest, FreshInstallShows240AndConfirmWritesElevenKeysInCodePage936)
{
    TfrmStatusAlarm w;
    w.StatusNaming = true;
    EXPECT_EQ(showAndClick(w, w.btnYes), QDialog::Accepted);
    EXPECT_TRUE(w.Confirmed);
    EXPECT_EQ(editTexts(w), QStringList(11, QStringLiteral("240")));
    EXPECT_EQ(w.Labels()[6]->text(), "整理");
    EXPECT_EQ(w.Edits()[3]->toolTip(), "输入值范围:2~6000(秒)");
    EXPECT_EQ(w.Edits()[3]->property("Tag").toInt(), 3);

    const QByteArray bytes = fileBytes();
    QByteArray expected = "[DefaultValue]\r\n";
    for (const char* name :
         {"未签入", "空闲", "预占用", "占用", "应答", "通话", "整理", "示忙", "休息", "学习", "调整"})
        expected += platform::Ansi::encode(QString::fromUtf8(name)) + "=240\r\n";
    EXPECT_TRUE(bytes.startsWith(expected)) << bytes.toStdString();
    // In code page 936 the second byte of a character starts at 0x40, so 0x3D can only be a real
    // equals sign and eleven of them mean eleven keys.
    EXPECT_EQ(bytes.count('='), 11);
    // Literal bytes pin the encoding itself; the comparison above uses the same encoder for its
    // expectation and would not notice a wrong one.
    EXPECT_EQ(platform::Ansi::encode(QStringLiteral("空闲")), QByteArray("\xBF\xD5\xCF\xD0"));
}

TEST_F(StatusAlarmTest, ReadsTheFileAndKeepsItsOtherKeys)
{
    writeFile(QStringLiteral(
        "; by hand\r\n[DefaultValue]\r\n空闲=30\r\n\r\n调整 = 6000\r\n通话=$3C\r\n"
        "整理=0x1E\r\n学习=\"90\"\r\n其他=x\r\n[More]\r\nA=1\r\n[defaultvalue]\r\n占用=1\r\n"));
    // The reader trims blanks around the equals sign, so index 10 gives 6000. $3C is 3*16+12 = 60
    // and 0x1E is 16+14 = 30. Index 0 has no key and falls back to 240, and so does index 3, whose
    // only key sits in the repeated section.
    TAlarmThresholds t = ReadStatusAlarmFile(cfg());
    EXPECT_EQ(t[1], 30u);
    EXPECT_EQ(t[10], 6000u);
    EXPECT_EQ(t[5], 60u) << "$ and 0x read as hexadecimal";
    EXPECT_EQ(t[6], 30u);
    EXPECT_EQ(t[9], 90u) << "quotes are taken off";
    EXPECT_EQ(t[3], 240u) << "only the first of two sections of one name counts";
    EXPECT_EQ(t[0], 240u);
    // This status has no key in the file yet, so the write must add one as well as keep the
    // existing lines.
    t[0] = 12;
    ASSERT_TRUE(WriteStatusAlarmFile(cfg(), t));
    EXPECT_EQ(ReadStatusAlarmFile(cfg()), t);
    const QString text = platform::Ansi::decode(fileBytes());
    EXPECT_TRUE(text.contains(QStringLiteral("其他=x"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[More]\r\nA=1"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("; by hand\r\n[DefaultValue]\r\n空闲=30\r\n\r\n")))
        << "the note and the blank line stay: " << text.toStdString();
    EXPECT_FALSE(QFile::exists(cfg() + QStringLiteral(".tmp")));
}

TEST_F(StatusAlarmTest, ValueThatIsNoNumberKeepsTheDialogClosed)
{
    writeFile(QStringLiteral("[DefaultValue]\r\n通话=abc\r\n"));
    TfrmStatusAlarm w;
    QTimer::singleShot(0, &w, [&w] { w.btnCancel->click(); }); // would close it had it opened
    // ShowModal turns the unreadable value into a message and Rejected, whereas the direct call to
    // the reader below lets the exception out.
    EXPECT_EQ(w.ShowModal(), QDialog::Rejected);
    EXPECT_FALSE(w.Confirmed);
    EXPECT_EQ(dialogs->texts(), QStringList{QString::fromUtf8("'abc' 不是有效的整数值")});
    EXPECT_THROW(ReadStatusAlarmFile(cfg()), EAlarmConvertError);
}

TEST_F(StatusAlarmTest, LeavingAFieldChecksTheRange)
{
    TfrmStatusAlarm w;
    // The window is shown without ShowModal here, so the test calls FormShow itself; it must then
    // be active, or the focus changes that trigger the check would not arrive.
    w.FormShow();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    struct Case
    {
        const char* text;
        bool accepted;
    };
    // 2 and 6000 are the accepted limits, with 1 and 6001 just outside. The refused texts come
    // first and are therefore compared with the value loaded at the start.
    for (const Case& c : {Case{"1", false}, Case{"6001", false}, Case{"abc", false}, Case{"", false},
                          Case{"-5", false}, Case{"2", true}, Case{"6000", true}, Case{"75", true}}) {
        boxes.clear();
        const quint32 before = w.Thresholds[4];
        typeAndLeave(w, 4, QString::fromUtf8(c.text));
        if (c.accepted) {
            EXPECT_TRUE(boxes.isEmpty()) << c.text;
            EXPECT_EQ(w.Thresholds[4], QString::fromUtf8(c.text).toUInt()) << c.text;
        } else {
            // Comparing the whole list also demands a single message: handing the focus back to
            // the field must not raise a second one.
            EXPECT_EQ(boxes, QStringList{"错误|输入值错误！输入值范围:2~6000(秒)"}) << c.text;
            EXPECT_EQ(w.Thresholds[4], before) << c.text;
            EXPECT_EQ(QApplication::focusWidget(), w.Edits()[4]) << c.text; // back in the field
        }
    }
}

// "确定" by mouse or Enter in the field: an invalid value is refused once, the focus stays in its
// field, the dialog stays open and nothing is saved; once mended the same key confirms.
TEST_F(StatusAlarmTest, ConfirmChecksEveryFieldAndKeepsTheDialogOpenOnAnInvalidOne)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::function<void(TfrmStatusAlarm&, QLineEdit*)> confirm;
    };
    const auto click = [](TfrmStatusAlarm& w, QLineEdit*) { QTest::mouseClick(w.btnYes, Qt::LeftButton); };
    const auto enter = [](TfrmStatusAlarm&, QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); };
    const Case cases[] = {{"click, too small", "1", click},
                          {"click, no number", "abc", click},
                          {"Enter, too large", "6001", enter},
                          {"Enter, empty", "", enter}};
    for (const Case& c : cases) {
        // The previous case ended with a successful confirm that wrote the file, which would break
        // the check that a refused confirm saves nothing.
        QFile::remove(cfg());
        TfrmStatusAlarm w;
        bool checked = false;
        QTimer::singleShot(0, &w, [&] {
            QApplication::setActiveWindow(&w);
            QLineEdit* edit = w.Edits()[8];
            edit->setFocus(Qt::MouseFocusReason);
            edit->setText(QString::fromUtf8(c.text));
            // Emptied after the field is prepared, so that what is counted below comes from the
            // confirm alone.
            boxes.clear();
            c.confirm(w, edit);
            // A click can take the focus out of the field before the button acts, so the leave
            // check and the confirm check may both meet the bad text; still only one message may
            // appear.
            EXPECT_EQ(boxes, QStringList{"错误|输入值错误！输入值范围:2~6000(秒)"}) << c.name;
            EXPECT_TRUE(w.isVisible()) << c.name;
            EXPECT_EQ(QApplication::focusWidget(), edit) << c.name;
            EXPECT_FALSE(QFile::exists(cfg())) << c.name;
            edit->setText(QStringLiteral("75"));
            c.confirm(w, edit);
            checked = true;
        });
        EXPECT_EQ(w.ShowModal(), QDialog::Accepted) << c.name;
        ASSERT_TRUE(checked) << c.name;
        EXPECT_TRUE(w.Confirmed) << c.name;
        EXPECT_EQ(w.Thresholds[8], 75u) << c.name;
        EXPECT_EQ(ReadStatusAlarmFile(cfg())[8], 75u) << c.name;
    }
}

TEST_F(StatusAlarmTest, CancelLeavesFileAndThresholdsAsTheyWere)
{
    writeFile(QStringLiteral("[DefaultValue]\r\n示忙=100\r\n"));
    const QByteArray before = fileBytes();
    TfrmStatusAlarm w;
    QTimer::singleShot(0, &w, [this, &w] {
        QApplication::setActiveWindow(&w);
        // Leaving a field with a valid value changes Thresholds at once, before any confirm, so
        // Cancel has to bring back the 100 from the file.
        typeAndLeave(w, 7, QStringLiteral("55"));
        EXPECT_EQ(w.Thresholds[7], 55u);
        w.btnCancel->click();
    });
    EXPECT_EQ(w.ShowModal(), QDialog::Rejected);
    EXPECT_FALSE(w.Confirmed);
    EXPECT_EQ(w.Thresholds[7], 100u);
    EXPECT_EQ(fileBytes(), before);
    // Escape closes without confirming as well; the next opening shows the file again.
    QTimer::singleShot(0, &w, [&w] { QTest::keyClick(&w, Qt::Key_Escape); });
    EXPECT_EQ(w.ShowModal(), QDialog::Rejected);
    EXPECT_EQ(editTexts(w)[7], "100");
    EXPECT_EQ(w.Edits().size(), 11u); // created once
}

TEST_F(StatusAlarmTest, TwoColumnsAndTheLastEntryInsideTheBox)
{
    TfrmStatusAlarm w;
    w.FormShow();
    const int h = w.Edits()[0]->height();
    for (int code = 0; code < 11; ++code) {
        const QLabel* label = w.Labels()[std::size_t(code)];
        const QLineEdit* edit = w.Edits()[std::size_t(code)];
        // Codes 0 to 4 fill the left column and 5 to 10 the right. Code 7 lands in row 2, with its
        // edit at x = 148+62 = 210 and y = 24+2*(h+12); h is measured because it depends on style
        // and font.
        const int row = code <= 4 ? code : code - 5;
        EXPECT_EQ(label->x(), code <= 4 ? 12 : 148) << code;
        EXPECT_EQ(edit->geometry(), QRect(label->x() + 62, 24 + row * (h + 12), 50, h)) << code;
        EXPECT_EQ(label->y(), edit->y() + 2) << code;
        EXPECT_EQ(edit->parentWidget(), w.gbStatusAlarm);
    }
    // QRect::bottom() is top+height-1, hence the -1 on the other side. The edit is a child of the
    // box, so both values use the box's coordinates.
    EXPECT_LE(w.Edits()[10]->geometry().bottom(), w.gbStatusAlarm->height() - 1);
    EXPECT_GE(w.gbStatusAlarm->height(), 185);
    EXPECT_EQ(w.gbStatusAlarm->width(), 385);
}

TEST_F(StatusAlarmTest, OneWindowOfTheProcessIsKnown)
{
    EXPECT_EQ(frmStatusAlarm(), nullptr);
    {
        TfrmStatusAlarm w;
        EXPECT_EQ(frmStatusAlarm(), &w);
    }
    EXPECT_EQ(frmStatusAlarm(), nullptr);
}

} // namespace
