// The preview page: the panel's windows with every gauge as the bench draws it, the mouse
// passed to the gauges as the simulator passes it, and the variables, the model's own
// quantities and the key events beside it. It reads the layout from the bench's JSON
// interface and hears and drives the panel over the live socket (live.js).
'use strict';

const REPEAT_DELAY_MS = 400;   // a held button starts repeating after this
const REPEAT_EVERY_MS = 110;   // and repeats at this pace
const TOOLTIP_DELAY_MS = 350;
const EVENT_LOG_LENGTH = 200;

const $ = (id) => document.getElementById(id);
const page = {
  panel: null,
  version: 0,
  eventsSeen: 0,
  live: null,         // the live socket
  state: {},          // the panel's state as the bench last told it
  canvases: [],       // by gauge id
  windowShown: new Map(),
  variableRows: new Map(),
  modelRows: new Map(),
  mouseChain: Promise.resolve(),
  controlsPending: 0,  // switches the user has set that the bench has not answered yet
  errorTimer: 0,
};

// ---- Talking to the bench ----

async function api(path) {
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
  page.errorTimer = setTimeout(() => { box.hidden = true; }, 6000);
}

// A request over the live socket (type mouse, variable or control); its answer, a change
// of state, is applied as it arrives, like every other.
async function send(type, body) {
  try {
    return await page.live.request({ type, ...body });
  } catch (e) {
    showError(e.message);
    return null;
  }
}

// ---- The panel ----

function buildScreen() {
  const screen = $('screen');
  screen.textContent = '';
  page.canvases = [];
  for (const w of page.panel.windows) {
    const div = document.createElement('div');
    div.className = 'window';
    div.dataset.window = w.number;
    div.title = '';
    div.setAttribute('aria-label', w.title);
    for (const id of w.gauges) {
      const g = page.panel.gauges[id];
      const canvas = document.createElement('canvas');
      canvas.width = g.width;
      canvas.height = g.height;
      canvas.dataset.gauge = g.id;
      canvas.dataset.name = g.name;
      canvas.setAttribute('aria-label', g.name);
      attachMouse(canvas, g);
      div.appendChild(canvas);
      page.canvases[g.id] = canvas;
    }
    screen.appendChild(div);
  }
  layout();
}

// Windows sit where their position code puts them (0 top left to 8 bottom right), all at
// one scale: the one at which the largest shown window fits the screen.
function layout() {
  const screen = $('screen');
  const shown = page.panel.windows.filter((w) => page.windowShown.get(w.number));
  const width = screen.clientWidth, height = screen.clientHeight;
  let scale = 1;
  if (shown.length) {
    const widest = Math.max(...shown.map((w) => w.width));
    const tallest = Math.max(...shown.map((w) => w.height));
    scale = Math.max(0.05, Math.min(width / widest, height / tallest));
  }
  for (const div of screen.querySelectorAll('.window')) {
    const w = page.panel.windows.find((x) => x.number === Number(div.dataset.window));
    div.hidden = !page.windowShown.get(w.number);
    const ww = w.width * scale, wh = w.height * scale;
    const column = w.position % 3, row = Math.floor(w.position / 3);
    div.style.width = `${ww}px`;
    div.style.height = `${wh}px`;
    div.style.left = `${Math.max(0, [0, (width - ww) / 2, width - ww][column])}px`;
    div.style.top = `${Math.max(0, [0, (height - wh) / 2, height - wh][row])}px`;
    for (const canvas of div.querySelectorAll('canvas')) {
      const box = page.panel.gauges[Number(canvas.dataset.gauge)].box;
      canvas.style.left = `${box.x * scale}px`;
      canvas.style.top = `${box.y * scale}px`;
      canvas.style.width = `${box.width * scale}px`;
      canvas.style.height = `${box.height * scale}px`;
    }
  }
}

function buildSide() {
  $('panel-name').textContent = page.panel.panel;
  const missing = $('missing');
  missing.textContent = '';
  for (const m of page.panel.missing) {
    const li = document.createElement('li');
    li.textContent = m.name;
    const reason = document.createElement('span');
    reason.className = 'reason';
    reason.textContent = `line ${m.line}: ${m.reason}`;
    li.appendChild(reason);
    missing.appendChild(li);
  }
  $('missing-box').hidden = page.panel.missing.length === 0;
  $('missing-title').textContent = `Missing gauges (${page.panel.missing.length})`;

  const windows = $('windows');
  windows.textContent = '';
  for (const w of page.panel.windows) {
    if (!page.windowShown.has(w.number)) page.windowShown.set(w.number, w.visible);
    const li = document.createElement('li');
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = page.windowShown.get(w.number);
    box.addEventListener('change', () => { page.windowShown.set(w.number, box.checked); layout(); });
    label.append(box, ` ${w.title} (${w.gauges.length} gauges)`);
    li.appendChild(label);
    windows.appendChild(li);
  }
  $('windows-box').hidden = page.panel.windows.length < 2;

  const variables = $('variables').tBodies[0];
  variables.textContent = '';
  page.variableRows.clear();
  for (const v of page.panel.variables.filter((x) => x.read)) {
    const tr = document.createElement('tr');
    tr.dataset.token = v.token;
    const input = valueInput((text) => setVariable(v, text, input));
    input.setAttribute('aria-label', `token ${v.token}, ${v.meaning}`);
    tr.append(cell(String(v.token), 'token'), cell(v.meaning), cell(v.unit, 'unit'), cell(input));
    variables.appendChild(tr);
    page.variableRows.set(v.token, {info: v, input});
  }

  const model = $('model').tBodies[0];
  model.textContent = '';
  page.modelRows.clear();
  for (const m of page.panel.model) {
    const tr = document.createElement('tr');
    tr.dataset.name = m.name;
    let readout;
    if (m.editable) {
      readout = valueInput((text) => setModel(m, text, readout));
      readout.setAttribute('aria-label', m.meaning);
    } else {
      readout = document.createElement('span');
    }
    tr.append(cell(m.meaning), cell(m.unit, 'unit'), cell(readout, m.editable ? '' : 'readout'));
    model.appendChild(tr);
    page.modelRows.set(m.name, {info: m, readout});
  }
}

function cell(content, className) {
  const td = document.createElement('td');
  if (className) td.className = className;
  if (typeof content === 'string') td.textContent = content;
  else td.appendChild(content);
  return td;
}

function valueInput(commit) {
  const input = document.createElement('input');
  input.type = 'text';
  input.spellcheck = false;
  input.autocomplete = 'off';
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); commit(input.value.trim()); input.blur(); }
    if (e.key === 'Escape') { input.dataset.editing = ''; input.blur(); }
  });
  input.addEventListener('focus', () => { input.dataset.editing = '1'; });
  input.addEventListener('blur', () => { input.dataset.editing = ''; });
  input.addEventListener('input', () => input.classList.remove('invalid'));
  return input;
}

function setVariable(v, text, input) {
  if (v.packed) {
    const digits = text.replace(/^0x/i, '');
    if (!/^[0-9a-f]{1,8}$/i.test(digits)) { input.classList.add('invalid'); showError(`token ${v.token} takes up to 8 hex digits`); return; }
    send('variable', {token: v.token, word: `0x${digits}`});
  } else {
    const value = Number(text);
    if (text === '' || !Number.isFinite(value)) { input.classList.add('invalid'); showError(`token ${v.token} takes a number`); return; }
    send('variable', {token: v.token, value});
  }
}

function setModel(m, text, input) {
  const value = Number(text);
  if (text === '' || !Number.isFinite(value)) { input.classList.add('invalid'); showError(`${m.meaning} takes a number`); return; }
  send('variable', {name: m.name, value});
}

// ---- State from the bench ----

// The first message on a socket: the whole state. A panel loaded afresh meanwhile (its
// identity changed) is another layout: the page starts over.
function hello(s) {
  if (s.identity !== page.panel.identity) { location.reload(); return; }
  const newest = s.events.length ? s.events[s.events.length - 1].number : 0;
  if (newest < page.eventsSeen) {  // another run of the bench: its log starts again
    $('events').textContent = '';
    page.eventsSeen = 0;
  }
  page.state = {};
  page.version = 0;
  apply(s);
}

// A state, whole or only what changed: each field present is new.
function apply(s) {
  if (!s || typeof s.version !== 'number' || s.version < page.version) return;
  page.version = s.version;
  for (const key of ['cycle', 'paused', 'night', 'rate']) if (key in s) page.state[key] = s[key];
  const state = page.state;
  document.body.classList.toggle('night', !!state.night);
  if (!page.controlsPending) {
    $('night').checked = !!state.night;
    $('pause').checked = !!state.paused;
  }
  $('step').disabled = !state.paused;
  showStatus();
  for (const v of s.variables || []) {
    const row = page.variableRows.get(v.token);
    if (row && !row.input.dataset.editing) row.input.value = v.text;
  }
  for (const m of s.model || []) {
    const row = page.modelRows.get(m.name);
    if (!row) continue;
    if (row.info.editable) { if (!row.readout.dataset.editing) row.readout.value = m.text; }
    else row.readout.textContent = m.text;
  }
  if (s.events) logEvents(s.events);
}

function showStatus(problem) {
  const state = page.state;
  $('status').textContent = problem || (state.cycle === undefined ? ''
    : state.paused ? `paused at cycle ${state.cycle}` : `cycle ${state.cycle}, ${state.rate.toFixed(1)} a second`);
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

// A picture, whole or a rectangle of it, as raw pixels: put on the gauge's canvas as it is.
function showPicture(p) {
  const canvas = page.canvases[p.gauge];
  if (!canvas) return;
  if (p.base !== 0 && canvas.dataset.picture !== String(p.base)) {
    page.live.reopen();  // a change to a picture this canvas does not show: take them all afresh
    return;
  }
  if (p.base === 0 && (canvas.width !== p.width || canvas.height !== p.height)) {
    canvas.width = p.width;
    canvas.height = p.height;
  }
  if (p.rect.width > 0 && p.rect.height > 0) {
    canvas.getContext('2d').putImageData(new ImageData(p.pixels, p.rect.width, p.rect.height), p.rect.x, p.rect.y);
  }
  canvas.dataset.picture = String(p.version);
}

// ---- The mouse, as the simulator passes it to a gauge ----

function gaugePoint(canvas, gauge, event) {
  const rect = canvas.getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - rect.left) * gauge.width / rect.width),
    y: Math.floor((event.clientY - rect.top) * gauge.height / rect.height),
  };
}

// The first child area in list order that holds the point, as the host finds it.
function areaAt(gauge, p) {
  return gauge.areas.find((a) => p.x >= a.x && p.x < a.x + a.width && p.y >= a.y && p.y < a.y + a.height) || null;
}

function mouse(body) {
  page.mouseChain = page.mouseChain.then(() => send('mouse', body)).catch(() => {});
  return page.mouseChain;
}

function attachMouse(canvas, gauge) {
  let held = null;  // {point, timer, pending: [points], queued}
  let tooltipTimer = 0;
  const tooltip = $('tooltip');

  const hideTooltip = () => { clearTimeout(tooltipTimer); tooltip.hidden = true; };
  canvas.addEventListener('pointermove', (e) => {
    const p = gaugePoint(canvas, gauge, e);
    const area = held ? held.area : areaAt(gauge, p);
    canvas.className = area && area.cursor !== 'none' ? `cursor-${area.cursor}` : '';
    if (held && held.area && held.area.drag) {
      held.pending.push([p.x, p.y]);
      if (!held.queued) {
        held.queued = true;
        const h = held;  // the move goes after what is queued, with every point passed meanwhile
        page.mouseChain = page.mouseChain.then(() => {
          h.queued = false;
          const points = h.pending.splice(0);
          return points.length ? send('mouse', {gauge: gauge.id, action: 'move', points}) : null;
        }).catch(() => {});
      }
    }
    if (gauge.tooltip && !held) {
      tooltip.style.left = `${e.clientX + 12}px`;
      tooltip.style.top = `${e.clientY + 18}px`;
      if (tooltip.hidden) {
        clearTimeout(tooltipTimer);
        tooltipTimer = setTimeout(() => { tooltip.textContent = gauge.tooltip; tooltip.hidden = false; }, TOOLTIP_DELAY_MS);
      }
    }
  });
  canvas.addEventListener('pointerleave', () => { if (!held) canvas.className = ''; hideTooltip(); });
  canvas.addEventListener('pointerdown', (e) => {
    if (e.button !== 0 || held) return;
    hideTooltip();
    const p = gaugePoint(canvas, gauge, e);
    const area = areaAt(gauge, p);
    if (!area) return;
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    held = {area, point: p, timer: 0, pending: [], queued: false};
    mouse({gauge: gauge.id, action: 'down', x: p.x, y: p.y});
    if (area.repeat) {
      const h = held;
      const repeat = () => {
        mouse({gauge: gauge.id, action: 'repeat', x: h.point.x, y: h.point.y});
        h.timer = setTimeout(repeat, REPEAT_EVERY_MS);
      };
      h.timer = setTimeout(repeat, REPEAT_DELAY_MS);
    }
  });
  const release = () => {
    if (!held) return;
    clearTimeout(held.timer);
    held = null;
    mouse({gauge: gauge.id, action: 'up'});
  };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('lostpointercapture', release);
}

// ---- Switches ----

async function control(action) {
  page.controlsPending += 1;
  try {
    return await send('control', {action});
  } finally {
    page.controlsPending -= 1;
  }
}

async function start() {
  $('night').addEventListener('change', (e) => control(e.target.checked ? 'night' : 'day'));
  $('pause').addEventListener('change', (e) => control(e.target.checked ? 'pause' : 'run'));
  $('step').addEventListener('click', () => control('step'));
  $('reset').addEventListener('click', () => control('reset'));
  $('approach').addEventListener('click', () => control('approach'));
  window.addEventListener('resize', () => { if (page.panel) layout(); });
  for (;;) {
    try {
      page.panel = await api('/api/panel');
      break;
    } catch (e) {
      showError(`cannot read the panel from the bench: ${e.message}`);
      await new Promise((resolve) => setTimeout(resolve, 2000));
    }
  }
  buildSide();
  buildScreen();
  page.live = new LiveSocket({
    hello, state: apply, picture: showPicture, error: showError,
    status: (problem) => showStatus(problem),
  });
  document.body.dataset.ready = '1';
}

start();
