// The preview page: the simulator's screen with every gauge as the bench draws it
// (screen.js), the layout editor (editor.js), and beside them the variables, the model's
// own quantities and the key events. It reads the layout from the bench's JSON interface
// and hears and drives the panel over the live socket (live.js). The page follows the
// panel's identity and layout version: whenever either changes (a reset, an edit from any
// page, the bench restarted with another panel), it reads the layout again and builds
// its windows and gauge boxes from it. Each gauge is painted from the states of its elements, which
// the socket sends as they change; a gauge is painted only in a box of its own module.

import { LiveSocket } from './live.js';
import { $, Screen, Tooltip, plural } from './screen.js';
import { Editor } from './editor.js';
import { Header, Notice } from './header.js';

const EVENT_LOG_LENGTH = 200;
const SCREENS = [[1024, 768], [1280, 1024], [1600, 1200], [1920, 1080]];
const SIDE_OPEN_FROM_PX = 1600;  // narrower, the side panel starts closed, leaving the panel the room
const SIDE_SETTING = 'panel-preview.side';
const ZOOM_STEP = 1.25;

const page = {
  panel: null,        // the description the page is built from
  built: null,        // its identity and layout version
  live: null,
  connected: false,
  identity: null,     // what the socket said last
  socketLayout: null,
  offered: null,      // a description that waits for the socket to reach it
  loading: false,
  loadAgain: false,
  state: {},          // the panel's state as the bench last told it
  version: 0,
  eventsSeen: 0,
  variableRows: new Map(),
  modelRows: new Map(),
  mouseChain: Promise.resolve(),
  mousePending: 0,
  controlsPending: 0,
  errorTimer: 0,
  unsaved: 0,         // gauge lines of the layout not saved, as the bench last told
  variableTokens: '', // the tokens the rows are for
  values: new Map(),  // token or model quantity: its value's text as the bench last told, for rows made afresh
};
const layoutKey = (identity, version) => `${identity}/${version}`;

// ---- Talking to the bench ----

async function read(path) {
  const response = await fetch(path);
  const text = await response.text();
  let answer = null;
  try { answer = JSON.parse(text); } catch (_) { /* not JSON: reported below */ }
  if (!response.ok) {
    throw new Error(answer && answer.error ? answer.error : `${response.status} ${response.statusText}`);
  }
  if (answer === null) throw new Error(`the bench answered ${path} with something other than JSON`);
  return answer;
}

function showError(message) {
  const box = $('error');
  box.textContent = message;
  box.hidden = false;
  clearTimeout(page.errorTimer);
  page.errorTimer = setTimeout(() => { box.hidden = true; }, 8000);
}

// A request over the live socket (mouse, variable, control, layout or save); its answer, a
// change of state, is applied as it arrives, like every other. Rejects with the bench's
// reason: a refusal is an answer, so the console stays clean.
function send(type, body) {
  if (!page.live) return Promise.reject(new Error('the bench is not connected'));
  return page.live.request({ type, ...body });
}

// Mouse requests go one after another; each body is made when its turn comes. The body's
// data-mouse says how many are on their way (0: every one answered).
function mouse(makeBody) {
  page.mousePending += 1;
  document.body.dataset.mouse = String(page.mousePending);
  page.mouseChain = page.mouseChain.then(() => {
    const body = makeBody();
    return body ? send('mouse', body) : null;
  }).catch((e) => showError(e.message)).finally(() => {
    page.mousePending -= 1;
    document.body.dataset.mouse = String(page.mousePending);
  });
}

// ---- Following the panel ----

// The socket says which panel and layout it speaks of from now on.
function socketAt(identity, layoutVersion) {
  page.identity = identity;
  page.socketLayout = layoutVersion;
  const now = layoutKey(identity, layoutVersion);
  if (page.built === now) return;
  const offered = page.offered;
  if (offered && layoutKey(offered.identity, offered.layout_version) === now) build(offered);
  else load();
}

async function load() {
  if (page.loading) { page.loadAgain = true; return; }
  page.loading = true;
  try {
    offer(await read('/api/panel'));
  } catch (e) {
    showError(`cannot read the panel from the bench: ${e.message}`);
  } finally {
    page.loading = false;
  }
  if (page.loadAgain) {
    page.loadAgain = false;
    if (page.built !== layoutKey(page.identity, page.socketLayout)) load();
  }
}

// A description, read or answered to an edit: built once the socket is at it (so that
// every look after it is for its ids), or at once while there is no socket.
function offer(description) {
  const key = layoutKey(description.identity, description.layout_version);
  if (key === page.built) return;
  if (!page.connected || key === layoutKey(page.identity, page.socketLayout)) build(description);
  else page.offered = description;
}

function build(description) {
  const samePanel = page.panel && page.panel.panel.path === description.panel.path;
  page.panel = description;
  page.built = layoutKey(description.identity, description.layout_version);
  page.offered = null;
  screen.build(description, samePanel);
  buildHeader(description);
  buildSide(description, samePanel);
  editor.built(description);
  document.body.dataset.identity = description.identity;
  document.body.dataset.layout = String(description.layout_version);
}

// A bitmap of a module the socket listed: decoded, then what waited for it is painted.
function bitmap(buffer) {
  screen.takeBitmap(buffer);
}

// The first message on a socket: the whole state, the key events kept, the identity.
function hello(s) {
  const lost = page.unsaved;
  const restarted = page.panel && s.layout_version < page.panel.layout_version;
  page.state = {};
  page.version = 0;
  $('events').textContent = '';
  page.eventsSeen = 0;
  screen.takeLooks(s, true);
  apply(s);
  socketAt(s.identity, s.layout_version);
  if (restarted && lost) showError(`The bench started afresh: the unsaved changes to ${plural(lost, 'line')} of the layout are gone.`);
}

function state(s) {
  if (typeof s.version === 'number' && s.version >= page.version) screen.takeLooks(s, false);
  if (!apply(s)) return;
  if (s.answer && s.answer.description) page.offered = s.answer.description;  // an edit's answer: no need to read it again
  if ('layout_version' in s) socketAt(page.identity, s.layout_version);
}

// A state, whole or only what changed: each field present is new. False for an old one.
function apply(s) {
  if (!s || typeof s.version !== 'number' || s.version < page.version) return false;
  page.version = s.version;
  // After a reset the log starts again: what came before it goes.
  if ('resets' in s && page.state.resets !== undefined && s.resets !== page.state.resets) $('events').textContent = '';
  for (const key of ['cycle', 'paused', 'night', 'rate', 'held', 'resets', 'unsaved', 'layout_version']) {
    if (key in s) page.state[key] = s[key];
  }
  const st = page.state;
  if ('night' in s) {
    document.body.classList.toggle('night', !!st.night);
    screen.setNight(!!st.night);
  }
  if (!page.controlsPending) {
    $('night').checked = !!st.night;
    $('pause').checked = !!st.paused;
  }
  $('step').disabled = !st.paused;
  showStatus();
  for (const v of s.variables || []) {
    page.values.set(v.token, v.text);
    const row = page.variableRows.get(v.token);
    if (!row) continue;
    row.text = v.text;
    if (!row.input.dataset.editing) showValue(row.input, v.text);
  }
  if ('held' in s) showHeld();
  for (const m of s.model || []) {
    page.values.set(m.name, m.text);
    const row = page.modelRows.get(m.name);
    if (!row) continue;
    row.text = m.text;
    if (!row.info.editable) row.readout.textContent = m.text;
    else if (!row.readout.dataset.editing) showValue(row.readout, m.text);
  }
  if (s.events) logEvents(s.events);
  if ('unsaved' in s) page.unsaved = s.unsaved;
  if ('backgrounds' in s && page.state.backgrounds !== undefined && s.backgrounds !== page.state.backgrounds) repainted();
  if ('backgrounds' in s) page.state.backgrounds = s.backgrounds;
  editor.stateChanged(s);
  return true;
}

function showHeld() {
  const held = page.state.held || {};
  for (const [token, row] of page.variableRows) {
    const on = String(token) in held;
    row.pin.setAttribute('aria-pressed', String(on));
    row.pin.title = on ? `Held at ${held[token]} against the model: click to release` : 'Hold this value against the model';
  }
}

// A background changed on disk and read again: the same layout, a bitmap at a new address.
async function repainted() {
  try {
    const d = await read('/api/panel');
    if (layoutKey(d.identity, d.layout_version) !== page.built) { offer(d); return; }
    page.panel = d;
    screen.build(d, true);
    editor.built(d);
  } catch (e) {
    showError(`cannot read the panel from the bench: ${e.message}`);
  }
}

function showValue(input, text) {
  input.value = text;
  input.classList.remove('invalid');  // a value the bench holds is a valid one
}

function showStatus() {
  const st = page.state;
  let text;
  if (!page.connected) text = page.live ? 'disconnected, retrying' : 'connecting';
  else if (st.cycle === undefined) text = 'connecting';
  else if (st.paused) text = `paused at cycle ${st.cycle}`;
  else text = st.rate > 0 ? `running, ${st.rate.toFixed(1)} a second` : 'running';
  // The cycle ticks 18 times a second: as an attribute it costs no frame; the text changes
  // only with the rate, pausing, a step.
  if (st.cycle !== undefined) document.body.dataset.cycle = String(st.cycle);
  if ($('status').textContent !== text) $('status').textContent = text;
}

function connection(problem) {
  page.connected = !problem;
  if (problem) page.state = {};  // nothing the page shows of the state holds any more: no rate
  showStatus();
}

function logEvents(events) {
  const list = $('events');
  for (const e of events) {
    if (e.number <= page.eventsSeen) continue;
    page.eventsSeen = e.number;
    const li = document.createElement('li');
    li.value = e.number;
    const id = document.createElement('span');
    id.className = 'id';
    id.textContent = ` ${e.id}, value ${e.value}, cycle ${e.cycle}`;
    li.append(e.name, id);
    list.prepend(li);
  }
  while (list.children.length > EVENT_LOG_LENGTH) list.lastElementChild.remove();
}

// ---- The header ----

function buildHeader(d) {
  const name = $('panel-name');
  name.textContent = d.panel.file;
  name.title = d.panel.path;
  const select = $('screen-size');
  const current = `${d.screen.width}x${d.screen.height}`;
  const sizes = SCREENS.map(([w, h]) => `${w}x${h}`);
  if (!sizes.includes(current)) sizes.unshift(current);
  select.textContent = '';
  for (const size of sizes) {
    const option = document.createElement('option');
    option.value = size;
    option.textContent = size.replace('x', ' x ');
    select.appendChild(option);
  }
  select.value = current;
  // What is wrong with the panel, said at every width: it opens the side panel at it.
  const problems = $('problems');
  const said = [];
  if (d.missing.length) said.push(`${d.missing.length} missing`);
  if (d.warnings.length) said.push(plural(d.warnings.length, 'warning'));
  problems.hidden = said.length === 0;
  problems.textContent = said.join(', ');
  problems.setAttribute('aria-label', `${said.join(', ')}: show them in the side panel`);
  header.fit();
}

// The side panel open at the missing gauges (else the warnings), its box opened.
function showProblems() {
  if (!screen.stacked()) showSide(true);
  const box = page.panel?.missing.length ? $('missing-box') : $('warnings-box');
  box.open = true;
  const warnings = $('warnings-box');
  if (box !== warnings && page.panel?.warnings.length) warnings.open = true;
  box.scrollIntoView({ block: 'start' });
  box.querySelector('summary').focus({ preventScroll: true });
}

function laidOut() {
  $('fit').setAttribute('aria-pressed', String(screen.zoomMode === 'fit'));
  $('zoom').textContent = `${Math.round(screen.zoom * 100)} %`;
  editor.laidOut();
}

function sideOpen() {
  const saved = localStorage.getItem(SIDE_SETTING);
  if (saved) return saved === 'open';
  return innerWidth >= SIDE_OPEN_FROM_PX || screen.stacked();
}

function showSide(open) {
  document.body.classList.toggle('side-closed', !open);
  $('side-toggle').setAttribute('aria-pressed', String(open));
  header.fit();
  screen.layout();
}

// ---- The side panel ----

function buildSide(d, samePanel) {
  const missing = $('missing');
  missing.textContent = '';
  for (const m of d.missing) {
    const li = document.createElement('li');
    li.textContent = m.name;
    const reason = document.createElement('span');
    reason.className = 'reason';
    reason.textContent = `line ${m.line} (${m.key}): ${m.reason}`;
    li.appendChild(reason);
    missing.appendChild(li);
  }
  $('missing-box').hidden = d.missing.length === 0;
  $('missing-title').textContent = `Missing gauges (${d.missing.length})`;

  const warnings = $('warnings');
  warnings.textContent = '';
  for (const w of d.warnings) {
    const li = document.createElement('li');
    const file = w.file.split(/[\\/]/).pop();
    li.textContent = `${file === d.panel.file ? '' : `${file} `}line ${w.line}: ${w.message}`;
    warnings.appendChild(li);
  }
  $('warnings-box').hidden = d.warnings.length === 0;
  $('warnings-title').textContent = `Warnings (${d.warnings.length})`;

  const vcockpits = $('vcockpits');
  vcockpits.textContent = '';
  for (const vc of d.vcockpits) {
    const li = document.createElement('li');
    li.textContent = `[Vcockpit${String(vc.number).padStart(2, '0')}], line ${vc.line}: ${plural(vc.gauges.length, 'gauge')}`;
    const list = document.createElement('ul');
    for (const g of vc.gauges) {
      const item = document.createElement('li');
      const size = g.width === null ? 'its own size' : g.height === null ? `${g.width} wide` : `${g.width} x ${g.height}`;
      item.textContent = `${g.key} ${g.name} at ${g.x},${g.y}, ${size}`;
      item.title = `line ${g.line}: ${g.line_text}`;
      list.appendChild(item);
    }
    li.appendChild(list);
    vcockpits.appendChild(li);
  }
  $('vcockpits-box').hidden = d.vcockpits.length === 0;
  $('vcockpits-title').textContent = `Virtual cockpits (${d.vcockpits.length})`;

  const windows = $('windows');
  windows.textContent = '';
  for (const w of d.windows) {
    const li = document.createElement('li');
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = screen.shown.get(w.number);
    box.addEventListener('change', () => { screen.shown.set(w.number, box.checked); screen.layout(); editor.laidOut(); });
    const counts = [plural(w.gauges.length, 'gauge')];
    if (w.missing.length) counts.push(`${w.missing.length} missing`);
    if (!w.visible) counts.push('hidden at first');
    const title = w.title || `Window${String(w.number).padStart(2, '0')}`;
    label.append(box, ` ${title} `);
    const detail = document.createElement('span');
    detail.className = 'dim';
    detail.textContent = `(${counts.join(', ')})`;
    label.appendChild(detail);
    li.appendChild(label);
    windows.appendChild(li);
  }

  // The same variables (an edit seldom changes what the gauges read): the rows stay, and what is typed in them.
  const read = d.variables.filter((x) => x.read);
  const tokens = read.map((v) => v.token).join(' ');
  if (samePanel && page.variableTokens === tokens) return;
  page.variableTokens = tokens;
  const variables = $('variables').tBodies[0];
  variables.textContent = '';
  page.variableRows.clear();
  for (const v of read) {
    const tr = document.createElement('tr');
    tr.dataset.token = v.token;
    const row = { info: v, text: page.values.get(v.token) ?? '' };
    row.input = valueInput(row, (text) => setVariable(row, text));
    row.input.setAttribute('aria-label', `token ${v.token}, ${v.meaning}`);
    row.pin = document.createElement('button');
    row.pin.type = 'button';
    row.pin.className = 'pin';
    row.pin.setAttribute('aria-pressed', 'false');
    row.pin.setAttribute('aria-label', `hold token ${v.token}`);
    row.pin.title = 'Hold this value against the model';
    row.pin.addEventListener('mousedown', (e) => e.preventDefault());  // the field keeps what is typed in it
    row.pin.addEventListener('click', () => togglePin(row));
    tr.append(cell(String(v.token), 'token'), cell(v.meaning), cell(v.unit, 'unit'), cell(row.input), cell(row.pin));
    variables.appendChild(tr);
    page.variableRows.set(v.token, row);
    showValue(row.input, row.text);
  }
  showHeld();

  const model = $('model').tBodies[0];
  model.textContent = '';
  page.modelRows.clear();
  for (const m of d.model) {
    const tr = document.createElement('tr');
    tr.dataset.name = m.name;
    const row = { info: m, text: page.values.get(m.name) ?? '' };
    if (m.editable) {
      row.readout = valueInput(row, (text) => setModel(row, text));
      row.readout.setAttribute('aria-label', m.meaning);
    } else {
      row.readout = document.createElement('span');
    }
    tr.append(cell(m.meaning), cell(m.unit, 'unit'), cell(row.readout, m.editable ? '' : 'readout'));
    model.appendChild(tr);
    page.modelRows.set(m.name, row);
    if (m.editable) showValue(row.readout, row.text); else row.readout.textContent = row.text;
  }
}

function cell(content, className) {
  const td = document.createElement('td');
  if (className) td.className = className;
  if (typeof content === 'string') td.textContent = content;
  else td.appendChild(content);
  return td;
}

// A field that shows the bench's value and takes a typed one on Enter. A value refused
// keeps the field and marks it; leaving the field (Escape, or elsewhere) shows the bench's
// value again, unmarked.
function valueInput(row, commit) {
  const input = document.createElement('input');
  input.type = 'text';
  input.spellcheck = false;
  input.autocomplete = 'off';
  input.addEventListener('keydown', async (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      if (await commit(input.value.trim())) input.blur();
    } else if (e.key === 'Escape') {
      input.blur();
    }
  });
  input.addEventListener('focus', () => { input.dataset.editing = '1'; });
  input.addEventListener('blur', () => {
    input.dataset.editing = '';
    showValue(input, row.text);
  });
  input.addEventListener('input', () => input.classList.remove('invalid'));
  return input;
}

function refuse(input, message) {
  input.classList.add('invalid');
  showError(message);
  return false;
}

// A typed number: what it is, or why it is none.
function typedNumber(text) {
  if (text === '') return { why: 'type a number' };
  const value = Number(text);
  if (Number.isNaN(value)) return { why: `'${text.slice(0, 40)}' is not a number` };
  if (!Number.isFinite(value)) {
    return /^[+-]?inf/i.test(text) ? { why: 'takes a finite number' }
      : { why: `${text.slice(0, 40)} is beyond the range of a number (about -1.8e308 to 1.8e308)` };
  }
  return { value };
}

// The request for a typed value of a token variable, or why there is none.
function variableRequest(row, text) {
  const v = row.info;
  // A word is read by the bench alone, which says why it refuses one; digits typed without
  // their 0x are taken as the word they write.
  if (v.packed) return { body: { token: v.token, word: /^0x/i.test(text) ? text : `0x${text}` } };
  const n = typedNumber(text);
  return n.why ? { why: `token ${v.token} ${n.why}` } : { body: { token: v.token, value: n.value } };
}

async function setVariable(row, text) {
  const r = variableRequest(row, text);
  if (r.why) return refuse(row.input, r.why);
  const held = String(row.info.token) in (page.state.held || {});
  try {
    await send('variable', held ? { ...r.body, hold: true } : r.body);  // a held variable stays held at what is typed
    return true;
  } catch (e) {
    return refuse(row.input, e.message);
  }
}

// Held: released. Not held: held at what is typed in the field, else at the value it has.
async function togglePin(row) {
  const token = row.info.token;
  let body = { token, hold: true };
  if (String(token) in (page.state.held || {})) {
    body = { token, hold: false };
  } else if (row.input.value.trim() !== row.text) {
    const r = variableRequest(row, row.input.value.trim());
    if (r.why) return refuse(row.input, r.why);
    body = { ...r.body, hold: true };
  }
  try {
    await send('variable', body);
    row.input.blur();
  } catch (e) {
    refuse(row.input, e.message);
  }
}

async function setModel(row, text) {
  const n = typedNumber(text);
  if (n.why) return refuse(row.readout, `${row.info.meaning} ${n.why}`);
  try {
    await send('variable', { name: row.info.name, value: n.value });
    return true;
  } catch (e) {
    return refuse(row.readout, e.message);
  }
}

// ---- Switches ----

async function control(action) {
  page.controlsPending += 1;
  try {
    return await send('control', { action });
  } catch (e) {
    showError(e.message);
    return null;
  } finally {
    page.controlsPending -= 1;
  }
}

// ---- Start ----

const screen = new Screen($('view'), $('stage'), new Tooltip($('tooltip')), { mouse, laidOut: () => laidOut() });
const header = new Header({
  header: document.querySelector('header'), menu: $('menu'), menuButton: $('menu-button'),
  leaving: [$('simulation-tools'), $('view-tools'), $('side-toggle'), $('edit-tools')],
  keepOpen: ['zoom-in', 'zoom-out', 'step'],
});
const notice = new Notice($('notice'), $('notice-text'), $('notice-actions'), () => screen.layout());
const editor = new Editor({
  screen,
  notice,
  send: async (type, body) => (await send(type, body)).answer,
  install: offer,
  reload: async () => {
    const description = await read('/api/panel');
    offer(description);
    return description;
  },
  panel: () => page.panel,
});

async function start() {
  $('night').addEventListener('change', (e) => control(e.target.checked ? 'night' : 'day'));
  $('pause').addEventListener('change', (e) => control(e.target.checked ? 'pause' : 'run'));
  $('step').addEventListener('click', () => control('step'));
  $('reset').addEventListener('click', () => control('reset'));
  $('approach').addEventListener('click', () => control('approach'));
  $('fit').addEventListener('click', () => screen.fit());
  $('one-to-one').addEventListener('click', () => screen.zoomTo(1));
  $('zoom-in').addEventListener('click', () => screen.zoomTo(screen.zoom * ZOOM_STEP));
  $('zoom-out').addEventListener('click', () => screen.zoomTo(screen.zoom / ZOOM_STEP));
  $('screen-size').addEventListener('change', (e) => {
    const [width, height] = e.target.value.split('x').map(Number);
    editor.setScreen(width, height);
  });
  $('edit').addEventListener('click', () => editor.setOn(!editor.on));
  $('side-toggle').addEventListener('click', () => {
    const open = document.body.classList.contains('side-closed');
    localStorage.setItem(SIDE_SETTING, open ? 'open' : 'closed');
    showSide(open);
  });
  $('problems').addEventListener('click', showProblems);
  addEventListener('resize', () => { header.fit(); screen.layout(); });
  addEventListener('beforeunload', (e) => {
    if (page.state.unsaved > 0) e.preventDefault();  // unsaved lines: the browser asks
  });
  showSide(sideOpen());
  showStatus();
  for (;;) {
    try {
      build(await read('/api/panel'));
      break;
    } catch (e) {
      $('status').textContent = 'cannot reach the bench, retrying';
      await new Promise((resolve) => setTimeout(resolve, 2000));
    }
  }
  page.live = new LiveSocket({ hello, state, bitmap, error: showError, status: connection });
  document.body.dataset.ready = '1';
}

start();
