/*
 * Looks up the component's texts by number in one of two languages. The table is a plain array
 * whose position gives the number, so entries must keep their order. The language is worked out
 * anew at each lookup, from the override if there is one and else from the system locale.
 */
#include "monvista_cti/texts/ResourceTexts.h"

#include <QLocale>

#include <iterator>

namespace Module1 {
namespace {

// Both texts are UTF-8 bytes, which is how LoadResString decodes them.
struct ResourceText
{
    const char* chinese;
    const char* english;
};

// Numbers 101 to 167, in order.
constexpr ResourceText kTexts[] = {
    {"监控管理", "Monitor management"},
    {"监控初始化失败", "Monitor initial error"},
    {"工号", "AgentID"},
    {"姓名", "StaffName"},
    {"分机号", "Extension"},
    {"位置", "PositionID"},
    {"登录组", "Rolegroup"},
    {"原因", "Reson"},
    {"审批意见", "Notes"},
    {"允许小休", "Allow AUX"},
    {"拒绝小休", "Refuse AUX"},
    {"发送", "Send"},
    {"申请时间", "Apply Time"},
    {"请选择要审核的信息", "Please One Record for audit"},
    {"小休审批", "AUX"},
    {"小休超时", "AUX timout"},
    {"清空", "Clear"},
    {"隐藏", "Hide"},
    {"回复失败:", "Replay Failed:"},
    {"存在小休请求不能隐藏，请先处理", "Exists AUX ,Can't hide"},
    {"确定(&O)", "&OK"},
    {"取消(&C)", "&Cancel"},
    {"查找", "Find"},
    {"请输入定位信息", "Please Input Information"},
    {"姓  名(&N):", "Name"},
    {"密  码(&P):", "Password"},
    {"技能组(&Z):", "SkillGroup"},
    {"注册CTI", "Register CTI"},
    {"屏幕监控", "Screen Monitor"},
    {"开始录屏", "BeginRecordScreen"},
    {"结束录屏", "EndRecordScreen"},
    {"录屏中..........", "Recording......."},
    {"退出", "Quit"},
    {"话务员监控", "Monvista"},
    {"是否要强插工号为", "barge in"},
    {"的电话", "Telephone"},
    {"强插失败!", "Barge in Failed"},
    {"没有此话务员信息不能进行质检", "no this agent "},
    {"截屏失败", "view screen failed"},
    {"是否要强制置忙工号为", "set busy "},
    {"座席", " "},
    {"是否要强制置闲工号为", "set rest"},
    {"是否要挂断工号为", "hangup telephone "},
    {"拦截失败", "Takeover Agent failed"},
    {"强忙失败", "Force agent not ready failed"},
    {"强闲失败", "force agent ready failed"},
    {"强退失败", "force agent logout failed"},
    {"监听失败", "listen in failed"},
    {"打电话电话失败", "outbound call failed"},
    {"强插失败", "barge in failed"},
    {"强拆失败", "Disconnection failed"},
    {"持机失败", "hangup failed"},
    {"注册话务员失败", "register staff failed"},
    {"登录失败", "Login failed"},
    {"状态设置失败!", "Set Status Failed"},
    {"分机注册失败", "DN Register Failed"},
    {"CTI服务器连接失败", "CTI Connect Failed"},
    {"日志", "log"},
    {"是否要强退工号为", "Force Logout "},
    {"座席", "Agent"},
    {"强退失败", "Force logout Failed"},
    {"监听失败!", "Listening Failed"},
    {"成功注册", "Register Succful"},
    {"注册失败", "Register Failed"},
    {"是否要拦截工号为", "Takeover "},
    {"座席", "Agent"},
    {"拦截失败!", "Takeover Failed"},
};
// Stops the build when an entry is added or removed without moving the limits: 167 - 101 + 1 = 67
// entries. It cannot notice two entries that changed places.
static_assert(std::size(kTexts) == kLastResourceText - kFirstResourceText + 1);

// Empty means that the system locale decides.
std::optional<UiLanguage> g_override;

} // namespace

UiLanguage uiLanguage()
{
    if (g_override)
        return *g_override;
    return QLocale::system().language() == QLocale::Chinese ? UiLanguage::Chinese : UiLanguage::English;
}

// Passing nullopt goes back to the locale. Texts fetched earlier are copies and keep their
// language until they are loaded again.
void setUiLanguage(std::optional<UiLanguage> language)
{
    g_override = language;
}

QString LoadResString(int id)
{
    return LoadResString(id, uiLanguage());
}

QString LoadResString(int id, UiLanguage language)
{
    // Guards the array index below; both limits are themselves valid numbers.
    if (id < kFirstResourceText || id > kLastResourceText)
        return {};
    // Number 102 gives index 1, the second entry, "Monitor initial error".
    const ResourceText& text = kTexts[id - kFirstResourceText];
    return QString::fromUtf8(language == UiLanguage::Chinese ? text.chinese : text.english);
}

} // namespace Module1
