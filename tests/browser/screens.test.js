// The simulator's screen on the page at the sizes panel builders use: every gauge inside
// the page at a readable scale, the windows where the layout puts them over their
// backgrounds, titled, in their order, hidden ones toggled from the list, missing and
// warned gauges drawn as outlines, the header on one line whatever the path and the width,
// with the count of what is wrong that opens the side panel at it; the virtual cockpits
// listed; fit, 1:1, zoom and pinch; on a touch screen, rows a finger's width and a tap on a
// small area zooming to it first; the side panel closed and remembered; the screen's size
// chosen.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const path = require('path');
const { startBench, panelCopy, configCopy, root } = require('./bench-process');
const { watchConsole, openPanel, describe, boxOf, onScreen, region, shownGauges } = require('./page-helpers');

// Each size with the least scale a gauge may be shown at, and where the side panel starts.
const SIZES = [
  { width: 1920, height: 1080, least: 0.9, side: 'beside' },
  { width: 1366, height: 768, least: 0.75, side: 'closed' },
  { width: 390, height: 844, least: 0, side: 'below' },
];

let consoleProblems;
test.beforeEach(({ page }) => { consoleProblems = watchConsole(page); });
test.afterEach(() => { expect(consoleProblems, 'the console stays clean').toEqual([]); });

// Every gauge shown lies inside the page, and is drawn at `least` page pixels or more to
// one unit of its window (`perScreenPixel`: to one pixel of the simulator's screen, for a
// panel whose windows the simulator itself draws smaller than their units).
async function expectEveryGaugeInside(page, panel, size, perScreenPixel = false) {
  const shown = await shownGauges(page, panel);
  expect(shown.length).toBeGreaterThan(0);
  for (const { gauge, box } of shown) {
    const where = `${gauge.key} (${gauge.name}) at ${size.width} x ${size.height}`;
    expect(box.x, where).toBeGreaterThanOrEqual(-0.5);
    expect(box.y, where).toBeGreaterThanOrEqual(-0.5);
    expect(box.x + box.width, where).toBeLessThanOrEqual(size.width + 0.5);
    expect(box.y + box.height, where).toBeLessThanOrEqual(size.height + 0.5);
    const w = panel.windows.find((x) => x.number === gauge.window);
    const across = perScreenPixel ? w.rect.width / w.units.width : 1, down = perScreenPixel ? w.rect.height / w.units.height : 1;
    expect(box.width / (gauge.box.width * across), where).toBeGreaterThanOrEqual(size.least);
    expect(box.height / (gauge.box.height * down), where).toBeGreaterThanOrEqual(size.least);
  }
  return shown;
}

async function expectSide(page, size) {
  const side = page.locator('#side');
  const view = await page.locator('#view').boundingBox();
  if (size.side === 'closed') {
    await expect(side).toBeHidden();
    return;
  }
  await expect(side).toBeVisible();
  const box = await side.boundingBox();
  if (size.side === 'beside') expect(box.x).toBeGreaterThanOrEqual(view.x + view.width - 1);
  else expect(box.y, 'the panel first, the side panel below it').toBeGreaterThanOrEqual(view.y + view.height - 1);
}

// One line: as high as its tallest control and its padding, whatever the name.
async function expectOneLineHeader(page) {
  const header = await page.locator('header').boundingBox();
  const button = await page.locator('header button:visible').first().boundingBox();
  expect(header.height).toBeLessThan(button.height * 2);
}

for (const size of SIZES) {
  test(`the default panel at ${size.width} x ${size.height}: every gauge inside the page at ${size.least} or more`, async ({ page }) => {
    await page.setViewportSize(size);
    await openPanel(page);
    const panel = await describe(page);
    const shown = await expectEveryGaugeInside(page, panel, size);
    expect(shown.length).toBe(panel.gauges.length);
    await expectSide(page, size);
    await expectOneLineHeader(page);
  });
}

test.describe('a panel builder\'s twin panel', () => {
  let bench, copy, panel;

  test.beforeAll(async () => {
    // The twin folder as shipped, with what panel builders' files also hold: a line the
    // simulator would not read, a gauge named in another case, and an empty window.
    copy = panelCopy('twin');
    const file = `${copy.dir}/panel.cfg`;
    let text = fs.readFileSync(file, 'latin1');
    text = text.replace('; the old clock\r\n', '; the old clock\r\ngauge_15=QK_VardoPrk!QK_VardoPrk, 10, 10\r\ngauge15=QK_VardoPrk!qk_vardoprk, 900, 300, 60\r\n')
      .replace('Window04=ADF & Map\r\n', 'Window04=ADF & Map\r\nWindow05=Spare Window\r\n')
      .replace('[Vcockpit01]', '[Window05]\r\nsize_mm=200,100\r\nwindow_pos=0.40,0.05\r\nvisible=1\r\n\r\n[Vcockpit01]');
    fs.writeFileSync(file, text, 'latin1');
    bench = await startBench({ panel: file });
    panel = await (await fetch(`${bench.url}/api/panel`)).json();
  });
  test.afterAll(async () => {
    await bench?.stop();
    copy?.remove();
  });

  for (const size of SIZES) {
    test(`at ${size.width} x ${size.height}: every gauge of the windows shown inside the page, the screen at ${size.least} or more`, async ({ page }) => {
      await page.setViewportSize(size);
      await openPanel(page, bench.url);
      const shown = await expectEveryGaugeInside(page, panel, size, true);
      const visible = panel.windows.filter((w) => w.visible).flatMap((w) => w.gauges);
      expect(shown.map((s) => s.gauge.id).sort()).toEqual(visible.sort());
      await expectSide(page, size);
      await expectOneLineHeader(page);
    });
  }

  test('windows sit where the layout puts them, over their backgrounds, in their order, titled', async ({ page }) => {
    await page.setViewportSize({ width: 1400, height: 850 });
    await openPanel(page, bench.url);
    const stage = await page.locator('#stage').boundingBox();
    const shown = panel.windows.filter((w) => w.visible);
    // Fitted: the shown windows' reach on the screen fills the stage at one zoom.
    const left = Math.min(...shown.map((w) => Math.max(0, w.rect.x)));
    const top = Math.min(...shown.map((w) => Math.max(0, w.rect.y)));
    const right = Math.max(...shown.map((w) => Math.min(panel.screen.width, w.rect.x + w.rect.width)));
    const zoom = stage.width / (right - left);
    for (const w of panel.windows) {
      const div = page.locator(`.window[data-window="${w.number}"]`);
      if (!w.visible) { await expect(div).toBeHidden(); continue; }
      const box = await div.boundingBox();
      const where = `window ${w.number} (${w.title})`;
      expect(Math.abs(box.x - (stage.x + (w.rect.x - left) * zoom)), where).toBeLessThan(1);
      expect(Math.abs(box.y - (stage.y + (w.rect.y - top) * zoom)), where).toBeLessThan(1);
      expect(Math.abs(box.width - w.rect.width * zoom), where).toBeLessThan(1);
      expect(Math.abs(box.height - w.rect.height * zoom), where).toBeLessThan(1);
      await expect(div, where).toHaveCSS('z-index', String(w.order + 1));
      if (w.background) {
        await expect.poll(() => div.locator('img.background').evaluate((i) => i.complete && i.naturalWidth), { message: where }).toBeGreaterThan(0);
      } else {
        const [r, g, b] = w.background_color || [41, 43, 46];
        await expect(div, where).toHaveCSS('background-color', `rgb(${r}, ${g}, ${b})`);
      }
      // Its title on hover.
      const title = div.locator('.window-title');
      await expect(title).toHaveText(w.title);
      await page.mouse.move(box.x + 3, box.y + box.height - 3);
      await expect(title).toHaveCSS('opacity', '1');
    }
    // The radio stack overlaps the main panel as the simulator stacks them: it is on top there.
    const radios = panel.windows.find((w) => w.ident === 'RADIO_STACK');
    expect(radios.order).toBeGreaterThan(panel.windows[0].order);
    const spare = page.locator('.window[data-window="5"] .window-empty');
    await expect(spare).toBeVisible();
    await expect(spare).toHaveText('Spare Window: no gauges');
  });

  test('hidden windows are shown and hidden again from the window list', async ({ page }) => {
    await page.addInitScript(() => localStorage.setItem('panel-preview.side', 'open'));
    await openPanel(page, bench.url);
    const quadrant = panel.windows.find((w) => w.ident === 'THROTTLE');
    const entry = page.locator('#windows li', { hasText: quadrant.title });
    await expect(entry).toContainText('(1 gauge, hidden at first)');
    const div = page.locator(`.window[data-window="${quadrant.number}"]`);
    await expect(div).toBeHidden();
    await entry.locator('input').check();
    await expect(div).toBeVisible();
    const g = panel.gauges[quadrant.gauges[0]];
    await expect(boxOf(page, g)).toBeVisible();
    await expect(boxOf(page, g)).toHaveAttribute('data-picture', /\d+/);
    await entry.locator('input').uncheck();
    await expect(div).toBeHidden();
  });

  for (const size of SIZES) {
    test(`at ${size.width} x ${size.height}: the header counts the missing gauges and the warnings, and opens the side panel at them`, async ({ page }) => {
      await page.setViewportSize(size);
      await openPanel(page, bench.url);
      const problems = page.locator('#problems');
      await expect(problems).toHaveText(`${panel.missing.length} missing, ${panel.warnings.length} warnings`);
      await expect(problems).toBeInViewport({ ratio: 1 });
      await expectOneLineHeader(page);
      expect(await page.locator('header').evaluate((h) => h.scrollWidth <= h.clientWidth), 'nothing of the header off the page').toBe(true);
      await problems.click();
      await expect(page.locator('#side')).toBeVisible();
      await expect(page.locator('#missing-box')).toHaveAttribute('open', '');
      await expect(page.locator('#missing-box summary')).toBeInViewport();
      await expect(page.locator('#missing li')).toHaveCount(panel.missing.length);
      await expect(page.locator('#warnings li')).toHaveCount(panel.warnings.length);
      await expect(page.locator('#warnings-box')).toHaveAttribute('open', '');
    });
  }

  test('the virtual cockpits\' gauges are listed, read only, in the side panel', async ({ page }) => {
    await page.setViewportSize({ width: 1920, height: 1080 });
    await openPanel(page, bench.url);
    const vc = panel.vcockpits[0];
    await expect(page.locator('#vcockpits-title')).toHaveText('Virtual cockpits (1)');
    await page.locator('#vcockpits-box summary').click();
    const entry = page.locator('#vcockpits > li');
    await expect(entry).toHaveCount(1);
    await expect(entry).toContainText(`[Vcockpit01], line ${vc.line}: 2 gauges`);
    await expect(entry.locator('li')).toHaveText([
      'gauge00 QK_Tarn_COM_Pnl!QK_Tarn_COM_Pnl at 0,0, 347 x 171',
      'gauge01 QK_Quill_Transponder!QK_Quill_Transponder at 0,180, 498 x 140',
    ]);
  });

  // A phone: a finger's width for every control and list row; what the header cannot hold
  // in one menu button.
  test('on a touch screen every control and list row is at least 44 px tall, the header\'s other controls in one menu', async ({ browser }) => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    const page = await context.newPage();
    const problems = watchConsole(page);
    try {
      await openPanel(page, bench.url);
      expect(await page.evaluate(() => matchMedia('(pointer: coarse)').matches)).toBe(true);
      await expect(page.locator('#menu-button')).toBeVisible();
      expect(await page.locator('header').evaluate((h) => h.scrollWidth <= h.clientWidth)).toBe(true);
      const tooSmall = () => page.evaluate(() => {
        const controls = 'button, select, input:not([type="checkbox"]):not([type="file"]), label.button, label:has(> input[type="checkbox"]), ' +
          '.palette-item, #windows li, #missing li, #warnings li, #vcockpits li, #events li, #variables tbody tr, #model tbody tr';
        return [...document.querySelectorAll(controls)].filter((e) => e.getClientRects().length && !e.closest('[hidden]'))
          .filter((e) => e.getBoundingClientRect().height < 43.5)
          .map((e) => `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ''} "${e.textContent.trim().slice(0, 30)}" ${e.getBoundingClientRect().height}`);
      });
      await page.locator('#vcockpits-box summary').click();
      await page.locator('#menu-button').click();
      await expect(page.locator('#menu')).toBeVisible();
      await expect(page.locator('#menu #edit')).toBeVisible();
      expect(await tooSmall()).toEqual([]);
      await page.locator('#edit').click();
      await expect(page.locator('#edit-bar')).toBeVisible();
      await expect(page.locator('#menu')).toBeHidden();
      expect(await tooSmall()).toEqual([]);
      expect(problems).toEqual([]);
    } finally {
      await context.close();
    }
  });

  test('a missing gauge is a labelled outline in its box with its reason on hover; warnings are listed beside them', async ({ page }) => {
    await page.setViewportSize({ width: 1920, height: 1080 });
    await openPanel(page, bench.url);
    await expect(page.locator('#missing li')).toHaveCount(panel.missing.length);
    await expect(page.locator('#missing-title')).toHaveText(`Missing gauges (${panel.missing.length})`);
    await expect(page.locator('#warnings li')).toHaveCount(panel.warnings.length);
    expect(panel.warnings.length).toBeGreaterThanOrEqual(2);
    for (const w of panel.warnings) await expect(page.locator('#warnings')).toContainText(`line ${w.line}: ${w.message}`);

    const main = panel.windows[0];
    const mainBox = await page.locator('.window[data-window="0"]').boundingBox();
    const scale = mainBox.width / main.units.width;
    for (const m of panel.missing.filter((x) => x.window === 0)) {
      const outline = page.locator(`.window[data-window="0"] .missing[data-key="${m.key}"]`);
      await expect(outline).toHaveText(m.name);
      await expect(outline).toHaveCSS('border-top-style', 'dashed');
      const box = await outline.boundingBox();
      expect(Math.abs(box.x - (mainBox.x + m.box.x * scale))).toBeLessThan(1);
      expect(Math.abs(box.width - m.box.width * scale)).toBeLessThan(1);
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await expect(page.locator('#tooltip')).toBeVisible();
      await expect(page.locator('#tooltip')).toContainText(m.reason);
    }
    // A gauge drawn with a warning on its line: an outline, the warning on hover.
    const warned = panel.gauges.find((g) => panel.warnings.some((w) => w.line === g.line));
    expect(warned).toBeTruthy();
    await expect(boxOf(page, warned)).toHaveClass(/warned/);
    const at = await onScreen(page, warned, warned.width / 2, warned.height / 2);
    await page.mouse.move(at.x, at.y);
    await expect(page.locator('#tooltip')).toContainText('matched without regard to case');
  });
});

test('fit, 1:1 and zoom, by the buttons and by Ctrl and the wheel; the side panel closed and remembered', async ({ page }) => {
  await page.setViewportSize({ width: 1920, height: 1080 });
  await openPanel(page);
  const panel = await describe(page);
  const main = panel.windows[0];
  const transponder = panel.gauges.find((g) => g.name === 'QK_Quill_Transponder');
  const width = async () => (await boxOf(page, transponder).boundingBox()).width;
  const zoomShown = async () => Number((await page.locator('#zoom').textContent()).replace(/[^\d]/g, '')) / 100;
  await expect(page.locator('#fit')).toHaveAttribute('aria-pressed', 'true');
  const fitted = await width();

  await page.locator('#one-to-one').click();
  await expect(page.locator('#zoom')).toHaveText('100 %');
  expect(Math.abs(await width() - transponder.box.width * main.rect.width / main.units.width)).toBeLessThan(0.5);
  await page.locator('#zoom-in').click();
  await expect(page.locator('#zoom')).toHaveText('125 %');
  await page.locator('#zoom-in').click();
  await page.locator('#zoom-in').click();
  const view = page.locator('#view');
  expect(await view.evaluate((v) => v.scrollWidth > v.clientWidth), 'zoomed in, the screen scrolls').toBe(true);

  // Ctrl and the wheel zoom about the pointer: what is under it stays under it.
  const viewBox = await view.boundingBox();
  const at = { x: viewBox.x + viewBox.width / 2, y: viewBox.y + viewBox.height / 2 };
  const under = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.dataset.gauge, [at.x, at.y]);
  expect(under, 'a gauge in the middle of the view').toBeTruthy();
  await page.mouse.move(at.x, at.y);
  const before = await zoomShown();
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -300);
  await page.keyboard.up('Control');
  await expect.poll(zoomShown).toBeGreaterThan(before);
  expect(await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.dataset.gauge, [at.x, at.y])).toBe(under);
  await expect(page.locator('#fit')).toHaveAttribute('aria-pressed', 'false');

  await page.locator('#fit').click();
  await expect(page.locator('#fit')).toHaveAttribute('aria-pressed', 'true');
  expect(Math.abs(await width() - fitted)).toBeLessThan(0.5);

  // Closed, the side panel leaves its room to the panel, and stays closed on the next visit.
  await expect(page.locator('#side')).toBeVisible();
  await page.locator('#side-toggle').click();
  await expect(page.locator('#side')).toBeHidden();
  await expect.poll(width).toBeGreaterThan(fitted);
  await openPanel(page);
  await expect(page.locator('#side')).toBeHidden();
  await expect(page.locator('#side-toggle')).toHaveAttribute('aria-pressed', 'false');
  await page.locator('#side-toggle').click();
  await expect(page.locator('#side')).toBeVisible();
});

// A tap on a click area too small for a finger zooms to it; the next tap, on the area now
// large enough, presses it.
test('on a phone a tap on a small click area zooms in to it first, and the next tap presses it', async ({ browser }) => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const page = await context.newPage();
  const problems = watchConsole(page);
  const base = test.info().project.use.baseURL;
  try {
    await openPanel(page, base);
    const panel = await describe(page);
    // The narrowest click area on the page, as the page shows it.
    let smallest = null;
    for (const g of panel.gauges) {
      const box = await boxOf(page, g).boundingBox();
      if (!box) continue;
      for (const a of g.areas.filter((x) => x.click)) {
        const side = Math.min(a.width * box.width / g.width, a.height * box.height / g.height);
        if (!smallest || side < smallest.side) smallest = { g, a, side };
      }
    }
    expect(smallest.side, 'an area narrower than a finger at the fitted zoom').toBeLessThan(24);
    const { g, a } = smallest;
    const events = async () => (await (await page.request.get(`${base}/api/state?after=0`)).json()).events.length;
    const sent = await events();
    const zoom = async () => Number((await page.locator('#zoom').textContent()).replace(/[^\d]/g, ''));
    const before = await zoom();
    const tapArea = async () => {
      await boxOf(page, g).scrollIntoViewIfNeeded();
      const at = await onScreen(page, g, a.x + a.width / 2, a.y + a.height / 2);
      await page.touchscreen.tap(at.x, at.y);
    };
    await tapArea();
    await expect.poll(zoom).toBeGreaterThan(before);
    const box = await boxOf(page, g).boundingBox();
    // 44 pixels across, or as far as the page zooms (8 times the screen's pixels): past a finger's aim either way.
    expect(Math.min(a.width * box.width / g.width, a.height * box.height / g.height)).toBeGreaterThanOrEqual(24);
    expect(await events(), 'the first tap pressed nothing').toBe(sent);
    await tapArea();
    await expect.poll(events).toBeGreaterThan(sent);
    expect(problems).toEqual([]);
  } finally {
    await context.close();
  }
});

// Two fingers on a gauge, moved apart: the page zooms, on a gauge that takes a drag too.
test('on a phone the panel takes a pinch to zoom, on any gauge', async ({ browser }) => {
  for (const name of ['QK_Vardo_PwrQuadr', 'QK_Tarn_Magnetos2']) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    const page = await context.newPage();
    const problems = watchConsole(page);
    try {
      await openPanel(page, test.info().project.use.baseURL);
      const panel = await describe(page);
      const g = panel.gauges.find((x) => x.name === name);
      const box = await boxOf(page, g).boundingBox();
      const session = await context.newCDPSession(page);
      const touch = (type, points) => session.send('Input.dispatchTouchEvent', {
        type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
      });
      const x = box.x + box.width / 2, y = box.y + box.height / 2, apart = Math.min(20, box.height / 2 - 1);
      await touch('touchStart', [[x, y - apart], [x, y + apart]]);
      for (let i = 1; i <= 10; ++i) await touch('touchMove', [[x, y - apart - 8 * i], [x, y + apart + 8 * i]]);
      await touch('touchEnd', []);
      await expect.poll(() => page.evaluate(() => window.visualViewport.scale), { message: name }).toBeGreaterThan(1.5);
      expect(problems).toEqual([]);
    } finally {
      await context.close();
    }
  }
});

test('the header keeps one line under a long path, and the magneto panel stays on the page', async ({ page }) => {
  const deep = ['a rather long folder name for a panel builder', 'Aircraft', 'Tarn Vardo light twin (revised for 1024 screens)',
    'panel folders', 'kept over the years', 'this one'];
  const copy = panelCopy('twin', deep);
  const bench = await startBench({ panel: `${copy.dir}/panel.cfg` });
  try {
    await page.setViewportSize({ width: 1400, height: 850 });
    await openPanel(page, bench.url);
    const panel = await describe(page, bench.url);
    await expect(page.locator('#panel-name')).toHaveText('panel.cfg');
    await expect(page.locator('#panel-name')).toHaveAttribute('title', `${copy.dir}/panel.cfg`);
    await expectOneLineHeader(page);
    const magnetos = panel.gauges.find((g) => g.name === 'QK_Tarn_Magnetos2');
    const box = await boxOf(page, magnetos).boundingBox();
    expect(box.y + box.height).toBeLessThanOrEqual(850);
    const at = await onScreen(page, magnetos, 177, 120);
    await page.mouse.move(at.x, at.y);
    await expect(page.locator('#tooltip')).toHaveText('Magnetos');
  } finally {
    await bench.stop();
    copy.remove();
  }
});

test('the screen chosen lays the windows out again, and the page draws them where the answer puts them', async ({ page }) => {
  const copy = configCopy('default.cfg');
  const bench = await startBench({ panel: copy.file });
  try {
    await page.setViewportSize({ width: 1366, height: 768 });
    await openPanel(page, bench.url);
    for (const [width, height] of [[1920, 1080], [1280, 1024], [1024, 768]]) {
      const layout = Number(await page.locator('body').getAttribute('data-layout'));
      await page.locator('#screen-size').selectOption(`${width}x${height}`);
      await expect(page.locator('body')).toHaveAttribute('data-layout', String(layout + 1));
      const panel = await describe(page, bench.url);
      expect(panel.screen).toEqual({ width, height });
      const main = panel.windows[0];
      const div = await page.locator('.window[data-window="0"]').boundingBox();
      const stage = await page.locator('#stage').boundingBox();
      const zoom = stage.width / main.rect.width;  // the main window spans the screen's width
      expect(Math.abs(div.height - main.rect.height * zoom)).toBeLessThan(1);
      for (const g of panel.gauges) {
        const box = await boxOf(page, g).boundingBox();
        expect(Math.abs(box.x - (div.x + g.box.x * main.rect.width / main.units.width * zoom)), g.key).toBeLessThan(1);
        expect(Math.abs(box.width - g.box.width * main.rect.width / main.units.width * zoom), g.key).toBeLessThan(1);
      }
      await expect(page.locator('#stage [data-gauge]:not([data-picture])')).toHaveCount(0);
    }
    expect(fs.readFileSync(copy.file, 'latin1'), 'the screen is no part of the file').toBe(
      fs.readFileSync(path.join(root, 'resources', 'panel', 'default.cfg'), 'latin1'));
  } finally {
    await bench.stop();
    copy.remove();
  }
});

// Each window's canvas holds the device's pixels for what it shows, whatever the zoom, so a
// zoomed gauge is painted afresh at its new size, not scaled up blurred.
for (const device of [{ width: 1400, height: 850, ratio: 1 }, { width: 1366, height: 768, ratio: 2 }]) {
  test(`a window's canvas is the device's pixels times the zoom (${device.width} x ${device.height}, ratio ${device.ratio})`, async ({ browser }) => {
    const context = await browser.newContext({ viewport: { width: device.width, height: device.height }, deviceScaleFactor: device.ratio });
    const page = await context.newPage();
    const problems = watchConsole(page);
    await openPanel(page);
    const canvas = page.locator('.window canvas.gauges').first();
    const pixelsPerCssPixel = () => canvas.evaluate((c) => {
      const r = c.getBoundingClientRect();
      return [c.width / r.width, c.height / r.height];
    });
    const expectDevicePixels = async () => {
      await expect.poll(async () => (await pixelsPerCssPixel()).map((v) => Math.abs(v - device.ratio) < 0.01)).toEqual([true, true]);
      await expect(page.locator('#stage [data-gauge]:not([data-picture])')).toHaveCount(0);
    };
    await expectDevicePixels();
    await page.locator('#one-to-one').click();
    await expectDevicePixels();
    const transponder = (await describe(page)).gauges.find((g) => g.name === 'QK_Quill_Transponder');
    const version = await boxOf(page, transponder).getAttribute('data-picture');
    await page.locator('#zoom-in').click();
    await page.locator('#zoom-in').click();
    await expectDevicePixels();
    await expect(boxOf(page, transponder)).toHaveAttribute('data-picture', version);  // the same look,
    await expect.poll(async () => (await region(page, transponder)).light).toBeGreaterThan(0);  // painted at the new size
    expect(problems).toEqual([]);
    await context.close();
  });
}
