// The live wallboard: a keyframe and then each model step's changes over a WebSocket, drawn as
// tiles, the skill queues, the seat map and the agent table of the chosen site.
"use strict";

const STALE_MS = 3000;
const TILES = [
  ["signedIn", "tileSignedIn", (s) => s !== 0, "#5b8def"],
  ["idle", "tileIdle", (s) => s === 1],
  ["talking", "tileTalking", (s) => s >= 2 && s <= 5],
  ["wrapUp", "tileWrapUp", (s) => s === 6],
  ["busy", "tileBusy", (s) => s === 7],
  ["resting", "tileResting", (s) => s === 8],
  ["studying", "tileStudying", (s) => s === 9],
  ["notReady", "tileNotReady", (s) => s === 10],
];
const TILE_COLOUR_STATUS = { idle: 1, talking: 5, wrapUp: 6, busy: 7, resting: 8, studying: 9, notReady: 10 };

const state = {
  me: null, csrf: "", settings: { green: 80, amber: 60 },
  sites: new Map(), siteOrder: [], agents: new Map(), skills: new Map(), queues: [],
  colors: [], alarm: [], target: { sec: 20, pct: 80 },
  offset: 0, lastMessage: 0, socket: null, retryMs: 500, sort: { key: "secs", dir: -1 },
  site: "", planW: 0, planH: 0, drawPending: false,
};
const kiosk = new URLSearchParams(location.search).get("kiosk") === "1";
const rotateSeconds = Math.max(3, Number(new URLSearchParams(location.search).get("every")) || 20);

function nowMs() { return Date.now() + state.offset; }
function since(ms) { return Math.max(0, Math.floor((nowMs() - ms) / 1000)); }
function clock(secs) {
  const h = Math.floor(secs / 3600), m = Math.floor((secs % 3600) / 60), s = secs % 60;
  const mm = String(m).padStart(2, "0"), ss = String(s).padStart(2, "0");
  return h > 0 ? `${h}:${mm}:${ss}` : `${m}:${ss}`;
}
function statusName(s) { return TEXTS[currentLang()].statusNames[s] ?? String(s); }
function el(tag, attrs = {}, text) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (text !== undefined) e.textContent = text;
  return e;
}
function svg(tag, attrs = {}) {
  const e = document.createElementNS("http://www.w3.org/2000/svg", tag);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  return e;
}

async function post(path, body) {
  const r = await fetch(path, {
    method: "POST", credentials: "same-origin", body: JSON.stringify(body ?? {}),
    headers: { "Content-Type": "application/json", "X-Wallboard-CSRF": state.csrf },
  });
  return r.json();
}

// ---- the feed ----
function connect() {
  const ws = new WebSocket(`wss://${location.host}/ws`);
  ws.binaryType = "arraybuffer";
  state.socket = ws;
  ws.onmessage = (event) => {
    const text = typeof event.data === "string" ? event.data : new TextDecoder().decode(event.data);
    onFrame(JSON.parse(text));
  };
  ws.onclose = () => {
    if (state.socket !== ws) return;
    state.socket = null;
    // A page whose session ended goes back to the sign-in form.
    fetch("/api/me", { credentials: "same-origin" }).then((r) => {
      if (r.status === 401) location.reload();
    }).catch(() => {});
    setTimeout(connect, state.retryMs);
    state.retryMs = Math.min(state.retryMs * 2, 5000);
  };
  ws.onopen = () => { state.retryMs = 500; };
}

function onFrame(f) {
  state.lastMessage = performance.now();
  state.offset = f.now - Date.now();
  if (f.t === "key") {
    state.colors = f.colors; state.alarm = f.alarm; state.target = f.target;
    state.sites.clear(); state.siteOrder = [];
    for (const s of f.sites) { state.sites.set(String(s.id), s); state.siteOrder.push(String(s.id)); }
    state.skills = new Map(f.skills.map(([id, name]) => [id, name]));
    state.agents.clear();
    for (const [w, name, site, status, sinceMs] of f.agents)
      state.agents.set(w, { w, name, site: String(site), status, since: sinceMs });
    fillSites();
    buildLegend();
    state.planKey = "";
  } else {
    for (const [w, status, sinceMs] of f.a) {
      const a = state.agents.get(w);
      if (a) { a.status = status; a.since = sinceMs; }
    }
  }
  state.queues = f.q;
  document.getElementById("connecting").hidden = true;
  window.wallboardSeq = f.seq;
  window.wallboardSent = f.sent;
  scheduleDraw();
}

function watchStale() {
  const stale = state.lastMessage === 0 ? false : performance.now() - state.lastMessage > STALE_MS;
  document.getElementById("stale").hidden = !stale;
  // A silent centre may be stopped: give up on this socket and try again, so the page comes back
  // by itself as soon as the centre does.
  if (stale && state.socket && state.socket.readyState === WebSocket.OPEN) {
    const ws = state.socket;
    state.socket = null;
    ws.onclose = null;
    ws.onmessage = null;
    ws.close();
    setTimeout(connect, state.retryMs);
  }
}

// ---- drawing ----
function scheduleDraw() {
  if (state.drawPending) return;
  state.drawPending = true;
  requestAnimationFrame(() => { state.drawPending = false; draw(); });
}

function agentsOfSite() {
  const all = [...state.agents.values()];
  return state.site === "" ? all : all.filter((a) => a.site === state.site);
}

function draw() {
  const site = state.sites.get(state.site);
  document.getElementById("site-name").textContent = site ? `${site.centre} ${site.name}` : tr("allSites");
  drawTiles();
  drawQueues();
  drawSeatMap();
  drawAgents();
}

function drawTiles() {
  const box = document.getElementById("tiles");
  if (box.childElementCount === 0) {
    for (const [key, text] of TILES) {
      const t = el("div", { class: "tile", id: `tile-${key}` });
      t.append(el("div", { class: "label", "data-text": text }, tr(text)), el("div", { class: "count" }, "0"),
               el("div", { class: "longest" }, ""));
      box.append(t);
    }
  }
  const agents = agentsOfSite();
  for (const [key, , match, colour] of TILES) {
    let count = 0, longest = -1;
    for (const a of agents) if (match(a.status)) { count++; longest = Math.max(longest, since(a.since)); }
    const t = document.getElementById(`tile-${key}`);
    t.querySelector(".count").textContent = String(count);
    t.querySelector(".longest").textContent = longest >= 0 ? `${tr("longest")} ${clock(longest)}` : "—";
    t.style.borderTopColor = colour ?? state.colors[TILE_COLOUR_STATUS[key]] ?? "";
  }
}

function serviceLevel(q) {
  const [, , , offered, , , inTarget] = q;
  return offered > 0 ? (100 * inTarget) / offered : null;
}

function levelClass(pct) {
  if (pct === null) return "";
  if (pct >= state.settings.green) return "sl-green";
  if (pct >= state.settings.amber) return "sl-amber";
  return "sl-red";
}

function queueRows() {
  return state.queues.map((q) => {
    const [id, waiting, longest, offered, answered, abandoned] = q;
    const pct = serviceLevel(q);
    return { id, name: state.skills.get(id) ?? String(id), waiting, longest, offered, answered, abandoned, pct };
  });
}

function drawQueues() {
  const body = document.querySelector("#queues tbody");
  body.replaceChildren(...queueRows().map((r) => {
    const tr_ = el("tr", { "data-skill": r.id });
    tr_.append(el("td", {}, r.name), el("td", { class: "num" }, r.waiting), el("td", { class: "num" }, clock(r.longest)),
               el("td", { class: "num" }, r.offered), el("td", { class: "num" }, r.answered),
               el("td", { class: "num" }, r.abandoned),
               el("td", { class: `num sl ${levelClass(r.pct)}` }, r.pct === null ? "—" : `${r.pct.toFixed(1)}%`),
               el("td", { class: "num" }, `${state.target.pct}% / ${state.target.sec}s`));
    return tr_;
  }));
}

function buildLegend() {
  const legend = document.getElementById("legend");
  legend.replaceChildren(...state.colors.map((c, s) => {
    const item = el("span", { class: "legend-item" });
    const sw = el("span", { class: "swatch" });
    sw.style.background = c;
    item.append(sw, document.createTextNode(statusName(s)));
    return item;
  }));
}

function drawSeatMap() {
  const box = document.getElementById("seatmap");
  const siteId = state.site || state.siteOrder[0];
  const site = state.sites.get(siteId);
  if (!site) { box.replaceChildren(); return; }
  if (state.planKey !== siteId) {
    state.planKey = siteId;
    const root = svg("svg", { viewBox: `0 0 ${site.w} ${site.h}`, id: "seatmap-svg", "data-site": siteId });
    root.append(svg("image", { href: `/api/plan/${siteId}`, x: 0, y: 0, width: site.w, height: site.h }));
    for (const [x, y, w] of site.seats) {
      if (!w) continue;
      const seat = svg("circle", { cx: x + 16, cy: y + 16, r: 13, stroke: "#000", "stroke-width": 2,
                                   "data-work-no": w, class: "seat" });
      seat.append(svg("title"));
      root.append(seat);
    }
    box.replaceChildren(root);
  }
  for (const seat of box.querySelectorAll("circle.seat")) {
    const a = state.agents.get(Number(seat.dataset.workNo));
    if (!a) continue;
    const status = a.status;
    seat.setAttribute("fill", state.colors[status] ?? "#888");
    seat.dataset.status = status;
    seat.firstChild.textContent = `${a.name} ${a.w} ${statusName(status)} ${clock(since(a.since))}`;
  }
}

function agentRows() {
  const needle = document.getElementById("filter").value.trim().toLowerCase();
  const rows = agentsOfSite().filter((a) => a.status !== 0).map((a) => ({
    name: a.name, workNo: a.w, status: a.status, statusText: statusName(a.status), secs: since(a.since),
    site: state.sites.get(a.site)?.name ?? "", long: since(a.since) > (state.alarm[a.status] ?? Infinity),
  })).filter((r) => needle === "" || [r.name, String(r.workNo), r.statusText, r.site]
    .some((v) => v.toLowerCase().includes(needle)));
  const { key, dir } = state.sort;
  rows.sort((x, y) => {
    const a = key === "status" ? x.statusText : x[key], b = key === "status" ? y.statusText : y[key];
    const c = typeof a === "number" ? a - b : String(a).localeCompare(String(b), "zh");
    return c !== 0 ? dir * c : x.workNo - y.workNo;
  });
  return rows;
}

function drawAgents() {
  const body = document.querySelector("#agents tbody");
  body.replaceChildren(...agentRows().map((r) => {
    const row = el("tr", { "data-work-no": r.workNo, class: r.long ? "long" : "" });
    const sw = el("span", { class: "swatch" });
    sw.style.background = state.colors[r.status] ?? "";
    const status = el("td", {});
    status.append(sw, document.createTextNode(r.statusText));
    row.append(el("td", {}, r.name), el("td", { class: "num" }, r.workNo), status,
               el("td", { class: "num secs" }, clock(r.secs)), el("td", {}, r.site));
    return row;
  }));
  for (const th of document.querySelectorAll("#agents th")) {
    th.classList.toggle("asc", th.dataset.key === state.sort.key && state.sort.dir > 0);
    th.classList.toggle("desc", th.dataset.key === state.sort.key && state.sort.dir < 0);
  }
}

function fillSites() {
  const select = document.getElementById("site");
  const keep = state.site;
  select.replaceChildren(el("option", { value: "" }, tr("allSites")),
    ...state.siteOrder.map((id) => el("option", { value: id }, `${state.sites.get(id).centre} ${state.sites.get(id).name}`)));
  state.site = state.sites.has(keep) ? keep : (state.siteOrder[0] ?? "");
  select.value = state.site;
}

// ---- CSV ----
function csvField(v) {
  const s = String(v);
  return /[",\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
}
function download(name, header, rows) {
  const text = "\uFEFF" + [header, ...rows].map((r) => r.map(csvField).join(",")).join("\r\n") + "\r\n";
  const url = URL.createObjectURL(new Blob([text], { type: "text/csv;charset=utf-8" }));
  const a = el("a", { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
function exportAgents() {
  download("agents.csv", [tr("name"), tr("workNo"), tr("status"), tr("timeInStatus"), tr("site")],
           agentRows().map((r) => [r.name, r.workNo, r.statusText, clock(r.secs), r.site]));
}
function exportQueues() {
  download("queues.csv", [tr("skill"), tr("waiting"), tr("longestWait"), tr("offered"), tr("answered"),
                          tr("abandoned"), tr("serviceLevel"), tr("target")],
           queueRows().map((r) => [r.name, r.waiting, r.longest, r.offered, r.answered, r.abandoned,
                                   r.pct === null ? "" : r.pct.toFixed(1), `${state.target.pct}% / ${state.target.sec}s`]));
}

// ---- start ----
async function start() {
  applyTexts();
  document.title = tr("title");
  if (kiosk) document.body.classList.add("kiosk");
  const r = await fetch("/api/me", { credentials: "same-origin" });
  if (r.status === 401) { location.reload(); return; }
  const me = await r.json();
  state.me = me; state.csrf = me.csrf; state.settings = me.settings;
  document.getElementById("me").textContent = `${me.workNo} ${me.role}`;
  document.getElementById("green").value = me.settings.green;
  document.getElementById("amber").value = me.settings.amber;
  for (const lang of ["zh", "en"])
    document.getElementById(`lang-${lang}`).addEventListener("click", () => {
      setLang(lang); applyTexts(); document.title = tr("title"); fillSites(); buildLegend(); draw();
    });
  document.getElementById("site").addEventListener("change", (e) => { state.site = e.target.value; draw(); });
  document.getElementById("filter").addEventListener("input", drawAgents);
  document.getElementById("export-agents").addEventListener("click", exportAgents);
  document.getElementById("export-queues").addEventListener("click", exportQueues);
  document.getElementById("signout").addEventListener("click", async () => {
    await post("/api/signout"); location.reload();
  });
  document.getElementById("save-thresholds").addEventListener("click", async () => {
    const answer = await post("/api/settings", { green: Number(document.getElementById("green").value),
                                                 amber: Number(document.getElementById("amber").value) });
    document.getElementById("thresholds-note").textContent = answer.ok ? tr("saved") : answer.error;
    if (answer.ok) { state.settings = answer.settings; drawQueues(); }
  });
  for (const th of document.querySelectorAll("#agents th"))
    th.addEventListener("click", () => {
      const key = th.dataset.key;
      state.sort = { key, dir: state.sort.key === key ? -state.sort.dir : 1 };
      drawAgents();
    });
  if (kiosk)
    setInterval(() => {
      if (state.siteOrder.length === 0) return;
      const i = state.siteOrder.indexOf(state.site);
      state.site = state.siteOrder[(i + 1) % state.siteOrder.length];
      document.getElementById("site").value = state.site;
      draw();
    }, rotateSeconds * 1000);
  setInterval(watchStale, 250);
  setInterval(() => { if (state.lastMessage) scheduleDraw(); }, 1000); // the times tick on
  connect();
}

document.addEventListener("DOMContentLoaded", start);
