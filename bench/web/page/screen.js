// The simulator's screen on the page: each window where the layout puts it, over its
// background, in its order; its gauges painted from their elements (draw.js) on one
// canvas a window, at the device's pixels times the zoom, so a zoomed gauge stays sharp;
// the missing ones as labelled outlines. Over each gauge's box lies one element that
// carries data-gauge (its id), data-name, data-width and data-height (its own size) and
// data-picture (the version it shows): the mouse, the editor, scripts and tests find a
// gauge by it. The screen fits the page, or is shown 1:1 or zoomed. The mouse reaches the
// gauges as the simulator passes it to them (unless the layout is being edited: editor.js
// takes it then). Only gauges whose version changed are painted again, in their boxes.

import { Looks } from './draw.js';

const REPEAT_DELAY_MS = 400;   // a held button starts repeating after this
const REPEAT_EVERY_MS = 110;   // and repeats at this pace
const MIN_ZOOM = 0.05, MAX_ZOOM = 8;
const MAX_CANVAS_SIDE = 8192, MAX_CANVAS_PIXELS = 32 << 20;  // past these a window's canvas is scaled up
const UNSIZED_MISSING = 40;       // units a side for a missing gauge whose line gives no size
const STACKED = '(max-width: 800px)';
const SMALL_TARGET_PX = 24;       // a click area narrower than this on the page is zoomed to first
const TOUCH_TARGET_PX = 44;       // and shown this wide

export function plural(n, word, words = `${word}s`) {
  return `${n} ${n === 1 ? word : words}`;
}

// A new element of the page: its class and text where given.
export function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

export const $ = (id) => document.getElementById(id);

// The gauge's tooltip, or a missing gauge's reason, beside the pointer after a short delay.
export class Tooltip {
  constructor(box) {
    this.box = box;
    this.timer = 0;
  }

  follow(text, event, delay = 350) {
    this.box.style.left = `${Math.min(event.clientX + 12, innerWidth - 260)}px`;
    this.box.style.top = `${event.clientY + 18}px`;
    if (!this.box.hidden && this.box.textContent === text) return;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => { this.box.textContent = text; this.box.hidden = false; }, this.box.hidden ? delay : 0);
  }

  hide() {
    clearTimeout(this.timer);
    this.box.hidden = true;
  }
}

export class Screen {
  // handlers: mouse(body) sends a mouse request; laidOut() after every layout.
  constructor(view, stage, tooltip, handlers) {
    this.view = view;
    this.stage = stage;
    this.tooltip = tooltip;
    this.handlers = handlers;
    this.panel = null;
    this.boxes = [];              // the element over each gauge's box, by id, kept from build to build
    this.drawnAt = [];            // each gauge's box as last laid out or dragged, in window units
    this.dirty = new Map();       // window number: the ids to paint again, or 'all'
    this.frame = 0;
    this.looks = new Looks(() => this.lookReady());
    this.windows = new Map();     // window number: {div, image, title, empty}
    this.missing = [];            // {div, info}
    this.shown = new Map();       // window number: shown or not
    this.warnedLines = new Map(); // line: its warnings' messages
    this.zoomMode = 'fit';
    this.zoom = 1;
    this.origin = { x: 0, y: 0 };
    this.editing = false;
    this.backdrop = element('div', 'backdrop');
    stage.appendChild(this.backdrop);
    view.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
  }

  // ---- Building from a description ----

  build(panel, samePanel) {
    this.panel = panel;
    if (!samePanel) this.shown.clear();
    for (const w of panel.windows) if (!this.shown.has(w.number)) this.shown.set(w.number, w.visible);
    this.warnedLines = new Map();
    for (const w of panel.warnings) {
      this.warnedLines.set(w.line, [...(this.warnedLines.get(w.line) || []), w.message]);
    }
    const numbers = new Set(panel.windows.map((w) => w.number));
    for (const [number, win] of this.windows) {
      if (!numbers.has(number)) { win.div.remove(); this.windows.delete(number); }
    }
    for (const w of panel.windows) this.buildWindow(w);
    // A gauge's box element follows its id: it keeps its element while it keeps its id.
    for (const g of panel.gauges) {
      let box = this.boxes[g.id];
      if (!box) {
        box = element('div', 'gauge');
        box.setAttribute('role', 'img');
        this.attachMouse(box);
        this.boxes[g.id] = box;
      }
      if (box.dataset.name !== g.name) {
        box.dataset.name = g.name;
        box.setAttribute('aria-label', g.name);
        delete box.dataset.picture;
      }
      box.dataset.gauge = g.id;
      box.dataset.key = g.key;
      box.dataset.window = g.window;
      box.classList.toggle('warned', this.warnedLines.has(g.line));
      box.style.touchAction = g.areas.some((a) => a.drag) ? 'pinch-zoom' : 'manipulation';
      if (box.dataset.width !== String(g.width) || box.dataset.height !== String(g.height)) {
        box.dataset.width = g.width;
        box.dataset.height = g.height;
        delete box.dataset.picture;
      }
    }
    for (const box of this.boxes.splice(panel.gauges.length)) box?.remove();
    for (const m of this.missing) m.div.remove();
    this.missing = panel.missing.filter((m) => this.windows.has(m.window) && (m.box || m.x !== null)).map((m) => {
      const div = element('div', m.box ? 'missing' : 'missing unsized', m.name);
      div.dataset.key = m.key;
      div.dataset.window = m.window;
      div.addEventListener('pointermove', (e) => {
        if (!this.editing) this.tooltip.follow(`${m.line_text}\nline ${m.line}: ${m.reason}`, e, 150);
      });
      div.addEventListener('pointerleave', () => this.tooltip.hide());
      return { div, info: m };
    });
    // Each window's gauges in their drawing order, then what is missing from it.
    for (const w of panel.windows) {
      const win = this.windows.get(w.number);
      win.div.appendChild(win.canvas);
      for (const id of w.gauges) win.div.appendChild(this.boxes[id]);
      for (const m of this.missing) if (m.info.window === w.number) win.div.appendChild(m.div);
      win.div.appendChild(win.title);
      win.empty.hidden = w.gauges.length + w.missing.length > 0;
    }
    this.layout();
  }

  buildWindow(w) {
    let win = this.windows.get(w.number);
    if (!win) {
      win = { div: element('div', 'window'), image: null, title: element('span', 'window-title'), empty: element('span', 'window-empty'),
        canvas: element('canvas', 'gauges') };
      Object.assign(win.canvas.style, { left: '0', top: '0', width: '100%', height: '100%', pointerEvents: 'none' });
      win.div.dataset.window = w.number;
      win.div.append(win.empty);
      this.stage.appendChild(win.div);
      this.windows.set(w.number, win);
    }
    const title = w.title || `Window${String(w.number).padStart(2, '0')}`;
    win.div.setAttribute('aria-label', title);
    win.title.textContent = title;
    win.empty.textContent = `${title}: no gauges`;
    win.div.style.zIndex = String(w.order + 1);
    win.fill = w.background ? null : (w.background_color || null);
    // Its address is the bitmap's as the bench read it (file_1024 or file, by the screen's width):
    // another file, or the same repainted, is another address.
    const source = w.background || null;
    if (!source && win.image) { win.image.remove(); win.image = null; }
    if (source && (!win.image || win.image.dataset.source !== source)) {
      const image = win.image || element('img', 'background');
      image.alt = '';
      image.decoding = 'async';
      image.draggable = false;
      image.dataset.source = source;
      image.src = source;
      if (!win.image) win.div.prepend(image);
      win.image = image;
    }
  }

  setNight(night) {
    this.night = night;
    for (const win of this.windows.values()) this.paintFill(win, night);
  }

  // A window's colour, else the panel grey where it has no bitmap, at the bench's light
  // for a background at night.
  paintFill(win, night) {
    const scene = this.looks.scene;
    const light = night ? scene.background_light : 1;
    const fill = win.fill || (win.image ? null : scene.panel_grey);
    win.div.style.backgroundColor = fill ? `rgb(${fill.map((c) => Math.round(c * light)).join(', ')})` : 'transparent';
    if (win.image) win.image.style.filter = night ? `brightness(${light})` : '';
  }

  // ---- Where things are ----

  shownWindows() {
    return this.panel ? this.panel.windows.filter((w) => this.shown.get(w.number)) : [];
  }

  windowInfo(number) {
    return this.panel.windows.find((w) => w.number === number);
  }

  // CSS pixels per window unit, each axis on its own (window_size stretches them apart).
  scaleOf(w) {
    return { x: w.rect.width / w.units.width * this.zoom, y: w.rect.height / w.units.height * this.zoom };
  }

  // The point of window w under a pointer, in its units (fractions kept).
  unitsAt(w, clientX, clientY) {
    const r = this.windows.get(w.number).div.getBoundingClientRect();
    const s = this.scaleOf(w);
    return { x: (clientX - r.left) / s.x, y: (clientY - r.top) / s.y };
  }

  // The shown window on top at a point of the page, or null.
  windowAt(clientX, clientY) {
    let best = null;
    for (const w of this.shownWindows()) {
      const r = this.windows.get(w.number).div.getBoundingClientRect();
      if (clientX < r.left || clientX >= r.right || clientY < r.top || clientY >= r.bottom) continue;
      if (!best || w.order > best.order) best = w;
    }
    return best;
  }

  // Shown gauges and missing outlines of a window, in drawing order: {kind, key, window, box, id?, name}.
  itemsOf(w) {
    const items = w.gauges.map((id) => {
      const g = this.panel.gauges[id];
      return { kind: 'gauge', key: g.key, window: w.number, box: g.box, id, name: g.name, line: g.line_text };
    });
    for (const m of this.missing) {
      if (m.info.window === w.number) items.push({ kind: 'missing', key: m.info.key, window: w.number, box: this.missingBox(m.info), name: m.info.name, line: m.info.line_text });
    }
    return items;
  }

  missingBox(m) {
    return m.box || { x: m.x, y: m.y, width: UNSIZED_MISSING, height: UNSIZED_MISSING };
  }

  // The element that shows an item (the element over a gauge's box, a missing outline).
  itemElement(item) {
    if (item.kind === 'gauge') return this.boxes[item.id];
    return this.missing.find((m) => m.info.window === item.window && m.info.key === item.key)?.div || null;
  }

  // The element over a gauge's box, by id; null for an id the layout lacks.
  gaugeBox(id) {
    return this.boxes[id] || null;
  }

  // Each shown gauge's box on the page, in CSS pixels of the viewport: {id, name, window,
  // left, top, width, height}, window by window in drawing order.
  gaugeRects() {
    const out = [];
    for (const w of this.shownWindows()) {
      for (const id of w.gauges) {
        const r = this.boxes[id].getBoundingClientRect();
        out.push({ id, name: this.panel.gauges[id].name, window: w.number, left: r.left, top: r.top, width: r.width, height: r.height });
      }
    }
    return out;
  }

  placeItem(el, w, box) {
    if (el.dataset.gauge !== undefined && el.classList.contains('gauge')) {
      // A gauge dragged by the editor is painted where it is dragged to.
      const id = Number(el.dataset.gauge);
      const was = this.drawnAt[id];
      if (!was || was.x !== box.x || was.y !== box.y || was.width !== box.width || was.height !== box.height) {
        this.drawnAt[id] = { ...box };
        this.markDirty(w.number, 'all');
      }
    }
    const s = this.scaleOf(w);
    el.style.left = `${box.x * s.x}px`;
    el.style.top = `${box.y * s.y}px`;
    el.style.width = `${box.width * s.x}px`;
    el.style.height = `${box.height * s.y}px`;
  }

  // ---- Fit and zoom ----

  stacked() {
    return matchMedia(STACKED).matches;
  }

  // What fitting shows: the shown windows' reach on the screen (the screen where none is shown).
  fitArea() {
    const screen = this.panel.screen;
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const w of this.shownWindows()) {
      x0 = Math.min(x0, Math.max(0, w.rect.x));
      y0 = Math.min(y0, Math.max(0, w.rect.y));
      x1 = Math.max(x1, Math.min(screen.width, w.rect.x + w.rect.width));
      y1 = Math.max(y1, Math.min(screen.height, w.rect.y + w.rect.height));
    }
    if (!(x1 > x0 && y1 > y0)) return { x: 0, y: 0, width: screen.width, height: screen.height };
    return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
  }

  available() {
    const style = getComputedStyle(this.view);
    const padX = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    const padY = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
    const width = this.view.clientWidth - padX;
    // Stacked on a phone the panel comes first and takes the screen's height at most.
    const top = this.view.getBoundingClientRect().top + scrollY;
    const height = this.stacked() ? innerHeight - Math.min(top, innerHeight / 3) - padY : this.view.clientHeight - padY;
    return { width: Math.max(1, width), height: Math.max(1, height) };
  }

  layout() {
    if (!this.panel) return;
    const screen = this.panel.screen;
    let area;
    if (this.zoomMode === 'fit') {
      area = this.fitArea();
      const room = this.available();
      this.zoom = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Math.min(room.width / area.width, room.height / area.height)));
    } else {
      area = { x: 0, y: 0, width: screen.width, height: screen.height };
    }
    this.origin = { x: area.x, y: area.y };
    const z = this.zoom;
    this.stage.style.width = `${Math.round(area.width * z)}px`;
    this.stage.style.height = `${Math.round(area.height * z)}px`;
    if (this.stacked()) {
      const style = getComputedStyle(this.view);
      const pad = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
      this.view.style.height = `${Math.round(Math.min(area.height * z, this.available().height)) + pad}px`;
    } else {
      this.view.style.height = '';
    }
    Object.assign(this.backdrop.style, {
      left: `${-area.x * z}px`, top: `${-area.y * z}px`, width: `${screen.width * z}px`, height: `${screen.height * z}px`,
    });
    for (const w of this.panel.windows) {
      const win = this.windows.get(w.number);
      win.div.hidden = !this.shown.get(w.number);
      Object.assign(win.div.style, {
        left: `${(w.rect.x - area.x) * z}px`, top: `${(w.rect.y - area.y) * z}px`,
        width: `${w.rect.width * z}px`, height: `${w.rect.height * z}px`,
      });
      this.paintFill(win, this.night);
      this.sizeCanvas(win, w);
      for (const id of w.gauges) this.placeItem(this.boxes[id], w, this.panel.gauges[id].box);
      this.markDirty(w.number, 'all');
    }
    for (const m of this.missing) this.placeItem(m.div, this.windowInfo(m.info.window), this.missingBox(m.info));
    this.handlers.laidOut();
  }

  fit() {
    this.zoomMode = 'fit';
    this.layout();
  }

  // Zooms to `zoom` keeping the screen's point under (clientX, clientY) where it is.
  zoomTo(zoom, clientX, clientY) {
    const view = this.view.getBoundingClientRect();
    if (clientX === undefined) {
      clientX = view.left + view.width / 2;
      clientY = view.top + view.height / 2;
    }
    const before = this.stage.getBoundingClientRect();
    const point = { x: (clientX - before.left) / this.zoom + this.origin.x, y: (clientY - before.top) / this.zoom + this.origin.y };
    this.zoomMode = 'set';
    this.zoom = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
    this.layout();
    const after = this.stage.getBoundingClientRect();
    this.view.scrollLeft += after.left + (point.x - this.origin.x) * this.zoom - clientX;
    this.view.scrollTop += after.top + (point.y - this.origin.y) * this.zoom - clientY;
  }

  // Runs `change` (which moves the screen on the page, or gives it more or less room) at
  // the zoom it is at, the screen's point under (clientX, clientY) kept there.
  keepPoint(clientX, clientY, change) {
    const before = this.stage.getBoundingClientRect();
    const point = { x: (clientX - before.left) / this.zoom + this.origin.x, y: (clientY - before.top) / this.zoom + this.origin.y };
    change();
    if (!this.panel) return;
    this.zoomMode = 'set';
    this.layout();
    const after = this.stage.getBoundingClientRect();
    this.view.scrollLeft += after.left + (point.x - this.origin.x) * this.zoom - clientX;
    this.view.scrollTop += after.top + (point.y - this.origin.y) * this.zoom - clientY;
  }

  // A finger's tap on a click area too small to aim at: zoomed in about it until it is
  // TOUCH_TARGET_PX across (or as far as the zoom goes), not pressed. True when it did.
  zoomForFinger(e, box, g, area) {
    if (e.pointerType !== 'touch') return false;
    const r = box.getBoundingClientRect();
    const scale = (window.visualViewport?.scale || 1);
    const side = Math.min(area.width * r.width / g.width, area.height * r.height / g.height);
    if (side * scale >= SMALL_TARGET_PX || this.zoom >= MAX_ZOOM) return false;
    this.zoomTo(this.zoom * TOUCH_TARGET_PX / side, e.clientX, e.clientY);
    return true;
  }

  wheel(e) {
    if (!e.ctrlKey || !this.panel) return;  // a plain wheel scrolls
    e.preventDefault();
    this.zoomTo(this.zoom * Math.exp(-e.deltaY * 0.002), e.clientX, e.clientY);
  }

  // ---- Painting ----

  // A window's canvas at the device's pixels times the zoom, within the browser's limits.
  sizeCanvas(win, w) {
    const ratio = (window.devicePixelRatio || 1) * this.zoom;
    let width = Math.max(1, Math.round(w.rect.width * ratio)), height = Math.max(1, Math.round(w.rect.height * ratio));
    const over = Math.max(width / MAX_CANVAS_SIDE, height / MAX_CANVAS_SIDE, Math.sqrt(width * height / MAX_CANVAS_PIXELS), 1);
    width = Math.max(1, Math.floor(width / over));
    height = Math.max(1, Math.floor(height / over));
    if (win.canvas.width !== width || win.canvas.height !== height) {
      win.canvas.width = width;
      win.canvas.height = height;
    }
  }

  // The live socket's hello (fresh) or state: the gauges whose look changed are painted
  // again at once (a click's answer shows in the frame it came in), the rest at the next frame.
  takeLooks(message, fresh) {
    const changed = this.looks.take(message, fresh);
    if (fresh) {
      for (const box of this.boxes) if (box) delete box.dataset.picture;
      if (this.panel) for (const w of this.panel.windows) this.markDirty(w.number, 'all');
      this.setNight(this.night);
    }
    if (!this.panel) return;
    for (const id of changed) {
      const g = this.panel.gauges[id];
      const look = this.looks.gauges[id];
      if (g && look && this.boxes[id]?.dataset.picture !== String(look.v)) this.markDirty(g.window, id);
    }
    if (!fresh && changed.length && this.frame) {
      cancelAnimationFrame(this.frame);
      this.paintDirty();
    }
  }

  takeBitmap(buffer) {
    this.looks.bitmap(buffer);
  }

  // A bitmap or the faces came: every gauge not yet painted is tried again.
  lookReady() {
    if (!this.panel) return;
    for (const g of this.panel.gauges) {
      const look = this.looks.gauges[g.id];
      if (look && this.boxes[g.id]?.dataset.picture !== String(look.v)) this.markDirty(g.window, g.id);
    }
  }

  markDirty(number, what) {
    const was = this.dirty.get(number);
    if (what === 'all' || was === 'all') this.dirty.set(number, 'all');
    else if (was) was.add(what);
    else this.dirty.set(number, new Set([what]));
    if (!this.frame) this.frame = requestAnimationFrame(() => this.paintDirty());
  }

  paintDirty() {
    this.frame = 0;
    if (!this.panel) { this.dirty.clear(); return; }
    const dirty = this.dirty;
    this.dirty = new Map();
    for (const [number, what] of dirty) {
      const w = this.windowInfo(number);
      const win = this.windows.get(number);
      if (!w || !win) continue;
      this.paintWindow(w, win, what);
    }
  }

  // Where a gauge is painted, in window units: as laid out, or where the editor drags it.
  paintedBox(id) {
    return this.drawnAt[id] || this.panel.gauges[id].box;
  }

  // Paints the dirty gauges' boxes of one window again (or all of it): each box cleared and
  // every gauge that meets it painted in drawing order, clipped to it.
  paintWindow(w, win, what) {
    const ctx = win.canvas.getContext('2d');
    const sx = win.canvas.width / w.units.width, sy = win.canvas.height / w.units.height;
    const boxes = [];
    if (what === 'all') {
      boxes.push({ x: 0, y: 0, width: win.canvas.width, height: win.canvas.height });
    } else {
      for (const id of what) {
        if (this.panel.gauges[id]?.window !== w.number) continue;
        const b = this.paintedBox(id);
        const x0 = Math.max(0, Math.floor(b.x * sx)), y0 = Math.max(0, Math.floor(b.y * sy));
        const x1 = Math.min(win.canvas.width, Math.ceil((b.x + b.width) * sx)), y1 = Math.min(win.canvas.height, Math.ceil((b.y + b.height) * sy));
        if (x1 > x0 && y1 > y0) boxes.push({ x: x0, y: y0, width: x1 - x0, height: y1 - y0 });
      }
    }
    const painted = new Set();
    for (const clip of boxes) {
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath();
      ctx.rect(clip.x, clip.y, clip.width, clip.height);
      ctx.clip();
      ctx.clearRect(clip.x, clip.y, clip.width, clip.height);
      for (const id of w.gauges) {
        const g = this.panel.gauges[id];
        const b = this.paintedBox(id);
        if (b.x * sx >= clip.x + clip.width || (b.x + b.width) * sx <= clip.x ||
            b.y * sy >= clip.y + clip.height || (b.y + b.height) * sy <= clip.y) continue;
        const drawable = this.looks.drawable(id, g.name);
        if (!drawable) continue;
        ctx.save();
        // The gauge's own pixels onto its box, clipped to it.
        ctx.setTransform(sx * b.width / g.width, 0, 0, sy * b.height / g.height, b.x * sx, b.y * sy);
        ctx.beginPath();
        ctx.rect(0, 0, g.width, g.height);
        ctx.clip();
        this.looks.paint(ctx, drawable);
        ctx.restore();
        painted.add(id);
      }
      ctx.restore();
    }
    for (const id of painted) {
      const v = String(this.looks.gauges[id].v);
      const box = this.boxes[id];
      if (box.dataset.picture !== v) box.dataset.picture = v;
    }
  }

  // ---- The mouse, as the simulator passes it to a gauge ----

  attachMouse(box) {
    let held = null;  // {area, point, timer, pending: [points], queued}
    const gauge = () => this.panel.gauges[Number(box.dataset.gauge)];
    const point = (g, e) => {
      const r = box.getBoundingClientRect();
      return { x: Math.floor((e.clientX - r.left) * g.width / r.width), y: Math.floor((e.clientY - r.top) * g.height / r.height) };
    };
    // The first child area in list order that holds the point, as the host finds it.
    const areaAt = (g, p) => g.areas.find((a) => p.x >= a.x && p.x < a.x + a.width && p.y >= a.y && p.y < a.y + a.height) || null;

    box.addEventListener('pointermove', (e) => {
      const g = gauge();
      if (!g || this.editing) return;
      const p = point(g, e);
      const area = held ? held.area : areaAt(g, p);
      box.classList.toggle('cursor-hand', area?.cursor === 'hand');
      box.classList.toggle('cursor-up', area?.cursor === 'up');
      box.classList.toggle('cursor-down', area?.cursor === 'down');
      if (held && held.area.drag) {
        held.pending.push([p.x, p.y]);
        if (!held.queued) {
          held.queued = true;
          const h = held;  // the move goes after what is queued, with every point passed meanwhile
          this.handlers.mouse(() => {
            h.queued = false;
            const points = h.pending.splice(0);
            return points.length ? { gauge: h.gauge, action: 'move', points } : null;
          });
        }
      }
      const warnings = this.warnedLines.get(g.line);
      const text = [g.tooltip, ...(warnings || []).map((m) => `warning: ${m}`)].filter(Boolean).join('\n');
      if (text && !held) this.tooltip.follow(text, e);
    });
    box.addEventListener('pointerleave', () => {
      if (!held) box.classList.remove('cursor-hand', 'cursor-up', 'cursor-down');
      this.tooltip.hide();
    });
    box.addEventListener('pointerdown', (e) => {
      const g = gauge();
      if (!g || this.editing || e.button !== 0 || held) return;
      this.tooltip.hide();
      const p = point(g, e);
      const area = areaAt(g, p);
      if (!area) return;
      e.preventDefault();
      if (this.zoomForFinger(e, box, g, area)) return;
      box.setPointerCapture(e.pointerId);
      held = { gauge: g.id, area, point: p, timer: 0, pending: [], queued: false };
      this.handlers.mouse(() => ({ gauge: g.id, action: 'down', x: p.x, y: p.y }));
      if (area.repeat) {
        const h = held;
        const repeat = () => {
          this.handlers.mouse(() => ({ gauge: h.gauge, action: 'repeat', x: h.point.x, y: h.point.y }));
          h.timer = setTimeout(repeat, REPEAT_EVERY_MS);
        };
        h.timer = setTimeout(repeat, REPEAT_DELAY_MS);
      }
    });
    const release = () => {
      if (!held) return;
      clearTimeout(held.timer);
      const h = held;
      held = null;
      this.handlers.mouse(() => ({ gauge: h.gauge, action: 'up' }));
    };
    box.addEventListener('pointerup', release);
    box.addEventListener('pointercancel', release);
    box.addEventListener('lostpointercapture', release);
  }
}
