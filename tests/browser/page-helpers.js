// What the browser tests ask of the page: it is ready and every gauge drawn, where a gauge
// pixel is on the screen, a region's pixels, a variable's field, and a console that stays
// clean (no error, no warning, no uncaught exception).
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
  await expect(page.locator('#stage canvas:not([data-picture])')).toHaveCount(0);
}

async function describe(page, base = '') {
  return (await page.request.get(`${base}/api/panel`)).json();
}

function canvasOf(page, g) {
  return page.locator(`canvas[data-gauge="${g.id}"]`);
}

// Where gauge pixel (x, y) is on the page, at whatever size the page shows the gauge.
async function onScreen(page, g, x, y) {
  const box = await canvasOf(page, g).boundingBox();
  return { x: box.x + (x + 0.5) * box.width / g.width, y: box.y + (y + 0.5) * box.height / g.height };
}

// The sum of a region's colour values on the gauge's canvas, its count of shown pixels and
// a hash of it, read through a copy so that the page's own canvas is never read back.
async function region(page, g, x = 0, y = 0, width = g.width, height = g.height) {
  return canvasOf(page, g).evaluate((canvas, r) => {
    const copy = document.createElement('canvas');
    copy.width = r.width;
    copy.height = r.height;
    const context = copy.getContext('2d', { willReadFrequently: true });
    context.drawImage(canvas, r.x, r.y, r.width, r.height, 0, 0, r.width, r.height);
    const data = context.getImageData(0, 0, r.width, r.height).data;
    let light = 0, shown = 0, hash = 0;
    for (let i = 0; i < data.length; i += 4) {
      light += data[i] + data[i + 1] + data[i + 2];
      if (data[i + 3] > 0) shown += 1;
      hash = (hash * 31 + data[i] + 7 * data[i + 1] + 13 * data[i + 2] + 17 * data[i + 3]) >>> 0;
    }
    return { light, shown, hash };
  }, { x, y, width, height });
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

// The gauges of the windows shown, each with its canvas's place on the page.
async function shownGauges(page, panel) {
  const shown = [];
  for (const g of panel.gauges) {
    const box = await canvasOf(page, g).boundingBox();
    if (box) shown.push({ gauge: g, box });
  }
  return shown;
}

// Each gauge's canvas shows that gauge's own latest picture, as the bench has it: pauses
// the panel so that every picture stands still.
async function expectOwnPictures(page, panel, base = '') {
  await page.request.post(`${base}/api/control`, { data: { action: 'pause' } });
  await expect(page.locator('#stage canvas')).toHaveCount(panel.gauges.length);
  for (const g of panel.gauges) {
    const canvas = canvasOf(page, g);
    await expect(canvas).toHaveAttribute('data-name', g.name);
    await expect.poll(() => canvas.evaluate((c) => [c.width, c.height])).toEqual([g.width, g.height]);
  }
  await expect.poll(async () => {
    const state = await (await page.request.get(`${base}/api/state?after=0`)).json();
    return page.locator('#stage canvas').evaluateAll(
      (canvases, versions) => canvases.every((c) => c.dataset.picture === String(versions[Number(c.dataset.gauge)])), state.pictures);
  }, { message: 'every canvas at its gauge\'s latest picture' }).toBe(true);
  for (const g of panel.gauges) {
    const png = await page.evaluate(async (url) => {
      const bitmap = await createImageBitmap(await (await fetch(url)).blob());
      const c = document.createElement('canvas');
      c.width = bitmap.width;
      c.height = bitmap.height;
      const context = c.getContext('2d', { willReadFrequently: true });
      context.drawImage(bitmap, 0, 0);
      const data = context.getImageData(0, 0, c.width, c.height).data;
      let hash = 0;
      for (let i = 0; i < data.length; i += 4) hash = (hash * 31 + data[i] + 7 * data[i + 1] + 13 * data[i + 2] + 17 * data[i + 3]) >>> 0;
      return hash;
    }, `${base}/api/gauges/${g.id}/picture.png`);
    expect((await region(page, g)).hash, `${g.key} shows ${g.name}'s own picture`).toBe(png);
  }
}

module.exports = { watchConsole, openPanel, describe, canvasOf, onScreen, region, variable, number, cycleShown, cyclesPass, shownGauges, expectOwnPictures };
