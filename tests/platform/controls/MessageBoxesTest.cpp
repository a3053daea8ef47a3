#include "platform/controls/MessageBoxes.h"

#include "tests/support/MessageBoxRecorder.h"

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
        EXPECT_EQ(msgBox("again?", MsgButtons::YesNo), MsgAnswer::Yes);
        ASSERT_EQ(boxes.boxes().size(), 3u);
        EXPECT_EQ(boxes.boxes()[0].title, "监控管理");
        EXPECT_EQ(boxes.boxes()[0].icon, MsgIcon::Question);
        EXPECT_EQ(boxes.texts()[1], "成功注册");
        EXPECT_FALSE(MessageBoxes::current().askSaveFileName(nullptr, "", "VoiceFile (*.*)|*.*"));
        EXPECT_EQ(boxes.fileFilters(), QStringList{"VoiceFile (*.*)|*.*"});
    }
    EXPECT_EQ(&MessageBoxes::current(), before);
}

TEST(MessageBoxesTest, FileFiltersBecomeQtFilters)
{
    EXPECT_EQ(toQtFileFilter("VoiceFile (*.wav)|*.wav"), "VoiceFile (*.wav)");
    EXPECT_EQ(toQtFileFilter("Text|*.txt|All (*.*)|*.*"), "Text (*.txt);;All (*.*)");
    EXPECT_EQ(toQtFileFilter(""), "");
}

} // namespace
