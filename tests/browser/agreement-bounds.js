// How near the page's drawing of a gauge lies to the renderer's picture of the same state,
// at 1:1: outside the strings' boxes only the edges of a turned bitmap differ; inside them the
// two text rasterizers (Skia's against Pango and Cairo's) place and smooth the glyphs apart.
// Measured worst at 1:1 on this machine: see the README's Renderer rules. Held by the page
// of the Linux bench (agreement.test.js) and by that of bench.exe under Wine (agreement.wine.js).
const AGREEMENT_BOUNDS = {
  bitmaps: { mean: 0.25, off: 0.0025 },  // mean per colour channel (0 to 255); share of pixels off by more than 32
  text: { mean: 16, off: 0.25 },
};

module.exports = { AGREEMENT_BOUNDS };
