#include "platform/controls/MessageBoxes.h"

#include "platform/core/Unattended.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(MessageBoxesTest, RecorderAnswersFromItsScriptAndRestoresTheDefault)
{
    MessageBoxes* const before = &MessageBoxes::current();
    {
        support::MessageBoxRecorder boxes;
        EXPECT_EQ(&MessageBoxes::current(), &boxes);
        boxes.answerNext(MsgAnswer::No);
        EXPECT_EQ(msgBox("是否要强插工号为[1001]的电话", MsgButtons::YesNo, MsgIcon::Question, "监控管理"),
                  MsgAnswer::No);
        EXPECT_EQ(msgBox("成功注册"), MsgAnswer::Ok);
        // The script held a single answer, used up by the first box. Without one the recorder says
        // Yes to a Yes/No box and Ok to a plain one.
        EXPECT_EQ(msgBox("again?", MsgButtons::YesNo), MsgAnswer::Yes);
        ASSERT_EQ(boxes.boxes().size(), 3u);
        EXPECT_EQ(boxes.boxes()[0].title, "监控管理");
        EXPECT_EQ(boxes.boxes()[0].icon, MsgIcon::Question);
        EXPECT_EQ(boxes.texts()[1], "成功注册");
        // With nothing scripted the file question comes back without a name, but its filter is
        // still recorded.
        EXPECT_FALSE(MessageBoxes::current().askSaveFileName(nullptr, "", "VoiceFile (*.*)|*.*"));
        EXPECT_EQ(boxes.fileFilters(), QStringList{"VoiceFile (*.*)|*.*"});
    }
    EXPECT_EQ(&MessageBoxes::current(), before);
}

// The default provider names its buttons in the language set; the box answers as before.
TEST(MessageBoxesTest, DefaultBoxesNameTheirButtonsInTheLanguageSet)
{
    const struct
    {
        ControlLanguage language;
        QStringList buttons;
        const char* input;
    } cases[] = {
        {ControlLanguage::Chinese, {"是", "否"}, "确定|取消"},
        {ControlLanguage::English, {"Yes", "No"}, "OK|Cancel"},
    };
    for (const auto& c : cases) {
        setMessageBoxLanguage(c.language);
        QStringList shown;
        // The timer has to be set before msgBox, which blocks in its own event loop until the box
        // is closed. The callback runs inside that loop, so the locals it captures by reference
        // are still alive.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* button : box->buttons())
                shown << button->text();
            box->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(msgBox("?", MsgButtons::YesNo, MsgIcon::Question), MsgAnswer::No);
        // Button order depends on the platform's style, so both lists are sorted before they are
        // compared.
        shown.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(shown, expected);

        QString inputButtons;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            inputButtons = dialog->okButtonText() + "|" + dialog->cancelButtonText();
            dialog->setTextValue("95555");
            dialog->accept();
        });
        EXPECT_EQ(MessageBoxes::current().askText(nullptr, "t", "n", {}), std::optional<QString>("95555"));
        EXPECT_EQ(inputButtons, c.input);
    }
    // The language is set by a free function and would outlast this test, so it is cleared for
    // those that follow.
    setMessageBoxLanguage(std::nullopt);
}

// In an unattended run nothing modal opens (a box left open would fail the timer below): the
// texts go to the sink and nothing is confirmed.
TEST(MessageBoxesTest, UnattendedRunsShowNoModalBoxAndConfirmNothing)
{
    QStringList told;
    platform::setUnattendedSink([&](const QString& text) { told << text; });
    bool modalSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modalSeen = true;
            modal->close();
        }
    });
    watch.start(0);
    EXPECT_EQ(msgBox("监控初始化失败"), MsgAnswer::Ok);
    EXPECT_EQ(msgBox("是否要强插工号为[1001]的电话", MsgButtons::YesNo, MsgIcon::Question, "监控管理"),
              MsgAnswer::No);
    EXPECT_EQ(msgBox("?", MsgButtons::OkCancel), MsgAnswer::Cancel);
    EXPECT_EQ(msgBox("?", MsgButtons::YesNoCancel), MsgAnswer::Cancel);
    EXPECT_EQ(MessageBoxes::current().askText(nullptr, "外拨", "号码:", {}), std::nullopt);
    EXPECT_EQ(MessageBoxes::current().askSaveFileName(nullptr, "录屏", "VoiceFile (*.wav)|*.wav"),
              std::nullopt);
    platform::setUnattendedSink({});
    QCoreApplication::processEvents();
    EXPECT_FALSE(modalSeen);
    EXPECT_EQ(told, (QStringList{"监控初始化失败", "监控管理: 是否要强插工号为[1001]的电话", "?", "?",
                                 "外拨: 号码:", "录屏"}));
    EXPECT_FALSE(platform::isUnattended());
}

TEST(MessageBoxesTest, FileFiltersBecomeQtFilters)
{
    EXPECT_EQ(toQtFileFilter("VoiceFile (*.wav)|*.wav"), "VoiceFile (*.wav)");
    // The text is read as pairs of label and pattern. "Text" lacks its pattern and gets "(*.txt)"
    // added, "All (*.*)" already shows it and stays as it is, and ";;" joins the two.
    EXPECT_EQ(toQtFileFilter("Text|*.txt|All (*.*)|*.*"), "Text (*.txt);;All (*.*)");
    EXPECT_EQ(toQtFileFilter(""), "");
}

} // namespace
