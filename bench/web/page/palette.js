// The palette of gauges to add: the bench's own, or the gauge lines of another panel
// configuration, one the bench offers or one read from a file the user picks (its bytes
// are sent, never its path). Each shows its picture where the bench has the gauge, else a
// labelled box, with its whole name and its size. Dragged onto a window it is added there,
// centred where it is dropped, with the size its own line gives; a click or Enter adds it
// to the selected gauge's window.

import { $, element } from './screen.js';

const DRAG_THRESHOLD_PX = 3;
const UNSIZED = 40;                 // units a side of a gauge whose size is not known here
const MAX_FILE_BYTES = 4 << 20;     // what the reader takes, and the bench

function base64Of(buffer) {
  const bytes = new Uint8Array(buffer);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export class Palette {
  // context: screen, add(gauge, window, x, y) where gauge is {name, width?, height?},
  // nearSelection(gauge), snap(v), say(text).
  constructor(context) {
    this.context = context;
    this.screen = context.screen;
    this.source = 'bench';
    this.listings = new Map();  // source: its listing as the bench answered
    this.shown = '';
    this.panel = null;
    $('palette-source').addEventListener('change', (e) => this.choose(e.target.value));
    $('palette-file').addEventListener('change', (e) => {
      const [file] = e.target.files;
      e.target.value = '';
      if (file) this.open(file);
    });
  }

  built(panel) {
    this.panel = panel;
    const select = $('palette-source');
    const sources = [['bench', 'this bench'], ...panel.palettes.map((p) => [p.url, p.name])];
    for (const [key, listing] of this.listings) if (key.startsWith('file:')) sources.push([key, listing.name]);
    const wanted = sources.map(([v, l]) => `${v}\t${l}`).join('\n');
    if (select.dataset.sources !== wanted) {
      select.dataset.sources = wanted;
      select.textContent = '';
      for (const [value, label] of sources) {
        const option = element('option', '', label);
        option.value = value;
        select.appendChild(option);
      }
    }
    if (!sources.some(([v]) => v === this.source)) this.source = 'bench';
    select.value = this.source;
    this.show();
  }

  async choose(source) {
    this.source = source;
    if (source !== 'bench' && !source.startsWith('file:') && !this.listings.has(source)) {
      $('palette-status').textContent = 'reading…';
      try {
        const response = await fetch(source);
        const answer = await response.json();
        if (!response.ok) throw new Error(answer.error || `${response.status} ${response.statusText}`);
        this.listings.set(source, answer);
      } catch (e) {
        this.context.say(`Cannot list its gauges: ${e.message}`);
        this.source = 'bench';
        $('palette-source').value = 'bench';
      }
    }
    this.show();
  }

  // A file the user picked: its bytes go to the bench, which reads them as it reads its own.
  async open(file) {
    if (file.size > MAX_FILE_BYTES) {
      this.context.say(`${file.name} is larger than 4 MiB, the most a panel configuration holds.`);
      return;
    }
    $('palette-status').textContent = `reading ${file.name}…`;
    try {
      const body = JSON.stringify({ name: file.name, base64: base64Of(await file.arrayBuffer()) });
      const response = await fetch('/api/palette', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
      const answer = await response.json();
      if (!response.ok) throw new Error(answer.error || `${response.status} ${response.statusText}`);
      const key = `file:${file.name}`;
      this.listings.set(key, answer);
      this.source = key;
      if (this.panel) this.built(this.panel);
    } catch (e) {
      $('palette-status').textContent = '';
      this.context.say(`Cannot list the gauges of ${file.name}: ${e.message}`);
    }
  }

  // What the palette shows now: {name, size, picture, line (what the add sends), caption}.
  entries() {
    if (this.source === 'bench' || !this.listings.has(this.source)) {
      return (this.panel?.available || []).map((a) => ({
        name: a.name, size: { width: a.width, height: a.height }, picture: a.picture, line: {}, caption: '',
      }));
    }
    return this.listings.get(this.source).gauges.map((g) => ({
      name: g.name,
      size: g.size || { width: g.width || UNSIZED, height: g.height || g.width || UNSIZED },
      known: !!g.size,
      picture: g.picture,
      line: { ...(g.width !== null ? { width: g.width } : {}), ...(g.height !== null ? { height: g.height } : {}) },
      caption: `${g.vcockpit ? `[Vcockpit${String(g.window).padStart(2, '0')}]` : g.title || `[Window${String(g.window).padStart(2, '0')}]`} ${g.key}, line ${g.line}`,
    }));
  }

  show() {
    const entries = this.entries();
    const listing = this.listings.get(this.source);
    $('palette-status').textContent = listing
      ? `${entries.length} gauge line${entries.length === 1 ? '' : 's'} of ${listing.name}, read only` +
        (listing.warnings.length ? `; ${listing.warnings.length} line${listing.warnings.length === 1 ? '' : 's'} warned of` : '')
      : '';
    const key = `${this.source}\n${entries.map((e) => `${e.name} ${e.picture}`).join('\n')}`;
    if (key === this.shown) return;
    this.shown = key;
    const palette = $('palette');
    palette.textContent = '';
    for (const entry of entries) palette.appendChild(this.item(entry));
  }

  item(entry) {
    const item = element('div', 'palette-item');
    item.dataset.name = entry.name;
    item.tabIndex = 0;
    item.setAttribute('role', 'button');
    const size = entry.known === false ? 'size from the gauge' : `${entry.size.width} x ${entry.size.height}`;
    item.title = `${entry.name}, ${size}${entry.caption ? ` (${entry.caption})` : ''}: drag it onto a window, ` +
      'or press Enter to add it to the selected gauge\'s window';
    if (entry.picture) {
      const picture = element('img');
      picture.src = entry.picture;
      picture.alt = '';
      picture.decoding = 'async';
      picture.draggable = false;
      item.appendChild(picture);
    } else {
      item.appendChild(element('span', 'placeholder', 'not on this bench'));
    }
    item.append(element('span', 'name', entry.name), element('span', 'size dim', size));
    if (entry.caption) item.appendChild(element('span', 'caption dim', entry.caption));
    item.addEventListener('pointerdown', (e) => this.drag(e, item, entry));
    item.addEventListener('keydown', (e) => { if (e.key === 'Enter') this.context.nearSelection(this.gaugeOf(entry)); });
    return item;
  }

  gaugeOf(entry) {
    return { name: entry.name, width: entry.size.width, height: entry.size.height, line: entry.line };
  }

  drag(e, item, entry) {
    if (e.button !== 0) return;
    e.preventDefault();
    item.setPointerCapture(e.pointerId);
    const gauge = this.gaugeOf(entry);
    const ghost = entry.picture ? element('img', 'ghost') : element('div', 'ghost placeholder', entry.name);
    if (entry.picture) { ghost.src = entry.picture; ghost.alt = ''; }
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
    const end = () => {
      item.removeEventListener('pointermove', follow);
      item.removeEventListener('pointerup', drop);
      item.removeEventListener('pointercancel', end);
      ghost.remove();
    };
    const drop = (ev) => {
      end();
      if (!moved) { this.context.nearSelection(gauge); return; }
      const w = this.screen.windowAt(ev.clientX, ev.clientY);
      if (!w) { this.context.say('Drop a gauge onto a window to add it there.'); return; }
      // Its size in the window's units, centred on the pointer.
      const p = this.screen.unitsAt(w, ev.clientX, ev.clientY);
      this.context.add(gauge, w.number, this.context.snap(p.x - gauge.width / 2), this.context.snap(p.y - gauge.height / 2));
    };
    item.addEventListener('pointermove', follow);
    item.addEventListener('pointerup', drop);
    item.addEventListener('pointercancel', end);
  }
}
