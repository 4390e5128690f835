// Editing the layout: while Edit is on, clicks go to the layout, not to the gauges. A
// click selects what is on top under the pointer, found from the boxes and the drawing
// order (a gauge, a missing gauge's outline, else the window); a second click at the same
// point selects what lies under that. A drag moves it, a handle resizes it (Shift keeps a
// gauge's aspect), the arrow keys nudge it (Shift: by ten), Delete removes it. Gauges are
// placed in their window's units as the file holds them; windows on the simulator's
// screen, written as fractions of it; the selected window's keys are edited in a small
// form. Every edit goes to the bench at once; undo and redo set the file's text back to
// the version before or after an edit, byte for byte (a run of nudges is one step). Save
// writes the file, and says what the bench heard of it changing on disk.

import { $, element, plural } from './screen.js';
import { Palette } from './palette.js';
import { WindowForm } from './window-form.js';

const DRAG_THRESHOLD_PX = 3;
const HANDLES = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];
const HANDLE_REACH_PX = { mouse: 7, touch: 18 };  // how near a handle a press takes it
const SAME_POINT_PX = 4;                         // a second click this near picks what lies under
const NUDGE_RUN_MS = 1000;                       // nudges of one thing this close are one undo step
const UNSIZED_MISSING = 40;
// The bench's words for an edit made from a layout version another page has edited past.
const CHANGED_ELSEWHERE = 'the layout changed in another page';

const windowName = (number) => `Window${String(number).padStart(2, '0')}`;
const refKey = (ref) => (ref ? `${ref.kind === 'window' ? 'w' : 'g'}${ref.window}/${(ref.key || '').toLowerCase()}` : '');
const inside = (p, b) => p.x >= b.x && p.x < b.x + b.width && p.y >= b.y && p.y < b.y + b.height;

export class Editor {
  // context: screen, send(type, body) (a request over the live socket: resolves with its
  // answer, rejects with the bench's one-line reason), install(description), reload() (reads
  // the layout afresh: resolves with it), panel(), notice (the header's notice line).
  constructor(context) {
    this.context = context;
    this.screen = context.screen;
    this.notice = context.notice;
    this.on = false;
    this.selected = null;     // {kind: 'gauge' | 'missing', window, key} or {kind: 'window', window}
    this.drag = null;
    this.lastPick = null;     // {x, y, selected}: where the last click picked
    this.undoStack = [];      // {before, after, label, run}: layout versions whose texts the bench keeps
    this.redoStack = [];
    this.chain = Promise.resolve();
    this.inFlight = 0;
    this.expectedVersion = null;  // the layout version after this page's last edit
    this.identity = null;         // of the panel the history is of
    this.nudge = null;
    this.run = null;              // the run of nudges going on: {ref, last, id}
    this.runs = 0;
    this.disk = null;             // what the bench last said of the file on disk
    this.keptChange = 0;          // a change on disk the user chose to keep their layout over
    this.pointer = null;          // the last place of the pointer over the screen
    this.selection = element('div', 'selection');
    this.selection.hidden = true;
    for (const dir of HANDLES) {
      const handle = element('span', `handle ${dir}`);
      handle.dataset.dir = dir;
      this.selection.appendChild(handle);
    }
    this.screen.stage.appendChild(this.selection);
    this.palette = new Palette({
      screen: this.screen,
      add: (gauge, window, x, y) => this.add(gauge, window, x, y),
      nearSelection: (gauge) => this.addNearSelection(gauge),
      snap: (v) => this.snap(v),
      say: (text) => this.say(text),
    });
    this.form = new WindowForm($('window-form'), (window, key, value) => this.setWindowKey(window, key, value));
    this.screen.stage.addEventListener('pointerdown', (e) => this.pointerDown(e));
    this.screen.stage.addEventListener('pointermove', (e) => this.pointerMove(e));
    this.screen.stage.addEventListener('pointerup', (e) => this.pointerUp(e));
    this.screen.stage.addEventListener('pointercancel', () => this.cancelDrag());
    this.screen.view.addEventListener('pointermove', (e) => { this.pointer = { x: e.clientX, y: e.clientY }; });
    this.screen.view.addEventListener('pointerleave', () => { this.pointer = null; });
    document.addEventListener('keydown', (e) => this.key(e));
    $('copy-line').addEventListener('click', () => this.copyLine());
    $('delete').addEventListener('click', () => this.remove());
    $('undo').addEventListener('click', () => this.undo());
    $('redo').addEventListener('click', () => this.redo());
    $('save').addEventListener('click', () => this.save());
    $('add-window').addEventListener('click', () => this.addWindow());
    $('new-window-title').addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); this.addWindow(); } });
    $('snap').addEventListener('change', () => this.showGrid());
    $('grid').addEventListener('change', () => this.showGrid());
  }

  // On and off at the zoom it is at, the point under the pointer (else the middle of the
  // view) kept where it is, though the edit bar takes room from the screen or gives it back.
  setOn(on) {
    const view = this.screen.view.getBoundingClientRect();
    const at = this.pointer || { x: view.left + view.width / 2, y: view.top + Math.min(view.height, innerHeight - view.top) / 2 };
    this.screen.keepPoint(at.x, at.y, () => {
      this.on = on;
      this.screen.editing = on;
      this.screen.tooltip.hide();
      document.body.classList.toggle('editing', on);
      $('edit').setAttribute('aria-pressed', String(on));
      $('edit-bar').hidden = !on;
    });
    if (!on) this.cancelDrag();
    const panel = this.context.panel();
    if (on && panel?.read_only) this.say('This panel is read-only: edits show here at once, but cannot be saved.');
  }

  say(text) {
    $('edit-status').textContent = text;
  }

  fileName() {
    return this.context.panel()?.panel.file || 'the file';
  }

  // ---- After every build and layout ----

  built(panel) {
    const restarted = this.identity !== null && panel.identity !== this.identity;
    const back = this.expectedVersion !== null && panel.layout_version < this.expectedVersion;
    if (restarted || back) {
      // Another panel, or the same started afresh: nothing picked or undone carries over to it.
      this.select(null);
      this.forgetHistory('The bench started afresh: undo starts again from here.');
      this.expectedVersion = panel.layout_version;
    } else if (this.inFlight === 0) {
      if (this.expectedVersion !== null && panel.layout_version !== this.expectedVersion) {
        this.forgetHistory('The layout was changed from another page: undo starts again from here.');
      }
      this.expectedVersion = panel.layout_version;
    }
    this.identity = panel.identity;
    if (this.selected && !this.item(this.selected)) this.select(null);
    this.palette.built(panel);
    this.showForm();
    this.updateButtons();
  }

  laidOut() {
    this.showSelection();
    this.showGrid();
  }

  forgetHistory(why) {
    if (why && (this.undoStack.length || this.redoStack.length)) this.say(why);
    this.undoStack = [];
    this.redoStack = [];
    this.run = null;
    this.updateButtons();
  }

  stateChanged(state) {
    if ('unsaved' in state) {
      $('save').textContent = state.unsaved ? `Save (${plural(state.unsaved, 'line')})` : 'Save';
    }
    if ('disk' in state) this.diskChanged(state.disk, state.type === 'hello');
  }

  updateButtons() {
    const item = this.selected && this.item(this.selected);
    $('copy-line').disabled = !item || item.kind === 'window';
    $('delete').disabled = !item;
    $('delete').title = item?.kind === 'window' ? 'Remove the selected window and its gauges (Delete)' : 'Remove the selected gauge (Delete)';
    $('undo').disabled = this.undoStack.length === 0;
    $('redo').disabled = this.redoStack.length === 0;
    $('undo').title = this.undoStack.length ? `Undo ${this.undoStack.at(-1).label} (Ctrl+Z)` : 'Undo (Ctrl+Z)';
    $('redo').title = this.redoStack.length ? `Redo ${this.redoStack.at(-1).label} (Ctrl+Shift+Z)` : 'Redo (Ctrl+Shift+Z)';
  }

  // ---- What there is to select ----

  // A window's gauges and missing outlines in their drawing order (by their number), each
  // with its box in the window's units.
  itemsOf(w) {
    const panel = this.screen.panel;
    const items = w.gauges.map((id) => {
      const g = panel.gauges[id];
      return { kind: 'gauge', key: g.key, window: w.number, slot: g.slot, box: g.box, id, name: g.name, line: g.line_text };
    });
    for (const m of panel.missing) {
      if (m.window !== w.number || (!m.box && m.x === null)) continue;
      const box = m.box || { x: m.x, y: m.y, width: UNSIZED_MISSING, height: UNSIZED_MISSING };
      items.push({ kind: 'missing', key: m.key, window: w.number, slot: m.slot, box, name: m.name, line: m.line_text });
    }
    return items.sort((a, b) => a.slot - b.slot);
  }

  windowItem(w) {
    return { kind: 'window', window: w.number, box: w.rect, name: w.title || windowName(w.number), info: w };
  }

  item(ref) {
    const w = this.screen.panel && this.screen.windowInfo(ref.window);
    if (!w) return null;
    if (ref.kind === 'window') return this.windowItem(w);
    return this.itemsOf(w).find((i) => i.key.toLowerCase() === ref.key.toLowerCase()) || null;
  }

  // Everything under a point of the page, the one drawn on top first: the shown windows
  // from the top one down, in each its gauges from the last drawn, then the window itself.
  hitList(clientX, clientY) {
    const list = [];
    const windows = this.screen.shownWindows().slice().sort((a, b) => b.order - a.order);
    const z = this.screen.zoom, o = this.screen.origin, stage = this.screen.stage.getBoundingClientRect();
    const onScreen = { x: (clientX - stage.left) / z + o.x, y: (clientY - stage.top) / z + o.y };
    for (const w of windows) {
      if (!inside(onScreen, w.rect)) continue;
      const p = { x: (onScreen.x - w.rect.x) * w.units.width / w.rect.width, y: (onScreen.y - w.rect.y) * w.units.height / w.rect.height };
      list.push(...this.itemsOf(w).filter((i) => inside(p, i.box)).reverse(), this.windowItem(w));
    }
    return list;
  }

  select(item) {
    const ref = item ? (item.kind === 'window' ? { kind: 'window', window: item.window } : { kind: item.kind, window: item.window, key: item.key }) : null;
    if (refKey(ref) !== refKey(this.selected)) this.nudge = null;
    this.selected = ref;
    this.showSelection();
    this.showForm();
    this.updateButtons();
  }

  showForm() {
    const item = this.selected && this.item(this.selected);
    this.form.show(item && item.kind === 'window' ? item.info : null);
  }

  // The selection's outline: over a gauge in its window's units, over a window on the screen.
  placeOf(item, box) {
    const z = this.screen.zoom, o = this.screen.origin;
    if (item.kind === 'window') return { left: (box.x - o.x) * z, top: (box.y - o.y) * z, width: box.width * z, height: box.height * z };
    const w = this.screen.windowInfo(item.window);
    const s = this.screen.scaleOf(w);
    return { left: (w.rect.x - o.x) * z + box.x * s.x, top: (w.rect.y - o.y) * z + box.y * s.y, width: box.width * s.x, height: box.height * s.y };
  }

  showSelection(box) {
    const item = this.selected && this.item(this.selected);
    this.selection.hidden = !this.on || !item || !this.screen.shown.get(item.window);
    this.selection.classList.toggle('of-window', item?.kind === 'window');
    const line = $('edit-line');
    if (!item) {
      line.textContent = 'Click a gauge or a window to select it; click again for what lies under it.';
      line.title = 'Drag it to move it, or a handle to resize it (Shift keeps a gauge\'s aspect); the arrow keys nudge it.';
      line.classList.add('dim');
      return;
    }
    line.classList.remove('dim');
    line.title = '';
    box ||= item.box;
    if (item.kind === 'window') {
      const w = item.info;
      const where = `${box.width} x ${box.height} pixels at ${box.x},${box.y} of the screen`;
      line.textContent = `[${windowName(w.number)}]${w.title ? ` ${w.title}` : ''}: ${where}, ${w.units.width} x ${w.units.height} units`;
    } else if (box === item.box) {
      line.textContent = item.line;
    } else {
      line.textContent = `${item.key}: x ${box.x}, y ${box.y}, ${box.width} x ${box.height} (window units)`;
    }
    if (this.selection.hidden) return;
    const p = this.placeOf(item, box);
    Object.assign(this.selection.style, { left: `${p.left}px`, top: `${p.top}px`, width: `${p.width}px`, height: `${p.height}px` });
  }

  // Shows the box the item is being dragged to, before the bench has it.
  preview(item, box) {
    if (item.kind === 'window') {
      const div = this.screen.windows.get(item.window)?.div;
      const p = this.placeOf(item, box);
      if (div) Object.assign(div.style, { left: `${p.left}px`, top: `${p.top}px`, width: `${p.width}px`, height: `${p.height}px` });
    } else {
      const el = this.screen.itemElement(item);
      if (el) this.screen.placeItem(el, this.screen.windowInfo(item.window), box);
    }
    this.showSelection(box);
  }

  // Puts everything back where the description has it (an edit refused).
  unpreview() {
    if (this.screen.panel) this.screen.layout();
    this.showForm();
  }

  showGrid() {
    const size = this.gridSize();
    for (const w of this.screen.panel?.windows || []) {
      const div = this.screen.windows.get(w.number).div;
      let grid = div.querySelector(':scope > .grid');
      if (!this.on || !size) { grid?.remove(); continue; }
      if (!grid) { grid = element('div', 'grid'); div.appendChild(grid); }
      const s = this.screen.scaleOf(w);
      grid.style.backgroundSize = `${size * s.x}px ${size * s.y}px`;
    }
  }

  gridSize() {
    if (!$('snap').checked) return 0;
    const size = Math.round(Number($('grid').value));
    return Number.isFinite(size) && size >= 1 ? Math.min(size, 1000) : 0;
  }

  snap(v) {
    const size = this.gridSize();
    return size ? Math.round(v / size) * size : Math.round(v);
  }

  // ---- The mouse (or a finger) on the layout ----

  // The handle of the selection a press at this point takes, by where the handles are.
  handleAt(clientX, clientY, pointerType) {
    if (this.selection.hidden) return null;
    const r = this.selection.getBoundingClientRect();
    const reach = HANDLE_REACH_PX[pointerType] || HANDLE_REACH_PX.mouse;
    let best = null, nearest = Infinity;
    for (const dir of HANDLES) {
      const x = dir.includes('w') ? r.left : dir.includes('e') ? r.right : (r.left + r.right) / 2;
      const y = dir.includes('n') ? r.top : dir.includes('s') ? r.bottom : (r.top + r.bottom) / 2;
      const d = Math.max(Math.abs(clientX - x), Math.abs(clientY - y));
      if (d <= reach && d < nearest) { best = dir; nearest = d; }
    }
    return best;
  }

  pointerDown(e) {
    if (!this.on || e.button !== 0 || !this.screen.panel) return;
    e.preventDefault();
    let item = this.selected && this.item(this.selected);
    const dir = item && this.handleAt(e.clientX, e.clientY, e.pointerType);
    let cycle = null;
    if (!dir) {
      const list = this.hitList(e.clientX, e.clientY);
      const last = this.lastPick;
      const again = last && Math.abs(e.clientX - last.x) <= SAME_POINT_PX && Math.abs(e.clientY - last.y) <= SAME_POINT_PX &&
        last.selected === refKey(this.selected) && list.some((i) => refKey(i) === last.selected);
      if (again) {
        cycle = list;  // a click here picks what lies under the selected one; a drag moves the selected one
      } else {
        item = list[0] || null;
        this.select(item);
        this.lastPick = item ? { x: e.clientX, y: e.clientY, selected: refKey(item) } : null;
      }
    }
    if (!item) return;
    this.screen.stage.setPointerCapture(e.pointerId);
    this.drag = { item, dir, cycle, x: e.clientX, y: e.clientY, start: { ...item.box }, box: item.box, moved: false };
  }

  pointerMove(e) {
    const d = this.drag;
    if (!d) return;
    const dx = e.clientX - d.x, dy = e.clientY - d.y;
    if (!d.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD_PX) return;
    d.moved = true;
    if (d.item.kind === 'window') {
      const z = this.screen.zoom;
      d.box = d.dir ? this.resized(d.start, d.dir, dx / z, dy / z, false, Math.round)
        : { ...d.start, x: Math.round(d.start.x + dx / z), y: Math.round(d.start.y + dy / z) };
    } else {
      const s = this.screen.scaleOf(this.screen.windowInfo(d.item.window));
      d.box = d.dir ? this.resized(d.start, d.dir, dx / s.x, dy / s.y, e.shiftKey, (v) => this.snap(v))
        : { ...d.start, x: this.snap(d.start.x + dx / s.x), y: this.snap(d.start.y + dy / s.y) };
    }
    this.preview(d.item, d.box);
  }

  pointerUp() {
    const d = this.drag;
    this.drag = null;
    if (!d) return;
    if (!d.moved) {
      if (d.cycle) {
        const at = d.cycle.findIndex((i) => refKey(i) === refKey(this.selected));
        const next = d.cycle[(at + 1) % d.cycle.length];
        this.select(next);
        this.lastPick = { ...this.lastPick, selected: refKey(next) };
      }
      return;
    }
    this.lastPick = null;
    const b = d.box, a = d.start;
    if (b.x === a.x && b.y === a.y && b.width === a.width && b.height === a.height) return;
    const item = d.item;
    if (item.kind === 'window') {
      const size = d.dir ? { width: b.width, height: b.height } : {};
      this.edit({ action: 'place_window', window: item.window, x: b.x, y: b.y, ...size },
        `the ${d.dir ? 'resize' : 'move'} of ${windowName(item.window)}`);
    } else if (d.dir) {
      this.edit({ action: 'resize', window: item.window, key: item.key, x: b.x, y: b.y, width: b.width, height: b.height }, `the resize of ${item.key}`);
    } else {
      this.edit({ action: 'move', window: item.window, key: item.key, x: b.x, y: b.y }, `the move of ${item.key}`);
    }
  }

  cancelDrag() {
    if (!this.drag) return;
    this.drag = null;
    this.unpreview();
  }

  // A box with the edges the handle moves moved by (du, dv), at least one a side, each edge
  // rounded by `round` (the grid, or whole pixels).
  resized(start, dir, du, dv, keepAspect, round) {
    let left = start.x, top = start.y, right = start.x + start.width, bottom = start.y + start.height;
    if (dir.includes('w')) left = Math.min(round(left + du), right - 1);
    if (dir.includes('e')) right = Math.max(round(right + du), left + 1);
    if (dir.includes('n')) top = Math.min(round(top + dv), bottom - 1);
    if (dir.includes('s')) bottom = Math.max(round(bottom + dv), top + 1);
    if (keepAspect) {
      const aspect = start.width / start.height;
      const horizontal = dir.includes('e') || dir.includes('w'), vertical = dir.includes('n') || dir.includes('s');
      let width = right - left, height = bottom - top;
      // A corner follows the edge that moved the more; a side sets the other side after it.
      if (horizontal && (!vertical || width / start.width >= height / start.height)) height = width / aspect;
      else width = height * aspect;
      width = Math.max(1, Math.round(width));
      height = Math.max(1, Math.round(height));
      if (dir.includes('w')) left = right - width; else right = left + width;
      if (dir.includes('n')) top = bottom - height; else bottom = top + height;
    }
    return { x: left, y: top, width: right - left, height: bottom - top };
  }

  // ---- Keys ----

  key(e) {
    if (!this.on || e.defaultPrevented) return;
    const target = e.target;
    if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement) return;
    const ctrl = e.ctrlKey || e.metaKey;
    const k = e.key.toLowerCase();
    if (ctrl && (k === 'z' || k === 'y')) {
      e.preventDefault();
      if (k === 'y' || e.shiftKey) this.redo(); else this.undo();
      return;
    }
    if (ctrl || e.altKey) return;
    const steps = { arrowleft: [-1, 0], arrowright: [1, 0], arrowup: [0, -1], arrowdown: [0, 1] }[k];
    if (steps && this.selected) {
      e.preventDefault();
      const by = e.shiftKey ? 10 : 1;
      this.nudgeBy(steps[0] * by, steps[1] * by);
    } else if ((k === 'delete' || k === 'backspace') && this.selected) {
      e.preventDefault();
      this.remove();
    } else if (k === 'escape') {
      if (this.drag) this.cancelDrag(); else this.select(null);
    }
  }

  // Nudges pile up while one is on its way: the next request takes them all. Nudges of one
  // thing, each within a second of the one before, are one undo step.
  nudgeBy(dx, dy) {
    const item = this.item(this.selected);
    if (!item) return;
    const ref = refKey(item);
    const now = performance.now();
    if (!this.run || this.run.ref !== ref || now - this.run.last > NUDGE_RUN_MS) this.run = { ref, id: ++this.runs };
    this.run.last = now;
    const from = this.nudge && this.nudge.ref === ref ? this.nudge.box : item.box;
    const box = { ...from, x: from.x + dx, y: from.y + dy };
    this.preview(item, box);
    if (this.nudge && !this.nudge.sent && this.nudge.ref === ref) {
      this.nudge.box = box;
      return;
    }
    const nudge = { ref, item, box, sent: false };
    this.nudge = nudge;
    const label = item.kind === 'window' ? `the move of ${windowName(item.window)}` : `the move of ${item.key}`;
    this.edit(() => {
      nudge.sent = true;
      const b = nudge.box;
      return item.kind === 'window' ? { action: 'place_window', window: item.window, x: b.x, y: b.y }
        : { action: 'move', window: item.window, key: item.key, x: b.x, y: b.y };
    }, label, () => { if (this.nudge === nudge) this.nudge = null; }, this.run.id);
  }

  // ---- Edits, one after another ----

  // Sends an edit (a body, or a function that makes it when its turn comes) with the layout
  // version it was made from; an edit of the file gets an undo step, or joins the last one
  // where it is of the same run; `done(answer)` runs after it is taken (null: refused). One
  // refused because another page edited first reads the layout again, and history starts
  // over from it: an undo never throws the other page's edit away.
  edit(body, label, done, run) {
    this.inFlight += 1;
    this.chain = this.chain.then(async () => {
      const made = typeof body === 'function' ? body() : body;
      const request = this.expectedVersion === null ? made : { ...made, from_layout_version: this.expectedVersion };
      try {
        const answer = (await this.context.send('layout', request)).description;
        this.took(answer, request, label, run);
        if (done) done(answer);
      } catch (err) {
        if (done) done(null);
        this.unpreview();
        if (err.message.startsWith(CHANGED_ELSEWHERE)) await this.readAgain();
        else this.say(`Not done: ${err.message}`);
      }
    }).finally(() => { this.inFlight -= 1; });
    return this.chain;
  }

  async readAgain() {
    this.undoStack = [];
    this.redoStack = [];
    this.run = null;
    this.updateButtons();
    try {
      const description = await this.context.reload();
      this.expectedVersion = description.layout_version;
      this.say('Not done: the layout changed in another page; it was read again, and undo starts again from here.');
    } catch (err) {
      this.say(`Not done: the layout changed in another page, and cannot be read again: ${err.message}`);
    }
  }

  took(answer, request, label, run) {
    const version = answer.layout_version;
    if (request.action === 'reload') {
      this.forgetHistory();
      this.select(null);
    } else if (this.expectedVersion !== null && version !== this.expectedVersion + 1) {
      this.forgetHistory('The layout was changed from another page: undo starts again from here.');
    }
    this.expectedVersion = version;
    if (!['restore', 'screen', 'reload'].includes(request.action)) {
      const last = this.undoStack.at(-1);
      if (run && last && last.run === run && last.after === version - 1 && this.redoStack.length === 0) {
        last.after = version;
      } else {
        this.undoStack.push({ before: version - 1, after: version, label, run });
        this.redoStack = [];
      }
      this.say('');
    }
    if (request.action === 'add') this.selected = { kind: 'gauge', window: request.window, key: answer.key };
    if (request.action === 'add_window') this.selected = { kind: 'window', window: answer.window };
    if (request.action === 'remove' || request.action === 'remove_window') this.selected = null;
    this.context.install(answer);
    this.showSelection();
    this.showForm();
    this.updateButtons();
  }

  remove() {
    const item = this.selected && this.item(this.selected);
    if (!item) return;
    if (item.kind === 'window') {
      const count = item.info.gauges.length + item.info.missing.length;
      this.edit({ action: 'remove_window', window: item.window },
        `the removal of ${windowName(item.window)} (${item.name}) and ${plural(count, 'gauge')}`);
    } else {
      this.edit({ action: 'remove', window: item.window, key: item.key }, `the removal of ${item.key}`);
    }
  }

  // `gauge`: {name, line: {width?, height?}} as the palette has it.
  add(gauge, window, x, y) {
    this.edit({ action: 'add', window, name: gauge.name, x, y, ...(gauge.line || {}) }, `the addition of ${gauge.name}`);
  }

  // Added without a drag: into the selected gauge's window, else the first shown, centred.
  addNearSelection(gauge) {
    const shown = this.screen.shownWindows();
    const w = (this.selected && this.screen.windowInfo(this.selected.window)) || shown[0];
    if (!w) { this.say('No window is shown to add a gauge to.'); return; }
    this.add(gauge, w.number, this.snap((w.units.width - gauge.width) / 2), this.snap((w.units.height - gauge.height) / 2));
  }

  setWindowKey(window, key, value) {
    return this.edit({ action: 'set_window', window, key, value },
      value === null ? `the clearing of ${key} of ${windowName(window)}` : `${key}=${value} of ${windowName(window)}`);
  }

  // A new window a quarter of the screen each way, in its middle, in units at the main
  // window's scale; shown, and selected, for its keys to follow.
  addWindow() {
    const panel = this.context.panel();
    if (!panel) return;
    const title = $('new-window-title').value.trim() || 'New window';
    const main = panel.windows[0];
    const perUnit = main ? main.rect.width / main.units.width : 1;
    const width = Math.max(1, Math.round(panel.screen.width / 4 / perUnit));
    const height = Math.max(1, Math.round(panel.screen.height / 4 / perUnit));
    this.edit({
      action: 'add_window', title,
      settings: [['size_mm', `${width},${height}`], ['window_pos', '0.375,0.375'], ['visible', '1']],
    }, `the addition of the window ${title}`, (answer) => {
      if (!answer) return;
      $('new-window-title').value = '';
      this.screen.shown.set(answer.window, true);
      this.screen.layout();
    });
  }

  undo() { this.replay(this.undoStack, this.redoStack, 'before', 'Undone'); }

  redo() { this.replay(this.redoStack, this.undoStack, 'after', 'Redone'); }

  // Sets the text back to the layout version `which` (before: an undo; after: a redo) of
  // the last step of `from`; taken, the step goes onto `to`, else back onto `from`.
  replay(from, to, which, said) {
    const step = from.pop();
    if (!step) return;
    this.run = null;
    this.edit({ action: 'restore', layout_version: step[which] }, `${said} ${step.label}`, (answer) => {
      (answer ? to : from).push(step);
      if (answer) this.say(`${said}: ${step.label}.`);
      this.updateButtons();
    });
  }

  setScreen(width, height) {
    return this.edit({ action: 'screen', width, height }, 'the screen');
  }

  async copyLine() {
    const item = this.selected && this.item(this.selected);
    if (!item || item.kind === 'window') return;
    try {
      await navigator.clipboard.writeText(item.line);
      this.say('Line copied.');
    } catch (_) {  // no clipboard here (a page not served from this machine): select it instead
      const range = document.createRange();
      range.selectNodeContents($('edit-line'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      this.say('The line is selected: press Ctrl+C to copy it.');
    }
  }

  // ---- The file: saved, changed on disk ----

  async save() {
    await this.chain;  // what is on its way is part of what is saved
    const d = this.disk;
    if (d && d.changed && this.keptChange === d.changed) {
      const file = this.fileName();
      this.notice.show('disk', `${file} changed on disk since it was read. Saving writes this layout over it; ${file}.bak keeps what is there now.`, [
        { label: 'Write over it', run: () => { this.notice.hide('disk'); this.saveNow(true); } },
        { label: 'Cancel', run: () => this.notice.hide('disk') },
      ]);
      return;
    }
    return this.saveNow(false);
  }

  async saveNow(overChanged) {
    try {
      const answer = await this.context.send('save', overChanged ? { over_changed: true } : {});
      const file = answer.file.split(/[\\/]/).pop();
      if (!answer.written) {
        this.say(`Nothing to save: ${file} holds this layout already.`);
        return;
      }
      const what = answer.changes.map((c) => `line ${c.line} ${c.key}${c.after === null ? ' removed' : c.before === null ? ' added'
        : c.renumbered ? ` renumbered from ${c.was_key}` : c.was_key ? ` (was ${c.was_key})` : ''}`);
      const over = answer.over_changed ? ` over the file changed on disk (${file}.bak holds what was there)` : '';
      const lines = answer.changes.length ? `: ${plural(answer.changes.length, 'line')} changed (${what.join(', ')})` : '';
      this.say(`Saved ${file}${over}${lines}.${answer.notes.map((n) => ` ${n}.`).join('')}`);
      $('edit-status').title = answer.file;
      this.keptChange = 0;
    } catch (err) {
      this.say(`Not saved: ${err.message}`);
    }
  }

  // What the bench says of the file on disk: loaded at once (nothing was unsaved), or
  // changed under unsaved edits, when the page offers to load it or to keep this layout.
  diskChanged(disk, first) {
    const before = this.disk;
    this.disk = disk;
    const file = this.fileName();
    if (first || !before) {
      if (!disk.changed) this.notice.hide('disk');
    } else if (disk.loaded > before.loaded) {
      this.expectedVersion = null;  // the layout that comes is the file's, not another page's
      this.forgetHistory();
      this.notice.show('loaded', `${file} changed on disk and was loaded: undo starts again from here.`);
    }
    if (!disk.changed) {
      this.keptChange = 0;
      this.notice.hide('disk');
      return;
    }
    if (disk.changed === this.keptChange || (before && before.changed === disk.changed && !first)) return;
    const load = { label: 'Load the file (drop my edits)', run: () => this.reload() };
    const keep = {
      label: 'Keep mine',
      run: () => {
        this.keptChange = disk.changed;
        this.notice.hide('disk');
        this.say(`This layout is kept: Save writes it over ${file} as it is on disk now, after asking.`);
      },
    };
    if (disk.problem) {
      this.notice.show('disk', `${file} changed on disk and cannot be loaded: ${disk.problem}.`, [keep]);
    } else {
      this.notice.show('disk', `${file} changed on disk, and this layout has edits not saved.`, [load, keep]);
    }
  }

  reload() {
    this.notice.hide('disk');
    this.edit({ action: 'reload' }, 'the load of the file', (answer) => {
      if (answer) this.notice.show('loaded', `Loaded ${this.fileName()} as it is on disk: the edits not saved are dropped.`);
    });
  }
}
