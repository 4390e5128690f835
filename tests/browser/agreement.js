// What the two agreement tests share: the Linux bench's page (agreement.test.js) and that of
// bench.exe under Wine (agreement.wine.js) are both held to the renderer's picture of the
// same state, over one panel of all twenty gauges, each variable taken to the top of its range.
const fs = require('fs');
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

module.exports = { AGREEMENT_BOUNDS, NAMES, panelOfAll, top, textMask };
