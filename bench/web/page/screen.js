// The simulator's screen on the page: each window where the layout puts it, over its
// background, in its order; every gauge as the bench draws it on a canvas of its own; the
// missing ones as labelled outlines. The screen fits the page, or is shown 1:1 or zoomed.
// The mouse reaches the gauges as the simulator passes it to them (unless the layout is
// being edited: editor.js takes it then).

const REPEAT_DELAY_MS = 400;   // a held button starts repeating after this
const REPEAT_EVERY_MS = 110;   // and repeats at this pace
const MIN_ZOOM = 0.05, MAX_ZOOM = 8;
const PANEL_GREY = [41, 43, 46];  // a window without bitmap or colour, as bench panel fills it
const NIGHT_LIGHT = 0.35;         // backgrounds in the dark cockpit, as bench panel --night
const UNSIZED_MISSING = 40;       // units a side for a missing gauge whose line gives no size
const STACKED = '(max-width: 800px)';
const SMALL_TARGET_PX = 24;       // a click area narrower than this on the page is zoomed to first
const TOUCH_TARGET_PX = 44;       // and shown this wide

export function plural(n, word, words = `${word}s`) {
  return `${n} ${n === 1 ? word : words}`;
}

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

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
    this.canvases = [];           // by gauge id, kept from build to build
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
    // Canvases follow their ids: a picture keeps its canvas while its gauge keeps its id.
    for (const g of panel.gauges) {
      let canvas = this.canvases[g.id];
      if (!canvas) {
        canvas = document.createElement('canvas');
        this.attachMouse(canvas);
        this.canvases[g.id] = canvas;
      }
      if (canvas.dataset.name !== g.name) {
        canvas.dataset.name = g.name;
        canvas.setAttribute('aria-label', g.name);
      }
      canvas.dataset.gauge = g.id;
      canvas.dataset.key = g.key;
      canvas.dataset.window = g.window;
      canvas.classList.toggle('warned', this.warnedLines.has(g.line));
      canvas.style.touchAction = g.areas.some((a) => a.drag) ? 'pinch-zoom' : 'manipulation';
      if (canvas.width !== g.width || canvas.height !== g.height) {
        canvas.width = g.width;
        canvas.height = g.height;
        delete canvas.dataset.picture;  // cleared: the next picture is a whole one
      }
    }
    for (const canvas of this.canvases.splice(panel.gauges.length)) canvas?.remove();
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
      for (const id of w.gauges) win.div.appendChild(this.canvases[id]);
      for (const m of this.missing) if (m.info.window === w.number) win.div.appendChild(m.div);
      win.div.appendChild(win.title);
      win.empty.hidden = w.gauges.length + w.missing.length > 0;
    }
    this.layout();
  }

  buildWindow(w) {
    let win = this.windows.get(w.number);
    if (!win) {
      win = { div: element('div', 'window'), image: null, title: element('span', 'window-title'), empty: element('span', 'window-empty') };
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
    const fill = w.background ? null : (w.background_color || PANEL_GREY);
    win.fill = fill;
    // Its address is the bitmap's as the bench read it: another file, or the same repainted, is another address.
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
    for (const win of this.windows.values()) this.paintFill(win, night);
    this.night = night;
  }

  paintFill(win, night) {
    const light = night ? NIGHT_LIGHT : 1;
    win.div.style.backgroundColor = win.fill
      ? `rgb(${win.fill.map((c) => Math.round(c * light)).join(', ')})` : 'transparent';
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

  // The element that shows an item (a gauge's canvas, a missing outline).
  itemElement(item) {
    if (item.kind === 'gauge') return this.canvases[item.id];
    return this.missing.find((m) => m.info.window === item.window && m.info.key === item.key)?.div || null;
  }

  placeItem(el, w, box) {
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
      for (const id of w.gauges) this.placeItem(this.canvases[id], w, this.panel.gauges[id].box);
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
  zoomForFinger(e, canvas, g, area) {
    if (e.pointerType !== 'touch') return false;
    const r = canvas.getBoundingClientRect();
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

  // ---- Pictures ----

  // A picture, whole or a rectangle of it, as raw pixels: put on the gauge's canvas as it
  // is. False when it changes a picture the canvas does not show (the caller asks afresh).
  showPicture(p) {
    const canvas = this.canvases[p.gauge];
    if (!canvas) return true;
    if (p.base !== 0 && canvas.dataset.picture !== String(p.base)) return false;
    if (p.base === 0 && (canvas.width !== p.width || canvas.height !== p.height)) {
      canvas.width = p.width;
      canvas.height = p.height;
    }
    if (p.rect.width > 0 && p.rect.height > 0) {
      canvas.getContext('2d').putImageData(new ImageData(p.pixels, p.rect.width, p.rect.height), p.rect.x, p.rect.y);
    }
    canvas.dataset.picture = String(p.version);
    return true;
  }

  // ---- The mouse, as the simulator passes it to a gauge ----

  attachMouse(canvas) {
    let held = null;  // {area, point, timer, pending: [points], queued}
    const gauge = () => this.panel.gauges[Number(canvas.dataset.gauge)];
    const point = (g, e) => {
      const r = canvas.getBoundingClientRect();
      return { x: Math.floor((e.clientX - r.left) * g.width / r.width), y: Math.floor((e.clientY - r.top) * g.height / r.height) };
    };
    // The first child area in list order that holds the point, as the host finds it.
    const areaAt = (g, p) => g.areas.find((a) => p.x >= a.x && p.x < a.x + a.width && p.y >= a.y && p.y < a.y + a.height) || null;

    canvas.addEventListener('pointermove', (e) => {
      const g = gauge();
      if (!g || this.editing) return;
      const p = point(g, e);
      const area = held ? held.area : areaAt(g, p);
      canvas.classList.toggle('cursor-hand', area?.cursor === 'hand');
      canvas.classList.toggle('cursor-up', area?.cursor === 'up');
      canvas.classList.toggle('cursor-down', area?.cursor === 'down');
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
    canvas.addEventListener('pointerleave', () => {
      if (!held) canvas.classList.remove('cursor-hand', 'cursor-up', 'cursor-down');
      this.tooltip.hide();
    });
    canvas.addEventListener('pointerdown', (e) => {
      const g = gauge();
      if (!g || this.editing || e.button !== 0 || held) return;
      this.tooltip.hide();
      const p = point(g, e);
      const area = areaAt(g, p);
      if (!area) return;
      e.preventDefault();
      if (this.zoomForFinger(e, canvas, g, area)) return;
      canvas.setPointerCapture(e.pointerId);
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
    canvas.addEventListener('pointerup', release);
    canvas.addEventListener('pointercancel', release);
    canvas.addEventListener('lostpointercapture', release);
  }
}
