// The mission page: reads the server's JSON API, then follows its event stream. Everything a
// station sends is put into the page as text (textContent), never as markup.
"use strict";

const token = new URLSearchParams(location.hash.slice(1)).get("token");
const BANDS = { red: "▲ red", amber: "△ amber", green: "✓ in limits", none: "–" };
let parameters = [];
let staleSeconds = 900;
let newestFrameMs = null;
let chart = null;
let chartPoints = [];

function api(path) {
  if (!token) return path;
  return path + (path.includes("?") ? "&" : "?") + "token=" + encodeURIComponent(token);
}

async function getJson(path) {
  const r = await fetch(api(path), { cache: "no-store" });
  if (!r.ok) throw new Error(path + ": " + r.status);
  return r.json();
}

function el(tag, text, attrs) {
  const e = document.createElement(tag);
  if (text !== undefined && text !== null) e.textContent = String(text);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
  return e;
}

function utc(iso) { return iso ? iso.replace("T", " ").replace(/\.\d+Z$/, "").replace("Z", "") : "–"; }

function age(seconds) {
  if (seconds === null || seconds === undefined) return "";
  if (seconds < 120) return seconds + " s ago";
  if (seconds < 7200) return Math.round(seconds / 60) + " min ago";
  if (seconds < 172800) return Math.round(seconds / 3600) + " h ago";
  return Math.round(seconds / 86400) + " days ago";
}

// Health: one row per parameter, built once; values and bands filled in place.
function buildHealth() {
  for (const group of ["beacon", "wod"]) {
    const body = document.getElementById("rows-" + group);
    body.replaceChildren();
    for (const p of parameters.filter((q) => q.group === group)) {
      const row = el("tr");
      row.append(el("th", p.caption, { scope: "row" }));
      const value = el("td", "–", { class: "value", id: "value-" + p.parameter,
        "data-parameter": p.caption, "data-number": String(p.parameter), "data-band": "none" });
      row.append(value, el("td", p.unit), el("td", BANDS.none, { id: "band-" + p.parameter }));
      body.append(row);
    }
  }
}

function showValue(v) {
  const cell = document.getElementById("value-" + v.parameter);
  if (!cell) return;
  if (v.value !== undefined) cell.textContent = v.value;
  cell.setAttribute("data-band", v.band);
  const band = document.getElementById("band-" + v.parameter);
  band.textContent = BANDS[v.band] || v.band;
  band.className = "band-" + v.band;
}

const groupTimes = { beacon: null, wod: null };

function showRecord(group, record) {
  if (!record) return;
  groupTimes[group] = Date.parse(record.time);
  for (const v of record.values) showValue(v);
  document.getElementById("heard-" + group).textContent =
    "Record " + utc(record.time) + " UTC, heard by " + (record.stations.join(", ") || "–");
  showAges();
}

function showAges() {
  const now = Date.now();
  for (const group of ["beacon", "wod"]) {
    const t = groupTimes[group];
    document.getElementById("age-" + group).textContent = t ? "(" + age(Math.round((now - t) / 1000)) + ")" : "(none yet)";
  }
  const stale = newestFrameMs === null || now - newestFrameMs > staleSeconds * 1000;
  document.getElementById("stale").hidden = !stale;
  document.getElementById("health").classList.toggle("stale", stale);
  document.getElementById("newest").textContent =
    newestFrameMs === null ? "none" : utc(new Date(newestFrameMs).toISOString()) + " UTC (" + age(Math.round((now - newestFrameMs) / 1000)) + ")";
}

function alertText(a) {
  if (a.kind === "red") return "RED: " + a.caption + " = " + a.value + " " + (a.unit || "") + " (" + a.side + " limit " + a.limit + ") at " + utc(a.time) + " UTC";
  if (a.kind === "silence") return "No frame since " + utc(a.since) + " UTC";
  if (a.kind === "picture") return "Picture " + a.time + " complete";
  return JSON.stringify(a);
}

function showAlerts(alerts) {
  const box = document.getElementById("alerts");
  box.replaceChildren(...alerts.map((a) => el("div", alertText(a), { role: "alert" })));
}

async function loadLatest() {
  const latest = await getJson("/api/latest");
  staleSeconds = latest.staleSeconds;
  document.getElementById("stale-minutes").textContent = Math.round(staleSeconds / 60);
  newestFrameMs = latest.newestFrame ? Date.parse(latest.newestFrame) : null;
  showRecord("beacon", latest.beacon);
  showRecord("wod", latest.wod);
  showAlerts(latest.alerts);
  showAges();
}

// Charts: min/max points from the server, gaps between passes left open, limit bands drawn.
function rangeFor(kind) {
  const now = Date.now();
  if (kind === "24h") return [now - 86400e3, now];
  if (kind === "7d") return [now - 7 * 86400e3, now];
  return null;
}

function toInput(ms) { return new Date(ms).toISOString().slice(0, 19); }
function fromInput(text) { return text ? Date.parse(text + "Z") : null; }

async function lastPassRange() {
  const frames = (await getJson("/api/frames?from=" + new Date(Date.now() - 7 * 86400e3).toISOString())).frames;
  const times = frames.map((f) => Date.parse(f.time)).filter((t) => !isNaN(t));
  if (!times.length) return [Date.now() - 3600e3, Date.now()];
  const passes = splitPasses(times);
  const last = passes[passes.length - 1];
  return [last[0] - 60e3, last[last.length - 1] + 60e3];
}

function splitPasses(times) {
  const passes = [];
  for (const t of times.sort((a, b) => a - b)) {
    if (!passes.length || t - passes[passes.length - 1].at(-1) > 20 * 60e3) passes.push([t]);
    else passes[passes.length - 1].push(t);
  }
  return passes;
}

async function drawChart() {
  const parameter = Number(document.getElementById("chart-parameter").value);
  const from = fromInput(document.getElementById("chart-from").value);
  const to = fromInput(document.getElementById("chart-to").value);
  let q = "/api/series?parameter=" + parameter + "&points=2000";
  if (from !== null) q += "&from=" + new Date(from).toISOString();
  if (to !== null) q += "&to=" + new Date(to).toISOString();
  const series = await getJson(q);
  chartPoints = series.points.map((p) => [new Date(p[0]), p[1]]);
  const data = [];
  const spacing = chartPoints.length > 1 ? (chartPoints.at(-1)[0] - chartPoints[0][0]) / chartPoints.length : 0;
  const gap = Math.max(10 * 60e3, 5 * spacing);
  for (let i = 0; i < chartPoints.length; i++) {
    if (i > 0 && chartPoints[i][0] - chartPoints[i - 1][0] > gap)
      data.push([new Date(chartPoints[i - 1][0].getTime() + 1), null]);
    data.push(chartPoints[i]);
  }
  const label = series.caption + (series.unit ? " (" + series.unit + ")" : "");
  document.getElementById("chart-note").textContent =
    label + ": " + series.points.length + " points" + (series.reduced ? " (min and max of " + series.records + " records)" : "");
  const chartBox = document.getElementById("chart");
  chartBox.setAttribute("data-points", String(series.points.length));
  if (chart) chart.destroy();
  chart = null;
  if (!data.length) { chartBox.replaceChildren(el("p", "No values in this range.")); return; }
  chartBox.replaceChildren();
  const limits = series.limits;
  chart = new Dygraph(chartBox, data, {
    labels: ["time", label], labelsUTC: true, connectSeparatedPoints: false, drawPoints: true,
    pointSize: 2, strokeWidth: 1.5, ylabel: label, xlabel: "UTC",
    underlayCallback: (ctx, area, g) => {
      const band = (lo, hi, colour) => {
        const top = g.toDomYCoord(hi === null ? g.yAxisRange()[1] : hi);
        const bottom = g.toDomYCoord(lo === null ? g.yAxisRange()[0] : lo);
        ctx.fillStyle = colour;
        ctx.fillRect(area.x, top, area.w, bottom - top);
      };
      if (limits.redHigh !== null) band(limits.redHigh, null, "rgba(176,0,32,0.12)");
      if (limits.redLow !== null) band(null, limits.redLow, "rgba(176,0,32,0.12)");
      if (limits.amberHigh !== null) band(limits.amberHigh, limits.redHigh, "rgba(230,160,0,0.15)");
      if (limits.amberLow !== null) band(limits.redLow, limits.amberLow, "rgba(230,160,0,0.15)");
    },
  });
}

function downloadCsv() {
  const lines = ["time;" + document.getElementById("chart-parameter").selectedOptions[0].textContent];
  for (const [t, v] of chartPoints) lines.push(t.toISOString() + ";" + v);
  const a = el("a", null, { download: "nimbra_chart.csv" });
  a.href = URL.createObjectURL(new Blob([lines.join("\r\n") + "\r\n"], { type: "text/csv" }));
  document.body.append(a);
  a.click();
  a.remove();
}

async function setRange(kind) {
  const r = kind === "pass" ? await lastPassRange() : rangeFor(kind);
  document.getElementById("chart-from").value = toInput(r[0]);
  document.getElementById("chart-to").value = toInput(r[1]);
  await drawChart();
}

// Passes and stations.
async function loadPasses() {
  const frames = (await getJson("/api/frames?from=" + new Date(Date.now() - 7 * 86400e3).toISOString())).frames;
  const list = document.getElementById("pass-list");
  const timed = frames.filter((f) => f.time).sort((a, b) => Date.parse(a.time) - Date.parse(b.time));
  const passes = [];
  for (const f of timed) {
    const t = Date.parse(f.time);
    if (!passes.length || t - passes.at(-1).last > 20 * 60e3) passes.push({ first: t, last: t, frames: [] });
    passes.at(-1).last = t;
    passes.at(-1).frames.push(f);
  }
  list.replaceChildren();
  if (!passes.length) { list.append(el("p", "No frames in the last 7 days.")); return; }
  for (const p of passes.reverse()) {
    const stations = new Set();
    for (const f of p.frames) for (const r of f.receptions) stations.add(r.station);
    const d = el("details");
    d.append(el("summary", utc(new Date(p.first).toISOString()) + " – " + utc(new Date(p.last).toISOString()).slice(11) +
      " UTC: " + p.frames.length + " frames, heard by " + [...stations].join(", ")));
    const table = el("table", null, { class: "list" });
    const head = el("tr");
    head.append(el("th", "Time (UTC)"), el("th", "Kind"), el("th", "Stations"));
    table.append(head);
    for (const f of p.frames) {
      const row = el("tr");
      row.append(el("td", utc(f.time)), el("td", f.kind),
        el("td", f.receptions.map((r) => r.station + (r.time ? " " + utc(r.time).slice(11) : "")).join(", ")));
      table.append(row);
    }
    d.append(table);
    list.append(d);
  }
}

async function loadStations() {
  const rows = (await getJson("/api/stations")).stations.map((s) => {
    const row = el("tr");
    row.append(el("th", s.station, { scope: "row" }), el("td", s.locator || "–"), el("td", s.frames),
      el("td", s.onlyFrames), el("td", utc(s.first)), el("td", utc(s.last)));
    return row;
  });
  document.getElementById("station-rows").replaceChildren(...rows);
}

// Pictures: newest first, each with its chunk map and the numbers to ask other stations for.
async function loadPictures() {
  const pictures = (await getJson("/api/pictures")).pictures;
  const gallery = document.getElementById("gallery");
  gallery.replaceChildren();
  if (!pictures.length) { gallery.append(el("p", "No pictures yet.")); return; }
  for (const p of pictures) {
    const fig = el("figure");
    fig.append(el("img", null, { src: api(p.url + "?v=" + p.received.length), alt: "Picture of " + p.time }));
    const cap = el("figcaption");
    cap.append(el("div", p.time + ": " + p.summary));
    const map = el("div", null, { class: "chunks", role: "img", "aria-label": "Chunk map: " + p.summary });
    const got = new Set(p.received);
    for (let n = 0; n < p.expected; n++)
      map.append(el("span", null, { class: got.has(n) ? "got" : "missing", title: "Chunk " + n + (got.has(n) ? "" : " missing") }));
    cap.append(map);
    if (p.missing.length) {
      cap.append(el("div", "Missing: " + p.missingText));
      const copy = el("button", "Copy missing", { type: "button" });
      copy.addEventListener("click", () => navigator.clipboard && navigator.clipboard.writeText(p.missingText));
      cap.append(copy);
    }
    fig.append(cap);
    gallery.append(fig);
  }
}

// Reloads a part at most once a second while events keep coming.
const pending = {};
function soon(name, load) {
  if (pending[name]) return;
  pending[name] = setTimeout(() => { pending[name] = null; load().catch(console.error); }, 1000);
}

function follow() {
  const stream = new EventSource(api("/api/events"));
  const live = document.getElementById("live");
  stream.onopen = () => { live.textContent = "live"; };
  stream.onerror = () => { live.textContent = "reconnecting…"; };
  stream.addEventListener("frame", (e) => {
    const f = JSON.parse(e.data);
    const t = Date.parse(f.time);
    if (newestFrameMs === null || t > newestFrameMs) newestFrameMs = t;
    showAges();
    soon("stations", loadStations);
    soon("passes", loadPasses);
  });
  stream.addEventListener("record", (e) => {
    const r = JSON.parse(e.data);
    showRecord(r.group, r);
  });
  stream.addEventListener("limit", (e) => showValue(JSON.parse(e.data)));
  stream.addEventListener("picture", () => soon("pictures", loadPictures));
  stream.addEventListener("alert", () => soon("latest", loadLatest));
  // Events older than the server keeps were missed: read everything afresh.
  stream.addEventListener("reset", () => { loadAll().catch(console.error); });
}

async function loadAll() {
  await loadLatest();
  await Promise.all([loadStations(), loadPasses(), loadPictures()]);
}

async function start() {
  const info = await getJson("/api/parameters");
  parameters = info.parameters;
  staleSeconds = info.staleSeconds;
  buildHealth();
  const select = document.getElementById("chart-parameter");
  for (const p of parameters)
    select.append(el("option", p.caption + " (" + p.group + ")", { value: String(p.parameter) }));
  document.querySelectorAll("[data-range]").forEach((b) =>
    b.addEventListener("click", () => setRange(b.dataset.range).catch(console.error)));
  document.getElementById("chart-form").addEventListener("submit", (e) => { e.preventDefault(); drawChart().catch(console.error); });
  document.getElementById("chart-csv").addEventListener("click", downloadCsv);
  follow();
  await loadAll();
  await setRange("24h");
  setInterval(showAges, 10000);
}

start().catch((e) => { document.getElementById("live").textContent = "error: " + e.message; });
