// What the layout tests share: the three window sizes panel builders use, Edit layout
// switched on wherever the header put it (on a phone it is in the menu), files written as
// another program writes them while the bench runs, a background repainted, and the pixels
// an image on the page shows.
const { expect } = require('@playwright/test');
const fs = require('fs');
const { startBench, panelCopy } = require('./bench-process');
const { watchConsole, openPanel, boxOf, onScreen } = require('./page-helpers');

const SIZES = [
  { width: 1920, height: 1080 },
  { width: 1366, height: 768 },
  { width: 390, height: 844 },
];
const sizeName = (size) => `${size.width} x ${size.height}`;

// Clicks a header control, from the menu when the header had no room for it.
async function headerControl(page, id) {
  const control = page.locator(`#${id}`);
  if (!(await page.locator(`#menu #${id}`).count())) {
    await control.click();
    return;
  }
  await page.locator('#menu-button').click();
  await expect(page.locator('#menu')).toBeVisible();
  await control.click();
}

async function openEditing(page) {
  await headerControl(page, 'edit');
  await expect(page.locator('#edit-bar')).toBeVisible();
  await expect(page.locator('#edit')).toHaveAttribute('aria-pressed', 'true');
}

// As another program writes a file: the new bytes, and a write time later than the one
// the bench saw (a file system may keep times coarser than a test's two writes).
function writtenElsewhere(file, bytes) {
  const before = fs.statSync(file);
  fs.writeFileSync(file, bytes);
  const later = new Date(Math.max(Date.now(), before.mtimeMs + 2000));
  fs.utimesSync(file, later, later);
}

// The bitmap painted anew, its size kept: its last rows (past the header) inverted.
function repaint(file) {
  const bytes = fs.readFileSync(file);
  for (let i = bytes.length - 3000; i < bytes.length; ++i) bytes[i] = 255 - bytes[i];
  writtenElsewhere(file, bytes);
}

// A hash of the pixels a picture of the page shows, drawn on a canvas of its own size:
// {hash, width}, and for an <img> (decoded first) its address read with them; `picture` is a
// locator of an <img> or a handle of an ImageBitmap.
async function pixelsOf(picture) {
  return picture.evaluate(async (p) => {
    const image = p instanceof HTMLImageElement;
    if (image) await p.decode();
    const c = document.createElement('canvas');
    c.width = image ? p.naturalWidth : p.width;
    c.height = image ? p.naturalHeight : p.height;
    const context = c.getContext('2d', { willReadFrequently: true });
    context.drawImage(p, 0, 0);
    const data = context.getImageData(0, 0, c.width, c.height).data;
    let hash = 0;
    for (let i = 0; i < data.length; i += 4) hash = (hash * 31 + data[i] + 7 * data[i + 1] + 13 * data[i + 2] + 17 * data[i + 3]) >>> 0;
    return { ...(image && { src: p.getAttribute('src') }), hash, width: c.width };
  });
}

// The same hash of a picture the bench serves, decoded in the page.
async function servedPixels(page, url) {
  const bitmap = await page.evaluateHandle(async (address) => createImageBitmap(await (await fetch(address)).blob()), url);
  try {
    return (await pixelsOf(bitmap)).hash;
  } finally {
    await bitmap.evaluate((b) => b.close());
    await bitmap.dispose();
  }
}

// A point of window w, in its units, where none of its gauges or outlines lies, and not
// within `reach` units (across, down) of where a selected window's eight handles are.
function emptyPointOf(panel, w, reach = { x: 2, y: 2 }) {
  const boxes = w.gauges.map((id) => panel.gauges[id].box)
    .concat(panel.missing.filter((m) => m.window === w.number).map((m) => m.box || { x: m.x, y: m.y, width: 40, height: 40 }));
  const { width, height } = w.units;
  const handles = [0, width / 2, width].flatMap((x) => [0, height / 2, height].map((y) => ({ x, y })));
  const step = Math.max(0.5, Math.min(width, height) / 200);
  for (let y = 1; y < height - 1; y += step) {
    for (let x = 1; x < width - 1; x += step) {
      if (handles.some((h) => Math.abs(h.x - x) <= reach.x && Math.abs(h.y - y) <= reach.y)) continue;
      if (!boxes.some((b) => x >= b.x - 1 && x < b.x + b.width + 1 && y >= b.y - 1 && y < b.y + b.height + 1)) return { x, y };
    }
  }
  throw new Error(`window ${w.number} has no empty point`);
}

// Where a point of window w in its units is on the page, the screen scrolled to show it
// (the zoom is kept in Edit: a point may lie beyond the view).
async function pointOnPage(page, w, p) {
  const where = async () => {
    const box = await page.locator(`.window[data-window="${w.number}"]`).boundingBox();
    return { x: box.x + p.x * box.width / w.units.width, y: box.y + p.y * box.height / w.units.height };
  };
  const at = await where();
  await page.locator('#view').evaluate((view, point) => {
    const r = view.getBoundingClientRect();
    const bottom = Math.min(r.bottom, innerHeight), right = Math.min(r.right, innerWidth);
    const dx = point.x < r.left + 20 || point.x > right - 20 ? point.x - (r.left + right) / 2 : 0;
    const dy = point.y < r.top + 20 || point.y > bottom - 20 ? point.y - (r.top + bottom) / 2 : 0;
    view.scrollBy(dx, dy);
    if (point.y + 20 > innerHeight || point.y < 20) window.scrollBy(0, point.y - innerHeight / 2);
  }, at);
  return where();
}

// A copy of the twin panel served by a bench of its own (started with `options`), the page
// open on it at `size`: {bench, copy, file (its panel.cfg), original (that file's bytes),
// consoleProblems}. endServedCopy stops the bench and removes the copy.
async function servedCopy(page, size, options = {}) {
  const copy = panelCopy('twin');
  const file = `${copy.dir}/panel.cfg`;
  const original = fs.readFileSync(file);
  const bench = await startBench({ panel: file, ...options });
  const consoleProblems = watchConsole(page);
  await page.setViewportSize(size);
  await openPanel(page, bench.url);
  return { bench, copy, file, original, consoleProblems };
}

async function endServedCopy({ bench, copy } = {}) {
  await bench?.stop();
  copy?.remove();
}

// The parking brake selected in Edit layout and nudged a unit to the right: one line unsaved.
async function nudgeTheBrake(page, panel) {
  await openEditing(page);
  const brake = panel.gauges.find((g) => g.name === 'QK_VardoPrk');
  await boxOf(page, brake).scrollIntoViewIfNeeded();
  const at = await onScreen(page, brake, brake.width / 2, brake.height / 2);
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(brake.line_text);
  await page.keyboard.press('ArrowRight');
  await expect(page.locator('#save')).toHaveText('Save (1 line)');
  return brake;
}

module.exports = { SIZES, servedCopy, endServedCopy, sizeName, headerControl, openEditing, nudgeTheBrake, writtenElsewhere, repaint, pixelsOf, servedPixels, emptyPointOf, pointOnPage };
