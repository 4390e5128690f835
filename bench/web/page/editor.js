// Editing the layout: while Edit is on, clicks go to the layout, not to the gauges. A
// click selects a gauge (or a missing gauge's outline) and shows its line; a drag moves
// it, a handle resizes it (Shift keeps its aspect), the arrow keys nudge it by one unit
// (Shift: ten), Delete removes it; gauges are dragged in from the palette. Every edit
// goes to the bench's layout interface at once, in the window's units as the file holds
// them; undo and redo set the file's text back to the version before or after an edit,
// byte for byte. Save writes the file.

import { plural } from './screen.js';

const DRAG_THRESHOLD_PX = 3;
const HANDLES = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

const $ = (id) => document.getElementById(id);

export class Editor {
  // context: screen, send(type, body) (a request over the live socket: resolves with its
  // answer, rejects with the bench's one-line reason), install(description), panel().
  constructor(context) {
    this.context = context;
    this.screen = context.screen;
    this.on = false;
    this.selected = null;     // {window, key}
    this.drag = null;
    this.undoStack = [];      // {before, after, label}: layout versions whose texts the bench keeps
    this.redoStack = [];
    this.chain = Promise.resolve();
    this.inFlight = 0;
    this.expectedVersion = null;  // the layout version after this page's last edit
    this.nudge = null;
    this.paletteNames = '';
    this.selection = element('div', 'selection');
    this.selection.hidden = true;
    for (const dir of HANDLES) {
      const handle = element('span', `handle ${dir}`);
      handle.dataset.dir = dir;
      this.selection.appendChild(handle);
    }
    this.screen.stage.appendChild(this.selection);
    this.screen.stage.addEventListener('pointerdown', (e) => this.pointerDown(e));
    this.screen.stage.addEventListener('pointermove', (e) => this.pointerMove(e));
    this.screen.stage.addEventListener('pointerup', (e) => this.pointerUp(e));
    this.screen.stage.addEventListener('pointercancel', () => this.cancelDrag());
    document.addEventListener('keydown', (e) => this.key(e));
    $('copy-line').addEventListener('click', () => this.copyLine());
    $('delete').addEventListener('click', () => this.remove());
    $('undo').addEventListener('click', () => this.undo());
    $('redo').addEventListener('click', () => this.redo());
    $('save').addEventListener('click', () => this.save());
    $('snap').addEventListener('change', () => this.showGrid());
    $('grid').addEventListener('change', () => this.showGrid());
  }

  setOn(on) {
    this.on = on;
    this.screen.editing = on;
    this.screen.tooltip.hide();
    document.body.classList.toggle('editing', on);
    $('edit').setAttribute('aria-pressed', String(on));
    $('edit-bar').hidden = !on;
    if (!on) this.cancelDrag();
    const panel = this.context.panel();
    if (on && panel?.read_only) this.say('This panel is read-only: edits show here at once, but cannot be saved.');
    this.screen.layout();  // the edit bar takes room from the screen, or gives it back
  }

  say(text) {
    $('edit-status').textContent = text;
  }

  // ---- After every build and layout ----

  built(panel) {
    if (this.inFlight === 0) {
      if (this.expectedVersion !== null && panel.layout_version !== this.expectedVersion) {
        this.forgetHistory(panel.layout_version < this.expectedVersion
          ? 'The bench started afresh: undo starts again from here.'
          : 'The layout was changed from another page: undo starts again from here.');
      }
      this.expectedVersion = panel.layout_version;
    }
    if (this.selected && !this.item(this.selected)) this.select(null);
    this.buildPalette(panel);
    this.updateButtons();
  }

  laidOut() {
    this.showSelection();
    this.showGrid();
  }

  forgetHistory(why) {
    if (this.undoStack.length || this.redoStack.length) this.say(why);
    this.undoStack = [];
    this.redoStack = [];
    this.updateButtons();
  }

  stateChanged(state) {
    if (!('unsaved' in state)) return;
    $('save').textContent = state.unsaved ? `Save (${plural(state.unsaved, 'line')})` : 'Save';
  }

  updateButtons() {
    const item = this.selected && this.item(this.selected);
    $('copy-line').disabled = !item;
    $('delete').disabled = !item;
    $('undo').disabled = this.undoStack.length === 0;
    $('redo').disabled = this.redoStack.length === 0;
    $('undo').title = this.undoStack.length ? `Undo ${this.undoStack.at(-1).label} (Ctrl+Z)` : 'Undo (Ctrl+Z)';
    $('redo').title = this.redoStack.length ? `Redo ${this.redoStack.at(-1).label} (Ctrl+Shift+Z)` : 'Redo (Ctrl+Shift+Z)';
  }

  // ---- Selection ----

  item(ref) {
    const w = this.screen.panel && this.screen.windowInfo(ref.window);
    if (!w) return null;
    return this.screen.itemsOf(w).find((i) => i.key.toLowerCase() === ref.key.toLowerCase()) || null;
  }

  select(item) {
    this.selected = item ? { window: item.window, key: item.key } : null;
    this.nudge = null;
    this.showSelection();
    this.updateButtons();
  }

  showSelection(box) {
    const item = this.selected && this.item(this.selected);
    const w = item && this.screen.windowInfo(item.window);
    this.selection.hidden = !this.on || !item || !this.screen.shown.get(item.window);
    const line = $('edit-line');
    if (!item) {
      line.textContent = 'Click a gauge to select it; drag it to move it, or a handle to resize it (Shift keeps its aspect).';
      line.classList.add('dim');
      return;
    }
    line.classList.remove('dim');
    box ||= item.box;
    if (box === item.box) line.textContent = item.line;
    else line.textContent = `${item.key}: x ${box.x}, y ${box.y}, ${box.width} x ${box.height} (window units)`;
    if (this.selection.hidden) return;
    const s = this.screen.scaleOf(w);
    const z = this.screen.zoom, o = this.screen.origin;
    Object.assign(this.selection.style, {
      left: `${(w.rect.x - o.x) * z + box.x * s.x}px`, top: `${(w.rect.y - o.y) * z + box.y * s.y}px`,
      width: `${box.width * s.x}px`, height: `${box.height * s.y}px`,
    });
  }

  // Shows a box the item is being dragged to, before the bench has it.
  preview(item, box) {
    const el = this.screen.itemElement(item);
    if (el) this.screen.placeItem(el, this.screen.windowInfo(item.window), box);
    this.showSelection(box);
  }

  // Puts every item back where the description has it (an edit refused).
  unpreview() {
    if (this.screen.panel) this.screen.layout();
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

  // ---- The mouse on the layout ----

  pointerDown(e) {
    if (!this.on || e.button !== 0 || !this.screen.panel) return;
    e.preventDefault();
    const handle = e.target.closest('.handle');
    let item = this.selected && this.item(this.selected);
    if (!handle && !e.target.closest('.selection')) {
      const w = this.screen.windowAt(e.clientX, e.clientY);
      item = null;
      if (w) {
        const p = this.screen.unitsAt(w, e.clientX, e.clientY);
        const inside = this.screen.itemsOf(w).filter((i) => p.x >= i.box.x && p.x < i.box.x + i.box.width && p.y >= i.box.y && p.y < i.box.y + i.box.height);
        item = inside.at(-1) || null;  // the one drawn last is on top
      }
      this.select(item);
    }
    if (!item) return;
    this.screen.stage.setPointerCapture(e.pointerId);
    this.drag = { item, dir: handle ? handle.dataset.dir : null, x: e.clientX, y: e.clientY, start: { ...item.box }, box: item.box, moved: false };
  }

  pointerMove(e) {
    const d = this.drag;
    if (!d) return;
    const dx = e.clientX - d.x, dy = e.clientY - d.y;
    if (!d.moved && Math.hypot(dx, dy) < DRAG_THRESHOLD_PX) return;
    d.moved = true;
    const s = this.screen.scaleOf(this.screen.windowInfo(d.item.window));
    d.box = d.dir ? this.resized(d.start, d.dir, dx / s.x, dy / s.y, e.shiftKey)
      : { ...d.start, x: this.snap(d.start.x + dx / s.x), y: this.snap(d.start.y + dy / s.y) };
    this.preview(d.item, d.box);
  }

  pointerUp() {
    const d = this.drag;
    this.drag = null;
    if (!d || !d.moved) return;
    const b = d.box, a = d.start;
    if (b.x === a.x && b.y === a.y && b.width === a.width && b.height === a.height) return;
    const ref = { window: d.item.window, key: d.item.key };
    if (d.dir) {
      this.edit({ action: 'resize', ...ref, x: b.x, y: b.y, width: b.width, height: b.height }, `the resize of ${d.item.key}`);
    } else {
      this.edit({ action: 'move', ...ref, x: b.x, y: b.y }, `the move of ${d.item.key}`);
    }
  }

  cancelDrag() {
    if (!this.drag) return;
    this.drag = null;
    this.unpreview();
  }

  // A box with the edges the handle moves moved by (du, dv) units, at least one unit a side.
  resized(start, dir, du, dv, keepAspect) {
    let left = start.x, top = start.y, right = start.x + start.width, bottom = start.y + start.height;
    if (dir.includes('w')) left = Math.min(this.snap(left + du), right - 1);
    if (dir.includes('e')) right = Math.max(this.snap(right + du), left + 1);
    if (dir.includes('n')) top = Math.min(this.snap(top + dv), bottom - 1);
    if (dir.includes('s')) bottom = Math.max(this.snap(bottom + dv), top + 1);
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

  // Nudges pile up while one is on its way: the next request takes them all.
  nudgeBy(dx, dy) {
    const item = this.item(this.selected);
    if (!item) return;
    const from = this.nudge && this.nudge.key === item.key && this.nudge.window === item.window ? this.nudge.box : item.box;
    const box = { ...from, x: from.x + dx, y: from.y + dy };
    this.preview(item, box);
    if (this.nudge && !this.nudge.sent && this.nudge.key === item.key && this.nudge.window === item.window) {
      this.nudge.box = box;
      return;
    }
    const nudge = { window: item.window, key: item.key, box, sent: false };
    this.nudge = nudge;
    this.edit(() => {
      nudge.sent = true;
      return { action: 'move', window: nudge.window, key: nudge.key, x: nudge.box.x, y: nudge.box.y };
    }, `the move of ${item.key}`, () => { if (this.nudge === nudge) this.nudge = null; });
  }

  // ---- Edits, one after another ----

  // Sends an edit (a body, or a function that makes it when its turn comes); an edit of
  // the file gets an undo step; `done(answer)` runs after it is taken.
  edit(body, label, done) {
    this.inFlight += 1;
    this.chain = this.chain.then(async () => {
      const request = typeof body === 'function' ? body() : body;
      try {
        const answer = (await this.context.send('layout', request)).description;
        this.took(answer, request, label);
        if (done) done(answer);
      } catch (err) {
        this.say(`Not done: ${err.message}`);
        if (done) done(null);
        this.unpreview();
      }
    }).finally(() => { this.inFlight -= 1; });
    return this.chain;
  }

  took(answer, request, label) {
    const version = answer.layout_version;
    if (this.expectedVersion !== null && version !== this.expectedVersion + 1) {
      this.forgetHistory('The layout was changed from another page: undo starts again from here.');
    }
    this.expectedVersion = version;
    if (request.action !== 'restore' && request.action !== 'screen') {
      this.undoStack.push({ before: version - 1, after: version, label });
      this.redoStack = [];
      this.say('');
    }
    if (request.action === 'add') this.selected = { window: request.window, key: answer.key };
    if (request.action === 'remove') this.selected = null;
    this.context.install(answer);
    this.showSelection();
    this.updateButtons();
  }

  remove() {
    const item = this.selected && this.item(this.selected);
    if (!item) return;
    this.edit({ action: 'remove', window: item.window, key: item.key }, `the removal of ${item.key}`);
  }

  add(name, window, x, y) {
    this.edit({ action: 'add', window, name, x, y }, `the addition of ${name}`);
  }

  undo() { this.replay(this.undoStack, this.redoStack, 'before', 'Undone'); }

  redo() { this.replay(this.redoStack, this.undoStack, 'after', 'Redone'); }

  // Sets the text back to the layout version `which` (before: an undo; after: a redo) of
  // the last step of `from`; taken, the step goes onto `to`, else back onto `from`.
  replay(from, to, which, said) {
    const step = from.pop();
    if (!step) return;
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
    if (!item) return;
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

  async save() {
    await this.chain;  // what is on its way is part of what is saved
    try {
      const answer = await this.context.send('save', {});
      const file = answer.file.split(/[\\/]/).pop();
      if (!answer.written) {
        this.say(`Nothing to save: ${file} holds this layout already.`);
        return;
      }
      const what = answer.changes.map((c) => `line ${c.line} ${c.key}${c.after === null ? ' removed' : c.before === null ? ' added' : ''}`);
      this.say(`Saved ${file}: ${plural(answer.changes.length, 'line')} changed (${what.join(', ')}).`);
      $('edit-status').title = answer.file;
    } catch (err) {
      this.say(`Not saved: ${err.message}`);
    }
  }

  // ---- The palette: the bench's gauges, dragged onto a window ----

  buildPalette(panel) {
    const names = panel.available.map((a) => a.name).join('\n');
    if (names === this.paletteNames) return;
    this.paletteNames = names;
    const palette = $('palette');
    palette.textContent = '';
    for (const a of panel.available) {
      const item = element('div', 'palette-item');
      item.dataset.name = a.name;
      item.tabIndex = 0;
      item.title = `${a.name}, ${a.width} x ${a.height}: drag it onto a window, or press Enter to add it to the selected gauge's window`;
      const picture = element('img');
      picture.src = a.picture;
      picture.alt = '';
      picture.decoding = 'async';
      picture.draggable = false;
      item.append(picture, element('span', '', a.name.split('!').pop()));
      item.addEventListener('pointerdown', (e) => this.paletteDrag(e, item, a));
      item.addEventListener('keydown', (e) => { if (e.key === 'Enter') this.addNearSelection(a); });
      palette.appendChild(item);
    }
  }

  paletteDrag(e, item, gauge) {
    if (e.button !== 0) return;
    e.preventDefault();
    item.setPointerCapture(e.pointerId);
    const ghost = element('img', 'ghost');
    ghost.src = gauge.picture;
    ghost.alt = '';
    let moved = false;
    const sx = e.clientX, sy = e.clientY;
    const follow = (ev) => {
      if (!moved && Math.hypot(ev.clientX - sx, ev.clientY - sy) < DRAG_THRESHOLD_PX) return;
      if (!moved) { moved = true; document.body.appendChild(ghost); }
      const w = this.screen.windowAt(ev.clientX, ev.clientY);
      const s = w ? this.screen.scaleOf(w) : { x: 0.5, y: 0.5 };
      Object.assign(ghost.style, {
        width: `${gauge.width * s.x}px`, height: `${gauge.height * s.y}px`,
        left: `${ev.clientX - gauge.width * s.x / 2}px`, top: `${ev.clientY - gauge.height * s.y / 2}px`,
      });
      ghost.classList.toggle('nowhere', !w);
    };
    const drop = (ev) => {
      item.removeEventListener('pointermove', follow);
      item.removeEventListener('pointerup', drop);
      item.removeEventListener('pointercancel', cancel);
      ghost.remove();
      if (!moved) { this.addNearSelection(gauge); return; }
      const w = this.screen.windowAt(ev.clientX, ev.clientY);
      if (!w) { this.say('Drop a gauge onto a window to add it there.'); return; }
      // Its own size in the window's units, centred on the pointer.
      const p = this.screen.unitsAt(w, ev.clientX, ev.clientY);
      this.add(gauge.name, w.number, this.snap(p.x - gauge.width / 2), this.snap(p.y - gauge.height / 2));
    };
    const cancel = () => {
      item.removeEventListener('pointermove', follow);
      item.removeEventListener('pointerup', drop);
      item.removeEventListener('pointercancel', cancel);
      ghost.remove();
    };
    item.addEventListener('pointermove', follow);
    item.addEventListener('pointerup', drop);
    item.addEventListener('pointercancel', cancel);
  }

  // Added without a drag: into the selected gauge's window, else the first shown, centred.
  addNearSelection(gauge) {
    const shown = this.screen.shownWindows();
    const w = (this.selected && this.screen.windowInfo(this.selected.window)) || shown[0];
    if (!w) { this.say('No window is shown to add a gauge to.'); return; }
    this.add(gauge.name, w.number, this.snap((w.units.width - gauge.width) / 2), this.snap((w.units.height - gauge.height) / 2));
  }
}
