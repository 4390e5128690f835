// What the browser tests ask of the page: it is ready and every gauge drawn, where a gauge
// pixel is on the screen, a region's pixels (read from its window's canvas under the
// gauge's box), a variable's field, and a console that stays clean (no error, no warning,
// no uncaught exception).
const { expect } = require('@playwright/test');

// Collects the console's errors and warnings and the page's uncaught exceptions.
// `allowed(text)` passes messages a test expects (the browser's own report of a refused
// connection while the bench is stopped on purpose).
function watchConsole(page, allowed = () => false) {
  const problems = [];
  page.on('console', (m) => {
    if ((m.type() === 'error' || m.type() === 'warning') && !allowed(m.text())) problems.push(`${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`uncaught: ${e.message}`));
  return problems;
}

// Opens the page and waits until it is built and every gauge shows its first picture.
async function openPanel(page, url = '/') {
  await page.goto(url);
  await expect(page.locator('body')).toHaveAttribute('data-ready', '1');
  await expect(page.locator('#stage [data-gauge]:not([data-picture])')).toHaveCount(0);
}

async function describe(page, base = '') {
  return (await page.request.get(`${base}/api/panel`)).json();
}

// The one element over a gauge's box, which carries its id, module, size and version.
function boxOf(page, g) {
  return page.locator(`[data-gauge="${g.id}"]`);
}

// Where gauge pixel (x, y) is on the page, at whatever size the page shows the gauge.
async function onScreen(page, g, x, y) {
  const box = await boxOf(page, g).boundingBox();
  return { x: box.x + (x + 0.5) * box.width / g.width, y: box.y + (y + 0.5) * box.height / g.height };
}

// Runs `use(data, width)` in the page on a gauge's pixels as the page shows them, RGBA rows
// at the gauge's own size: its window's canvas under its box, scaled to the gauge's pixels
// (at 1:1 on a device pixel ratio of 1, the very pixels), read through a copy so that the
// page's own canvas is never read back.
function withGaugePixels(page, g, use, arg) {
  return boxOf(page, g).evaluate((box, { size, body, arg }) => {
    const canvas = box.closest('.window').querySelector('canvas.gauges');
    const b = box.getBoundingClientRect(), c = canvas.getBoundingClientRect();
    const sx = canvas.width / c.width, sy = canvas.height / c.height;
    const copy = document.createElement('canvas');
    copy.width = size.width;
    copy.height = size.height;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.imageSmoothingEnabled = Math.abs(b.width * sx - size.width) > 0.01 || Math.abs(b.height * sy - size.height) > 0.01;
    context.drawImage(canvas, (b.left - c.left) * sx, (b.top - c.top) * sy, b.width * sx, b.height * sy, 0, 0, size.width, size.height);
    // eslint-disable-next-line no-new-func
    return new Function('data', 'width', 'arg', body)(context.getImageData(0, 0, size.width, size.height).data, size.width, arg);
  }, { size: { width: g.width, height: g.height }, body: use, arg });
}

async function gaugePixels(page, g) {
  return withGaugePixels(page, g, 'return Array.from(data);');
}

// The sum of a region's colour values as the page shows the gauge, its count of shown
// pixels and a hash of it.
async function region(page, g, x = 0, y = 0, width = g.width, height = g.height) {
  return withGaugePixels(page, g, `
    let light = 0, shown = 0, hash = 0;
    for (let row = arg.y; row < arg.y + arg.height; row += 1) {
      for (let column = arg.x; column < arg.x + arg.width; column += 1) {
        const i = (row * width + column) * 4;
        light += data[i] + data[i + 1] + data[i + 2];
        if (data[i + 3] > 0) shown += 1;
        hash = (hash * 31 + data[i] + 7 * data[i + 1] + 13 * data[i + 2] + 17 * data[i + 3]) >>> 0;
      }
    }
    return { light, shown, hash };`, { x, y, width, height });
}

// A PNG the bench serves, decoded in the page: RGBA rows.
async function pngPixels(page, url) {
  return page.evaluate(async (address) => {
    const bitmap = await createImageBitmap(await (await fetch(address)).blob(), { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const c = document.createElement('canvas');
    c.width = bitmap.width;
    c.height = bitmap.height;
    const context = c.getContext('2d', { willReadFrequently: true });
    context.drawImage(bitmap, 0, 0);
    return { width: c.width, height: c.height, data: Array.from(context.getImageData(0, 0, c.width, c.height).data) };
  }, url);
}

// How far two pictures of one size lie apart: the mean difference per colour channel, and
// the share of pixels off by more than 32 in any channel, over the pixels `counted` marks
// (all without it). Transparent pixels count as the colour behind them, which the page
// leaves clear: black.
function difference(a, b, counted = null) {
  let sum = 0, off = 0, pixels = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (counted && !counted[i / 4]) continue;
    pixels += 1;
    let worst = 0;
    for (let c = 0; c < 3; c += 1) {
      const d = Math.abs(a[i + c] * a[i + 3] / 255 - b[i + c] * b[i + 3] / 255);
      sum += d;
      worst = Math.max(worst, d);
    }
    if (worst > 32) off += 1;
  }
  return pixels ? { mean: sum / (pixels * 3), off: off / pixels } : { mean: 0, off: 0 };
}

function variable(page, token) {
  return page.locator(`#variables tr[data-token="${token}"] input`);
}

// A variable's value as the bench holds it, whether or not a gauge on the page reads it.
async function number(page, token, base = '') {
  const state = await (await page.request.get(`${base}/api/state?after=0`)).json();
  return state.variables.find((v) => v.token === token).value;
}

// The cycle the page has heard of last.
async function cycleShown(page) {
  const cycle = await page.locator('body').getAttribute('data-cycle');
  return cycle === null ? -1 : Number(cycle);
}

// Waits until the panel has run `cycles` more cycles than now: time passing on the bench's
// own clock, whatever the machine's load.
async function cyclesPass(page, cycles) {
  const from = await cycleShown(page);
  await expect.poll(() => cycleShown(page), { timeout: 20000 }).toBeGreaterThanOrEqual(from + cycles);
}

// The gauges of the windows shown, each with its box's place on the page.
async function shownGauges(page, panel) {
  const shown = [];
  for (const g of panel.gauges) {
    const box = await boxOf(page, g).boundingBox();
    if (box) shown.push({ gauge: g, box });
  }
  return shown;
}

// Each gauge's box shows that gauge's own latest look, as the bench has it: pauses the
// panel so that every gauge stands still, then holds each box's pixels against the gauge's
// picture.png within the bound the agreement test holds at 1:1, loosened for a gauge the
// page shows scaled (its pixels are then resampled to be compared).
async function expectOwnPictures(page, panel, base = '') {
  await page.request.post(`${base}/api/control`, { data: { action: 'pause' } });
  await expect(page.locator('#stage [data-gauge]')).toHaveCount(panel.gauges.length);
  for (const g of panel.gauges) {
    const box = boxOf(page, g);
    await expect(box).toHaveAttribute('data-name', g.name);
    await expect(box).toHaveAttribute('data-width', String(g.width));
    await expect(box).toHaveAttribute('data-height', String(g.height));
  }
  await expect.poll(async () => {
    const state = await (await page.request.get(`${base}/api/state?after=0`)).json();
    return page.locator('#stage [data-gauge]').evaluateAll(
      (boxes, versions) => boxes.every((b) => b.dataset.picture === String(versions[Number(b.dataset.gauge)])), state.pictures);
  }, { message: 'every box at its gauge\'s latest look' }).toBe(true);
  for (const g of panel.gauges) {
    if (!(await boxOf(page, g).boundingBox())) continue;  // a hidden window's
    const png = await pngPixels(page, `${base}/api/gauges/${g.id}/picture.png`);
    const d = difference(await gaugePixels(page, g), png.data);
    expect(d.mean, `${g.key} shows ${g.name}'s own picture`).toBeLessThan(SCALED_MEAN_BOUND);
  }
}

// A gauge shown scaled, resampled back to its own pixels, lies this near its picture.png
// (mean difference per channel); another gauge's pixels in its box lie far further.
const SCALED_MEAN_BOUND = 24;

module.exports = {
  watchConsole, openPanel, describe, boxOf, onScreen, gaugePixels, region, pngPixels, difference, variable, number,
  cycleShown, cyclesPass, shownGauges, expectOwnPictures,
};
