// The page's texts in both languages; Chinese unless the user chose English.
"use strict";

const TEXTS = {
  zh: {
    title: "坐席实时墙板",
    signInTitle: "墙板登录",
    workNo: "工号",
    password: "密码",
    signIn: "登录",
    signOut: "退出",
    site: "场所",
    allSites: "全部场所",
    stale: "数据已过时：中心超过 3 秒没有消息，正在重新连接……",
    connecting: "正在连接中心……",
    tileSignedIn: "签入",
    tileIdle: "空闲",
    tileTalking: "通话",
    tileWrapUp: "整理",
    tileBusy: "示忙",
    tileResting: "休息",
    tileStudying: "学习",
    tileNotReady: "调整",
    longest: "最长",
    queues: "技能队列",
    skill: "技能",
    waiting: "排队",
    longestWait: "最长等待",
    offered: "呼入",
    answered: "接听",
    abandoned: "放弃",
    serviceLevel: "服务水平",
    target: "目标",
    agents: "座席",
    name: "姓名",
    status: "状态",
    timeInStatus: "状态时长",
    filter: "筛选",
    seatMap: "座席图",
    exportAgents: "导出座席 CSV",
    exportQueues: "导出队列 CSV",
    green: "绿色 ≥",
    amber: "黄色 ≥",
    save: "保存",
    saved: "已保存",
    signedInAs: "登录工号",
    tooMany: "尝试次数过多，请 {0} 秒后再试",
    refused: "登录被拒绝：{0}",
    refused_wrong: "工号或密码错误",
    refused_role: "该工号不是监控角色，不能登录墙板",
    refused_nosite: "该工号没有可查看的场所",
    refused_unavailable: "中心暂时无法核对账号",
    statusNames: ["未签入", "空闲", "预占用", "占用", "应答", "通话", "整理", "示忙", "休息", "学习", "调整"],
  },
  en: {
    title: "Agent wallboard",
    signInTitle: "Wallboard sign-in",
    workNo: "Worker number",
    password: "Password",
    signIn: "Sign in",
    signOut: "Sign out",
    site: "Site",
    allSites: "All sites",
    stale: "Stale: no word from the centre for more than 3 s, reconnecting…",
    connecting: "Connecting to the centre…",
    tileSignedIn: "Signed in",
    tileIdle: "Idle",
    tileTalking: "Talking",
    tileWrapUp: "Wrap-up",
    tileBusy: "Busy",
    tileResting: "Resting",
    tileStudying: "Studying",
    tileNotReady: "Not ready",
    longest: "Longest",
    queues: "Skill queues",
    skill: "Skill",
    waiting: "Waiting",
    longestWait: "Longest wait",
    offered: "Offered",
    answered: "Answered",
    abandoned: "Abandoned",
    serviceLevel: "Service level",
    target: "Target",
    agents: "Agents",
    name: "Name",
    status: "Status",
    timeInStatus: "Time in status",
    filter: "Filter",
    seatMap: "Seat map",
    exportAgents: "Export agents CSV",
    exportQueues: "Export queues CSV",
    green: "Green ≥",
    amber: "Amber ≥",
    save: "Save",
    saved: "Saved",
    signedInAs: "Worker",
    tooMany: "Too many attempts, try again in {0} s",
    refused: "Sign-in refused: {0}",
    refused_wrong: "Wrong worker number or password",
    refused_role: "This worker's role does not supervise; the wallboard is for supervisors",
    refused_nosite: "This worker has no site to see",
    refused_unavailable: "The centre cannot check accounts just now",
    statusNames: ["Not signed in", "Idle", "Reserved", "Occupied", "Answering", "Talking", "Wrap-up",
                  "Busy", "Resting", "Studying", "Adjusting"],
  },
};

function currentLang() {
  const asked = new URLSearchParams(location.search).get("lang");
  if (asked === "en" || asked === "zh") return asked;
  return localStorage.getItem("mvwb.lang") === "en" ? "en" : "zh";
}

function tr(key, ...args) {
  let text = TEXTS[currentLang()][key] ?? key;
  args.forEach((a, i) => { text = text.replace(`{${i}}`, a); });
  return text;
}

// Fills every element marked data-text with its text.
function applyTexts(root = document) {
  document.documentElement.lang = currentLang() === "zh" ? "zh-CN" : "en";
  for (const el of root.querySelectorAll("[data-text]")) el.textContent = tr(el.dataset.text);
  for (const el of root.querySelectorAll("[data-placeholder]")) el.placeholder = tr(el.dataset.placeholder);
}

function setLang(lang) {
  localStorage.setItem("mvwb.lang", lang);
  const url = new URL(location.href);
  url.searchParams.delete("lang");
  history.replaceState(null, "", url);
}
