#include "platform/controls/ControlTexts.h"

#include <iterator>

namespace platform {

namespace {

struct Text
{
    const char* chinese;
    const char* english;
};

// In the order of ControlText.
constexpr Text kTexts[] = {
    {"分机", "Extension"},
    {"工号", "AgentID"},
    {"姓名", "Name"},
    {"主叫", "ANI"},
    {"被叫", "DNIS"},
    {"报告", "Report"},
    {"状态", "Status"},
    {"录音", "Recording"},
    {"超时", "Timeout"},
    {"拦截", "Take over"},
    {"挂断", "Hang up"},
    {"强制置忙", "Force not ready"},
    {"强制置闲", "Force ready"},
    {"强拆", "Force disconnect"},
    {"强退", "Force logout"},
    {"监听", "Listen"},
    {"强插", "Barge in"},
    {"注册CTI", "Register CTI"},
    {"注销CTI", "Unregister CTI"},
    {"外拨...", "Make call..."},
    {"屏幕监控", "Screen monitor"},
    {"质检", "Evaluate"},
    {"已注册", "Registered"},
    {"未注册", "Not registered"},
    {"请先注册CTI，再进行监听、强插等操作", "Register CTI first to listen, barge in and the like"},
    {"超时(%1)", "Timeout(%1)"},
    {"录音中(%1)", "Recording(%1)"},
    {"外拨", "Make call"},
    {"号码:", "Number:"},
    {"队列", "Queue"},
    {"排队数", "Waiting"},
    {"最长等待", "Longest wait"},
    {"确定", "OK"},
    {"取消", "Cancel"},
    {"是", "Yes"},
    {"否", "No"},
};
// Stops the build when a row is missing or surplus. Two swapped rows still compile and show each
// other's texts, so a new enumerator needs its row at the same position.
static_assert(std::size(kTexts) == static_cast<std::size_t>(ControlText::Count));

} // namespace

QString controlText(ControlText text, ControlLanguage language)
{
    // The text must be a real entry, below Count: HeaderExtension is 0 and picks the first pair.
    const Text& t = kTexts[static_cast<int>(text)];
    return QString::fromUtf8(language == ControlLanguage::Chinese ? t.chinese : t.english);
}

} // namespace platform
