// The gauges as the page draws them: what the live socket sends of each (bench/web/server.h)
// kept as it comes, each module's bitmaps decoded once, and each gauge painted from its
// elements' states by the renderer's rules (the README's Renderer rules): elements in
// chain order; a needle's bitmap turned about its pivot, whose pixel centre meets the
// position's; a slider displaced; an icon's frame; a string in its box, in the face the
// bench names; pure black see-through where an element's flag 1 is set; bilinear
// filtering where its flag 0x80 is, else the nearest pixel; at night each element at the
// light the bench gives it. Everything that decides where an element stands comes from
// the bench; the page only paints.

const IMAGE_TRANSPARENT = 0x1;
const IMAGE_BILINEAR = 0x80;

// The faces the renderer uses, from the font files the set-up installs, served with the page.
const FACES = [
  ['Liberation Sans', 'LiberationSans-Regular.ttf', 400], ['Liberation Sans', 'LiberationSans-Bold.ttf', 700],
  ['Liberation Serif', 'LiberationSerif-Regular.ttf', 400], ['Liberation Serif', 'LiberationSerif-Bold.ttf', 700],
  ['DSEG7 Classic', 'DSEG7Classic-Light.ttf', 300], ['DSEG7 Classic', 'DSEG7Classic-Regular.ttf', 400],
  ['DSEG7 Classic', 'DSEG7Classic-Bold.ttf', 700],
];

let fontsReady = null;
export function loadFonts() {
  if (!fontsReady) {
    fontsReady = Promise.all(FACES.map(([family, file, weight]) => {
      const face = new FontFace(family, `url(/fonts/${file})`, { weight: String(weight) });
      document.fonts.add(face);
      return face.load().catch(() => null);  // a face missing: the browser's stands in
    }));
  }
  return fontsReady;
}

const lit = (c, light) => Math.round(c * light);
const colour = (n, light) => `rgb(${lit(n >> 16 & 255, light)}, ${lit(n >> 8 & 255, light)}, ${lit(n & 255, light)})`;

// What the bench sent of every gauge: modules by index, bitmaps by index, gauges by id.
export class Looks {
  // ready(): a bitmap or the faces came, so what waited for them can be drawn.
  constructor(ready) {
    this.ready = ready;
    this.reset();
    loadFonts().then(() => { this.fonts = true; this.metrics.clear(); this.ready(); });
  }

  reset() {
    this.scene = { panel_grey: [41, 43, 46], background_light: 0.35, digit_share: 0.64, full_cell_digits: 0.9 };
    this.modules = [];
    this.bitmaps = [];   // {width, height, pixels: ImageData | null}
    this.gauges = [];    // {v, m, e: [state]}
    this.sources = new Map();  // "index/mode/light": a canvas with the pixels as drawn
    this.metrics = this.metrics || new Map();
    this.generation = (this.generation || 0) + 1;
  }

  // A hello or a state message: the ids of the gauges whose look changed.
  take(message, fresh) {
    if (fresh) {
      this.reset();
      if (message.scene) Object.assign(this.scene, message.scene);
    }
    for (const m of message.modules || []) {
      this.modules[m.index] = m;
      for (const b of Object.values(m.bitmaps)) this.bitmaps[b.index] = { width: b.width, height: b.height, pixels: null };
    }
    const changed = [];
    let whole = false;
    for (const [key, g] of Object.entries(message.gauges || {})) {
      const id = Number(key);
      const had = this.gauges[id];
      if ('m' in g || !had) {
        this.gauges[id] = { v: g.v, m: g.m, e: Array.isArray(g.e) ? g.e : [] };
        whole = true;
      } else {
        had.v = g.v;
        for (const [i, s] of Object.entries(g.e || {})) had.e[Number(i)] = s;
      }
      changed.push(id);
    }
    if (whole && !fresh) this.forgetUnshown();
    return changed;
  }

  // A module no gauge shows any more (a reset loads every module afresh): its bitmaps go.
  forgetUnshown() {
    const shown = new Set(this.gauges.filter(Boolean).map((g) => g.m));
    for (const [index, m] of this.modules.entries()) {
      if (!m || shown.has(index)) continue;
      for (const b of Object.values(m.bitmaps)) {
        delete this.bitmaps[b.index];
        for (const key of this.sources.keys()) if (key.startsWith(`${b.index}/`)) this.sources.delete(key);
      }
      delete this.modules[index];
    }
  }

  // A binary message: a bitmap's PNG, decoded off the main thread, then kept as its pixels.
  bitmap(buffer) {
    if (buffer.byteLength < 8) return;
    const view = new DataView(buffer);
    if (view.getUint32(0, true) !== 2) return;
    const index = view.getUint32(4, true);
    const generation = this.generation;
    const blob = new Blob([new Uint8Array(buffer, 8)], { type: 'image/png' });
    createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' }).then((image) => {
      if (generation !== this.generation || !this.bitmaps[index]) return;
      const canvas = new OffscreenCanvas(image.width, image.height);
      const ctx = canvas.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(image, 0, 0);
      this.bitmaps[index].pixels = ctx.getImageData(0, 0, image.width, image.height);
      image.close();
      this.ready();
    }).catch(() => {});
  }

  // The look of gauge `id` when everything it draws with has come; else null.
  drawable(id, gaugeName) {
    const look = this.gauges[id];
    const module = look && this.modules[look.m];
    if (!module || module.gauge !== gaugeName) return null;
    if (!this.fonts && module.elements.some((e) => e.kind === 'string')) return null;
    for (const [i, e] of module.elements.entries()) {
      const s = look.e[i];
      if (!s || e.kind === 'string') continue;
      const b = module.bitmaps[String(e.bitmap + (s.f || 0))];
      if (b && !this.bitmaps[b.index]?.pixels) return null;
    }
    return { look, module };
  }

  // A bitmap's pixels as an element draws them: pure black see-through where flag 1 is
  // set, every colour at the element's light, rounded as the renderer rounds it.
  source(index, mode, light) {
    const key = `${index}/${mode & IMAGE_TRANSPARENT}/${light}`;
    let canvas = this.sources.get(key);
    if (canvas) return canvas;
    const from = this.bitmaps[index].pixels;
    const data = new ImageData(from.width, from.height);
    const s = from.data, d = data.data;
    const transparent = (mode & IMAGE_TRANSPARENT) !== 0;
    for (let p = 0; p < s.length; p += 4) {
      if (transparent && s[p] === 0 && s[p + 1] === 0 && s[p + 2] === 0) continue;  // left clear
      d[p] = lit(s[p], light);
      d[p + 1] = lit(s[p + 1], light);
      d[p + 2] = lit(s[p + 2], light);
      d[p + 3] = 255;
    }
    canvas = new OffscreenCanvas(from.width, from.height);
    canvas.getContext('2d').putImageData(data, 0, 0);
    this.sources.set(key, canvas);
    return canvas;
  }

  // The font of a string whose character cell is as high as its box; or, for a face whose
  // digits fill the cell, whose digits stand the bench's share of the box high, centred.
  font(ctx, family, weight, height) {
    const key = `${family}/${weight}/${height}`;
    let f = this.metrics.get(key);
    if (f) return f;
    const reference = 100;
    ctx.font = `${weight} ${reference}px "${family}"`;
    const m = ctx.measureText('8');
    const ascent = m.fontBoundingBoxAscent, cell = m.fontBoundingBoxAscent + m.fontBoundingBoxDescent;
    const digit = m.actualBoundingBoxAscent + m.actualBoundingBoxDescent;
    let scale = cell > 0 ? height / cell : height / reference, top = 0;
    if (cell > 0 && digit >= this.scene.full_cell_digits * cell) {
      scale = this.scene.digit_share * height / digit;
      const digitTop = ascent - m.actualBoundingBoxAscent;  // below the cell's top
      top = (height - digit * scale) / 2 - digitTop * scale;
    }
    const size = Math.max(reference * scale, 1);
    f = { css: `${weight} ${size}px "${family}"`, baseline: top + ascent * size / reference };
    this.metrics.set(key, f);
    return f;
  }

  // Paints a gauge on `ctx`, whose transformation maps the gauge's own pixels.
  paint(ctx, { look, module }) {
    for (const [i, e] of module.elements.entries()) {
      const s = look.e[i];
      if (!s) continue;
      if (e.kind === 'string') { this.paintText(ctx, e, s); continue; }
      const b = module.bitmaps[String(e.bitmap + (s.f || 0))];
      if (!b) continue;
      const image = this.source(b.index, s.m, s.l);
      ctx.imageSmoothingEnabled = (s.m & IMAGE_BILINEAR) !== 0;
      ctx.imageSmoothingQuality = 'low';
      if (e.kind === 'needle') {
        // Drawn pointing right; the pivot pixel's centre lands on the position pixel's centre.
        ctx.save();
        ctx.translate(e.x + 0.5, e.y + 0.5);
        ctx.rotate((s.a - 90) * Math.PI / 180);
        ctx.drawImage(image, -(e.pivot[0] + 0.5), -(e.pivot[1] + 0.5));
        ctx.restore();
      } else {
        ctx.drawImage(image, e.x + (s.dx || 0), e.y + (s.dy || 0));
      }
    }
  }

  paintText(ctx, e, s) {
    const [x, y, width, height] = e.box;
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, width, height);
    ctx.clip();
    if (s.bg !== null && s.bg !== undefined) {
      ctx.fillStyle = colour(s.bg, s.l);
      ctx.fillRect(x, y, width, height);
    }
    const f = this.font(ctx, e.family, Math.min(Math.max(s.w, 100), 1000), height);
    ctx.font = f.css;
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = 'left';
    ctx.fillStyle = colour(s.fg, s.l);
    ctx.fillText(s.t, x, y + f.baseline);
    ctx.restore();
  }
}
