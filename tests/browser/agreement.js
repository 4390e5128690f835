// What the two agreement tests share: the Linux bench's page (agreement.test.js) and that of
// bench.exe under Wine (agreement.wine.js) are both held to the renderer's picture of the
// same state, over one panel of all twenty gauges, each variable taken to the top of its range.
const fs = require('fs');
const { expect } = require('@playwright/test');
const path = require('path');

// How near the page's drawing of a gauge lies to the renderer's picture of the same state,
// at 1:1: outside the strings' boxes only the edges of a turned bitmap differ; inside them the
// two text rasterizers (Skia's against Pango and Cairo's) place and smooth the glyphs apart.
// Measured worst at 1:1 on this machine: see the README's Renderer rules.
const AGREEMENT_BOUNDS = {
  bitmaps: { mean: 0.25, off: 0.0025 },  // mean per colour channel (0 to 255); share of pixels off by more than 32
  text: { mean: 16, off: 0.25 },
};

// The twenty, from the one list of them (the Wine serve test counts them too).
const NAMES = [...fs.readFileSync(path.resolve(__dirname, '../../gauges/gauge_list.inc'), 'utf8')
  .matchAll(/^GAUGE\(\w+, (\w+),/gm)].map((m) => m[1]).sort();

// Every gauge at its own size, in rows on one window whose units are the screen's pixels;
// its lines ended by `eol`.
function panelOfAll(sizes, eol = '\n') {
  const width = 2000;
  let x = 0, y = 0, row = 0;
  const lines = NAMES.map((name, i) => {
    const s = sizes[name];
    if (x > 0 && x + s.width > width) { x = 0; y += row + 4; row = 0; }
    const line = `gauge${String(i).padStart(2, '0')}=${name}!${name}, ${x}, ${y}`;
    x += s.width + 4;
    row = Math.max(row, s.height);
    return line;
  });
  const height = y + row;
  const text = [`[Window00]`, `size_mm=${width},${height}`, 'window_pos=0,0', 'window_size=1,1', ...lines, ''].join(eol);
  return { screen: `${width}x${height}`, text };
}

// The top of a variable's range, by its unit.
function top(v) {
  if (v.packed) return { word: '0x9999' };
  const range = (v.unit || '').match(/^(-?\d+) (?:to|or) (\d+)$/);
  return { value: range ? Number(range[2]) : 100000 };
}

// Which of a gauge's pixels lie in a string's box.
function textMask(g, boxes) {
  const mask = new Uint8Array(g.width * g.height);
  for (const [x, y, width, height] of boxes) {
    for (let row = Math.max(0, y); row < Math.min(g.height, y + height); row += 1) {
      for (let column = Math.max(0, x); column < Math.min(g.width, x + width); column += 1) mask[row * g.width + column] = 1;
    }
  }
  return mask;
}

// From a live socket's hello: each module's gauge name and string boxes, and each gauge's
// element states by its id.
function liveHello(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const socket = new WebSocket(`ws://${location.host}/api/live`);
    socket.onerror = () => reject(new Error('no live socket'));
    socket.onmessage = (e) => {
      if (typeof e.data !== 'string') return;
      const m = JSON.parse(e.data);
      socket.close();
      const modules = m.modules.map((x) => ({ gauge: x.gauge, strings: x.elements.filter((el) => el.kind === 'string').map((el) => el.box) }));
      resolve({ modules, gauges: Object.fromEntries(Object.entries(m.gauges).map(([id, g]) => [id, { m: g.m, e: g.e }])) });
    };
  }));
}

// Waits until every box shows its gauge's latest version (the panel paused, so that it stays).
async function settled(page, base) {
  await expect.poll(async () => {
    const state = await (await page.request.get(`${base}/api/state?after=0`)).json();
    return page.locator('#stage [data-gauge]').evaluateAll(
      (boxes, versions) => boxes.every((b) => b.dataset.picture === String(versions[Number(b.dataset.gauge)])), state.pictures);
  }, { message: 'every gauge at its latest look', timeout: 20000 }).toBe(true);
}

module.exports = { AGREEMENT_BOUNDS, NAMES, panelOfAll, top, textMask, liveHello, settled };
