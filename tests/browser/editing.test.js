// Laying a panel out in the page as a panel builder does: in Edit mode a drag moves a gauge
// by the units the pointer went, Save writes exactly that line; a handle with Shift
// resizes keeping the aspect; undo and redo give back the file's own bytes; a gauge comes
// from the palette and goes with Delete; the arrow keys nudge; clicks reach the layout, not
// the gauges; a read-only panel or a file changed on disk is not written, saying why;
// leaving with unsaved lines asks; an edit from another page rebuilds this one. At the three
// window sizes: Delete numbers the later gauges down, a gauge comes from another panel (one
// the bench offers, one the user picks), the selected line stays whole. And a click picks
// the topmost under the point, a second the one under it; a run of nudges is one undo
// step; Edit keeps the zoom; the palette's names are whole; a save the file refuses says
// why. Each test edits a copy of the twin panel in a scratch folder, served by a bench of
// its own.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const { startBench, panelCopy } = require('./bench-process');
const { watchConsole, openPanel, describe, boxOf, onScreen, region, expectOwnPictures } = require('./page-helpers');
const { SIZES, sizeName, openEditing, pointOnPage, servedCopy } = require('./layout-helpers');
const { endCheckedCopy, lines } = require('./served-copy');

let bench, copy, file, original, consoleProblems;

// A copy of the twin panel served by a bench of its own, the page open on it in Edit mode.
async function editCopy(page, options = {}) {
  ({ bench, copy, file, original, consoleProblems } = await servedCopy(page, { width: 1400, height: 850 }, options));
  await page.locator('#edit').click();
  await expect(page.locator('#edit-bar')).toBeVisible();
  return describe(page, bench.url);
}

test.afterEach(async () => {
  const finished = { bench, copy, consoleProblems };
  bench = copy = undefined;
  await endCheckedCopy(finished);
});

const byName = (panel, name) => panel.gauges.find((g) => g.name === name);
const byKey = (panel, window, key) => panel.gauges.find((g) => g.window === window && g.key === key);

// Page pixels to one unit of the gauge's window, across and down.
async function unitScale(page, g) {
  const box = await boxOf(page, g).boundingBox();
  return { x: box.width / g.box.width, y: box.height / g.box.height, box };
}

// Waits until the page is built from a layout past `version`, and answers its description.
async function nextLayout(page, version) {
  await expect.poll(async () => Number(await page.locator('body').getAttribute('data-layout'))).toBeGreaterThan(version);
  return describe(page, bench.url);
}

async function drag(page, from, to, steps = 6) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
}

async function save(page) {
  await page.locator('#save').click();
  await expect(page.locator('#edit-status')).toHaveText(/^(Saved|Nothing to save|Not saved)/);
  return page.locator('#edit-status').textContent();
}

test('a drag moves a gauge by the units the pointer went, and Save writes exactly that line', async ({ page }) => {
  let panel = await editCopy(page);
  const map = byName(panel, 'QK_Pell_map1');  // gauge02=QK_Pell_map1!QK_Pell_map1,       24, 140, 150     // left MAP
  const s = await unitScale(page, map);
  const from = { x: s.box.x + s.box.width / 2, y: s.box.y + s.box.height / 2 };
  const by = { x: 41, y: 23 };
  await drag(page, from, { x: from.x + by.x, y: from.y + by.y });
  const expected = { x: Math.round(map.box.x + by.x / s.x), y: Math.round(map.box.y + by.y / s.y) };
  panel = await nextLayout(page, panel.layout_version);
  const moved = byKey(panel, map.window, map.key);
  expect(moved.box).toEqual({ ...map.box, ...expected });
  // Drawn there at once, and its line shown.
  const now = await boxOf(page, moved).boundingBox();
  const windowBox = await page.locator(`.window[data-window="${map.window}"]`).boundingBox();
  expect(Math.abs(now.x - (windowBox.x + expected.x * s.x))).toBeLessThan(1);
  await expect(page.locator('#edit-line')).toHaveText(moved.line_text);
  await expect(page.locator('#save')).toHaveText('Save (1 line)');

  const said = await save(page);
  const before = lines(original), after = lines(fs.readFileSync(file));
  const index = before.findIndex((l) => l.startsWith(`${map.key}=`));
  expect(said).toBe(`Saved panel.cfg: 1 line changed (line ${index + 1} ${map.key}).`);
  expect(after.length).toBe(before.length);
  for (let i = 0; i < before.length; ++i) if (i !== index) expect(after[i], `line ${i + 1}`).toBe(before[i]);
  const written = after[index].match(/^gauge02=QK_Pell_map1!QK_Pell_map1,\s*(-?\d+),\s*(-?\d+),\s*150\s*\/\/ left MAP$/);
  expect(written, after[index]).toBeTruthy();
  expect({ x: Number(written[1]), y: Number(written[2]) }).toEqual(expected);
  expect(fs.readFileSync(`${file}.bak`).equals(original), 'the original kept beside it').toBe(true);
  await expect(page.locator('#save')).toHaveText('Save');
});

test('a corner handle with Shift resizes keeping the aspect; undo gives back the file\'s bytes, redo the resize', async ({ page }) => {
  let panel = await editCopy(page);
  const omi = byName(panel, 'QK_Tarn_OMI');  // gauge00=QK_Tarn_OMI!QK_Tarn_OMI,  28,  64, 160: its height by its aspect
  const s = await unitScale(page, omi);
  await page.mouse.click(s.box.x + s.box.width / 2, s.box.y + s.box.height / 2);
  await expect(page.locator('.selection')).toBeVisible();
  const handle = await page.locator('.selection .handle.se').boundingBox();
  const from = { x: handle.x + handle.width / 2, y: handle.y + handle.height / 2 };
  await page.keyboard.down('Shift');
  await drag(page, from, { x: from.x + 60, y: from.y + 4 });
  await page.keyboard.up('Shift');
  panel = await nextLayout(page, panel.layout_version);
  const resized = byKey(panel, omi.window, omi.key);
  expect(resized.box.x).toBe(omi.box.x);
  expect(resized.box.y).toBe(omi.box.y);
  expect(resized.box.width).toBe(Math.round(omi.box.width + 60 / s.x));
  expect(Math.abs(resized.box.height - resized.box.width * omi.box.height / omi.box.width), 'the aspect kept').toBeLessThanOrEqual(1);
  expect(resized.line_text).toMatch(new RegExp(`, ${resized.box.width}, ${resized.box.height}$`));

  await page.keyboard.press('Control+Z');
  panel = await nextLayout(page, panel.layout_version);
  expect(byKey(panel, omi.window, omi.key).box).toEqual(omi.box);
  expect(byKey(panel, omi.window, omi.key).line_text).toBe(omi.line_text);
  await expect(page.locator('#save')).toHaveText('Save');
  expect(await save(page)).toBe('Nothing to save: panel.cfg holds this layout already.');
  expect(fs.readFileSync(file).equals(original)).toBe(true);

  await page.keyboard.press('Control+Shift+Z');
  panel = await nextLayout(page, panel.layout_version);
  expect(byKey(panel, omi.window, omi.key).box).toEqual(resized.box);
  await expect(page.locator('#undo')).toBeEnabled();
  await expect(page.locator('#redo')).toBeDisabled();
});

test('a gauge dragged in from the palette is added where it is dropped, and Delete removes it', async ({ page }) => {
  let panel = await editCopy(page);
  const name = 'QK_Osk_StallWng!QK_Osk_StallWng';
  const gauge = panel.available.find((a) => a.name === name);
  const main = panel.windows[0];
  const mainBox = await page.locator('.window[data-window="0"]').boundingBox();
  const s = { x: mainBox.width / main.units.width, y: mainBox.height / main.units.height };
  const drop = { x: 400.25, y: 30.25 };  // units of the main window, clear of every other window
  await page.locator(`.palette-item[data-name="${name}"]`).scrollIntoViewIfNeeded();
  const item = await page.locator(`.palette-item[data-name="${name}"]`).boundingBox();
  await drag(page, { x: item.x + item.width / 2, y: item.y + item.height / 2 },
    { x: mainBox.x + drop.x * s.x, y: mainBox.y + drop.y * s.y }, 10);
  panel = await nextLayout(page, panel.layout_version);
  const added = panel.gauges.find((g) => g.window === 0 && g.key === 'gauge15');
  expect(added.name).toBe('QK_Osk_StallWng');
  expect(added.box).toEqual({ x: Math.round(drop.x - gauge.width / 2), y: Math.round(drop.y - gauge.height / 2), width: gauge.width, height: gauge.height });
  await expect(boxOf(page, added)).toHaveAttribute('data-picture', /\d+/);
  expect((await region(page, added)).shown).toBeGreaterThan(0);
  await expect(page.locator('#edit-line')).toHaveText(added.line_text);

  // Saved: its line after the window's last gauge line, spelled and spaced like it.
  expect(await save(page)).toMatch(/^Saved panel\.cfg: 1 line changed \(line \d+ gauge15 added\)\.$/);
  const written = lines(fs.readFileSync(file));
  const last = written.findIndex((l) => l.startsWith('gauge14='));
  expect(written[last + 1]).toBe(`gauge15=${name}, ${added.box.x}, ${added.box.y}`);

  await page.keyboard.press('Delete');
  panel = await nextLayout(page, panel.layout_version);
  expect(panel.gauges.find((g) => g.window === 0 && g.key === 'gauge15')).toBeUndefined();
  await expect(page.locator('#stage [data-gauge][data-name="QK_Osk_StallWng"]')).toHaveCount(1);
  await save(page);
  expect(fs.readFileSync(file).equals(original), 'added, saved, removed, saved: the file as it was').toBe(true);
});

test('the arrow keys nudge the selected gauge by a unit, by ten with Shift', async ({ page }) => {
  let panel = await editCopy(page);
  const transponder = byName(panel, 'QK_Quill_Transponder');
  const at = await onScreen(page, transponder, 150, 20);
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(transponder.line_text);
  for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('ArrowLeft');
  await expect.poll(async () => byKey(await describe(page, bench.url), transponder.window, transponder.key).box)
    .toEqual({ ...transponder.box, x: transponder.box.x + 2, y: transponder.box.y + 10 });
  panel = await describe(page, bench.url);
  await expect(page.locator('body')).toHaveAttribute('data-layout', String(panel.layout_version));
});

test('with the grid on, a drag lands on it; the selected gauge\'s line is copied as the file holds it', async ({ page, context }) => {
  let panel = await editCopy(page);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: bench.url });
  await page.locator('#snap').check();
  await page.locator('#grid').fill('20');
  await page.locator('#grid').press('Tab');
  await expect(page.locator('.window[data-window="0"] .grid')).toHaveCount(1);
  const rpm = byName(panel, 'QKV_Vardo_RPM2');  // gauge05=QKV_Vardo_RPM2!QKV_Vardo_RPM2,  184, 300, 150, 150
  const s = await unitScale(page, rpm);
  const from = { x: s.box.x + s.box.width / 2, y: s.box.y + s.box.height / 2 };
  await drag(page, from, { x: from.x + 33, y: from.y - 27 });
  panel = await nextLayout(page, panel.layout_version);
  const moved = byKey(panel, rpm.window, rpm.key);
  expect(moved.box).toEqual({ ...rpm.box, x: Math.round((rpm.box.x + 33 / s.x) / 20) * 20, y: Math.round((rpm.box.y - 27 / s.y) / 20) * 20 });
  await page.locator('#copy-line').click();
  await expect(page.locator('#edit-status')).toHaveText('Line copied.');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(moved.line_text);
});

test('while editing a click selects, it reaches no gauge', async ({ page }) => {
  const panel = await editCopy(page);
  const transponder = byName(panel, 'QK_Quill_Transponder');
  const at = await onScreen(page, transponder, 369, 99);  // the tens knob's up area
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(transponder.line_text);
  await expect(page.locator('#delete')).toBeEnabled();
  const state = await (await page.request.get(`${bench.url}/api/state?after=0`)).json();
  expect(state.variables.find((v) => v.token === 38).text).toBe('0x1200');
  expect(state.events).toEqual([]);
  // Out of Edit, the same click steps the digit (the edit bar gone, the panel is larger).
  await page.locator('#edit').click();
  await expect(page.locator('#edit-bar')).toBeHidden();
  const again = await onScreen(page, transponder, 369, 99);
  await page.mouse.click(again.x, again.y);
  await expect.poll(async () => (await (await page.request.get(`${bench.url}/api/state?after=0`)).json())
    .variables.find((v) => v.token === 38).text).toBe('0x1210');
});

test('a read-only panel is edited on the page but not written, saying why', async ({ page }) => {
  const panel = await editCopy(page, { readOnly: true });
  await expect(page.locator('#edit-status')).toContainText('read-only');
  const brake = byName(panel, 'QK_VardoPrk');
  const at = await onScreen(page, brake, brake.width / 2, brake.height / 2);
  await drag(page, at, { x: at.x + 20, y: at.y });
  await nextLayout(page, panel.layout_version);
  expect(await save(page)).toMatch(/^Not saved: this panel is read-only: start bench serve with --panel FILE, without --read-only/);
  expect(fs.readFileSync(file).equals(original)).toBe(true);
});

test('a file changed on disk since it was read is not written over', async ({ page }) => {
  const panel = await editCopy(page);
  const brake = byName(panel, 'QK_VardoPrk');
  const at = await onScreen(page, brake, brake.width / 2, brake.height / 2);
  await drag(page, at, { x: at.x, y: at.y + 15 });
  await nextLayout(page, panel.layout_version);
  fs.appendFileSync(file, '; changed by another program\r\n');
  const theirs = fs.readFileSync(file);
  expect(await save(page)).toMatch(/^Not saved: .*panel\.cfg changed on disk since it was read: nothing written/);
  expect(fs.readFileSync(file).equals(theirs)).toBe(true);
});

test('leaving with unsaved lines asks first', async ({ page }) => {
  const panel = await editCopy(page);
  const brake = byName(panel, 'QK_VardoPrk');
  const at = await onScreen(page, brake, brake.width / 2, brake.height / 2);
  await drag(page, at, { x: at.x - 12, y: at.y });
  await nextLayout(page, panel.layout_version);
  await expect(page.locator('#save')).toHaveText('Save (1 line)');
  const asked = new Promise((resolve) => page.once('dialog', async (d) => { resolve(d.type()); await d.dismiss(); }));
  await page.close({ runBeforeUnload: true });
  expect(await asked).toBe('beforeunload');
});

test('an edit from another page: this one rebuilds its gauges by the new ids, and its undo starts afresh', async ({ page, context }) => {
  let panel = await editCopy(page);
  const other = await context.newPage();
  const otherProblems = watchConsole(other);
  await other.setViewportSize({ width: 1400, height: 850 });
  await openPanel(other, bench.url);
  await other.locator('#edit').click();
  // Here: a move, which can be undone.
  const brake = byName(panel, 'QK_VardoPrk');
  const at = await onScreen(page, brake, brake.width / 2, brake.height / 2);
  await drag(page, at, { x: at.x + 10, y: at.y });
  panel = await nextLayout(page, panel.layout_version);
  await expect(page.locator('#undo')).toBeEnabled();
  // There: the first gauge removed, so every gauge after it takes the id before its own.
  const first = panel.gauges[0];
  const shown = await onScreen(other, first, first.width / 2, first.height / 2);
  await other.mouse.click(shown.x, shown.y);
  await expect(other.locator('#edit-line')).toHaveText(first.line_text);
  await other.keyboard.press('Delete');
  panel = await nextLayout(page, panel.layout_version);
  expect(panel.gauges.length).toBeGreaterThan(1);
  await expect(page.locator('#undo')).toBeDisabled();
  await expect(page.locator('#edit-status')).toHaveText('The layout was changed from another page: undo starts again from here.');
  await expectOwnPictures(page, panel, bench.url);
  expect(otherProblems).toEqual([]);
});

// ---- At the three window sizes ----


// The copy served at `size`, in Edit; `arrange(dir)` changes the copied folder first.
async function editCopyAt(page, size, { within = [], arrange } = {}) {
  copy = panelCopy('twin', within);
  file = `${copy.dir}/panel.cfg`;
  if (arrange) arrange(copy.dir);
  original = fs.readFileSync(file);
  bench = await startBench({ panel: file });
  consoleProblems = watchConsole(page);
  await page.setViewportSize(size);
  await openPanel(page, bench.url);
  await openEditing(page);
  return describe(page, bench.url);
}

// Clicks gauge g where its pixel (x, y) is, the screen scrolled to show it first.
async function clickGauge(page, g, x = g.width / 2, y = g.height / 2) {
  await boxOf(page, g).scrollIntoViewIfNeeded();
  const at = await onScreen(page, g, x, y);
  await page.mouse.click(at.x, at.y);
  return at;
}

// gauge14 as gauge13, Gauge11 as Gauge10: its number less one, in its digits only.
const numberedDown = (key) => key.replace(/\d+$/, (digits) => String(Number(digits) - 1).padStart(2, '0'));

for (const size of SIZES) {
  test(`at ${sizeName(size)}, Delete numbers the window's later gauges down, every other byte kept; undo gives the bytes back`, async ({ page }) => {
    let panel = await editCopyAt(page, size);
    const omi = byName(panel, 'QK_Tarn_OMI');  // gauge00 of [Window00]: every gauge after it is numbered down
    const later = panel.gauges.filter((g) => g.window === 0 && g.key !== omi.key).map((g) => [numberedDown(g.key), g.name]);
    await clickGauge(page, omi);
    await expect(page.locator('#edit-line')).toHaveText(omi.line_text);
    await page.keyboard.press('Delete');
    panel = await nextLayout(page, panel.layout_version);
    expect(panel.gauges.filter((g) => g.window === 0).map((g) => [g.key, g.name])).toEqual(later);
    expect(panel.missing.filter((m) => m.window === 0).map((m) => m.key).sort()).toEqual(['gauge09', 'gauge12', 'gauge13']);
    expect(panel.warnings, 'no gap in the window\'s numbers to warn of').toEqual([]);
    await expect(page.locator('#stage [data-gauge]:not([data-picture])')).toHaveCount(0);

    const said = await save(page);
    expect(said).toMatch(/^Saved panel\.cfg: 15 lines changed \(line 28 gauge00 removed, line 28 gauge00 renumbered from gauge01, /);
    expect(said).toContain('Gauge10 renumbered from Gauge11');
    // The file: that line gone, each later gauge line of the window its own but for its key's number.
    const was = lines(original);
    const start = was.indexOf('[Window00]'), end = was.indexOf('[Window01]');
    const expected = [];
    for (let i = 0; i < was.length; ++i) {
      if (was[i].startsWith('gauge00=QK_Tarn_OMI')) continue;
      const key = i > start && i < end ? was[i].match(/^\s*(gauge\d+)\s*=/i) : null;
      expected.push(key && key[1].toLowerCase() !== 'gauge00' ? was[i].replace(key[1], numberedDown(key[1])) : was[i]);
    }
    expect(lines(fs.readFileSync(file))).toEqual(expected);

    await page.keyboard.press('Control+Z');
    panel = await nextLayout(page, panel.layout_version);
    expect(byKey(panel, 0, 'gauge00').name).toBe('QK_Tarn_OMI');
    await save(page);
    expect(fs.readFileSync(file).equals(original), 'undone and saved: the file\'s own bytes').toBe(true);
  });

  test(`at ${sizeName(size)}, a gauge brought from another panel is written with its name, its new place and its line's size`, async ({ page }) => {
    // The aircraft's folder keeps the panel it came with beside the builder's own.
    const stock = '; the panel this aircraft came with\r\n[Window Titles]\r\nWindow00=Stock Panel\r\n\r\n[Window00]\r\nsize_mm=640,200\r\n' +
      'gauge00=Vendor_Clock!Clock, 10, 10, 90, 90     // a clock of another maker\r\ngauge01=QK_Osk_StallWng!QK_Osk_StallWng,  120 , 20 ,\r\n';
    let panel = await editCopyAt(page, size, {
      within: ['Aircraft'],
      arrange: (dir) => {
        fs.mkdirSync(`${dir}/../panel.original`);
        fs.writeFileSync(`${dir}/../panel.original/panel.cfg`, stock);
      },
    });
    expect(panel.palettes.map((p) => p.name)).toEqual(['panel.original/panel.cfg']);
    await page.locator('#palette-source').selectOption({ label: 'panel.original/panel.cfg' });
    const clock = page.locator('.palette-item[data-name="Vendor_Clock!Clock"]');
    await expect(clock.locator('.placeholder')).toHaveText('not on this bench');
    await expect(clock.locator('.size')).toHaveText('90 x 90');
    await expect(page.locator('.palette-item[data-name="QK_Osk_StallWng!QK_Osk_StallWng"] img')).toHaveCount(1);
    await expect(page.locator('#palette-status')).toHaveText('2 gauge lines of panel.original/panel.cfg, read only');

    const main = panel.windows[0];
    const dropAt = async (item, units) => {
      await item.scrollIntoViewIfNeeded();
      const from = await item.boundingBox();
      await page.locator('.window[data-window="0"]').scrollIntoViewIfNeeded();
      const to = await pointOnPage(page, main, units);
      await drag(page, { x: from.x + from.width / 2, y: from.y + from.height / 2 }, to, 10);
    };
    await dropAt(clock, { x: 400, y: 60 });
    panel = await nextLayout(page, panel.layout_version);
    const outline = panel.missing.find((m) => m.window === 0 && m.key === 'gauge15');
    expect(outline.name).toBe('Vendor_Clock!Clock');
    expect(outline.box).toEqual({ x: 355, y: 15, width: 90, height: 90 });
    await expect(page.locator('.window[data-window="0"] .missing[data-key="gauge15"]')).toHaveText('Vendor_Clock!Clock');
    expect(outline.reason).toBe('no Vendor_Clock.gau in gauges');

    // A file the user picks: read by the page and sent, listed by the bench's reader.
    const theirs = '[WINDOW TITLES]\r\nWINDOW00=Tableau de bord \xE9l\xE8ve\r\n[WINDOW00]\r\nSIZE_MM=500,300\r\n' +
      'GAUGE00=QK_Tarn_OMI!QK_Tarn_OMI,5,5,120 ; the attitude\r\n';
    await page.locator('#palette-file').setInputFiles({ name: 'their panel.cfg', mimeType: 'text/plain', buffer: Buffer.from(theirs, 'latin1') });
    await expect(page.locator('#palette-source')).toHaveValue('file:their panel.cfg');
    const omi = page.locator('.palette-item[data-name="QK_Tarn_OMI!QK_Tarn_OMI"]');
    const own = panel.available.find((a) => a.name === 'QK_Tarn_OMI!QK_Tarn_OMI');
    const height = Math.round(120 * own.height / own.width);  // its line gives the width: the height keeps its aspect
    await expect(omi.locator('.size')).toHaveText(`120 x ${height}`);
    await expect(omi.locator('.caption')).toHaveText('Tableau de bord \u00E9l\u00E8ve GAUGE00, line 5');
    await dropAt(omi, { x: 600, y: 100 });
    panel = await nextLayout(page, panel.layout_version);
    const added = byKey(panel, 0, 'gauge16');
    expect(added.name).toBe('QK_Tarn_OMI');
    expect(added.box).toEqual({ x: 540, y: Math.round(100 - height / 2), width: 120, height });
    await expect(boxOf(page, added)).toHaveAttribute('data-picture', /\d+/);

    await save(page);
    const written = lines(fs.readFileSync(file));
    const last = written.findIndex((l) => l.startsWith('gauge14='));
    expect(written.slice(last + 1, last + 3)).toEqual(['gauge15=Vendor_Clock!Clock, 355, 15, 90, 90',
      `gauge16=QK_Tarn_OMI!QK_Tarn_OMI, 540, ${added.box.y}, 120`]);
    expect(fs.readFileSync(`${copy.dir}/../panel.original/panel.cfg`, 'latin1'), 'the other panel is only read').toBe(stock);
  });

  test(`at ${sizeName(size)}, the selected gauge's line stays whole, whatever the status says`, async ({ page }) => {
    const panel = await editCopyAt(page, size);
    const magnetos = byName(panel, 'QK_Tarn_Magnetos2');
    await clickGauge(page, magnetos);
    const line = page.locator('#edit-line');
    await expect(line).toHaveText(magnetos.line_text);
    const whole = () => line.evaluate((e) => e.scrollWidth <= e.clientWidth && e.scrollHeight <= e.clientHeight);
    expect(await whole()).toBe(true);
    const width = (await line.boundingBox()).width;
    await page.locator('#save').click();
    await expect(page.locator('#edit-status')).toHaveText('Nothing to save: panel.cfg holds this layout already.');
    expect((await line.boundingBox()).width).toBe(width);
    expect(await whole()).toBe(true);
  });
}

// ---- Selection, nudges, zoom, the palette ----

test('a click selects the topmost under the point; a second click the one under it, which a drag then moves', async ({ page }) => {
  let panel = await editCopyAt(page, { width: 1366, height: 768 }, {
    arrange: (dir) => {
      const text = fs.readFileSync(`${dir}/panel.cfg`, 'latin1');
      fs.writeFileSync(`${dir}/panel.cfg`, text.replace('; the old clock\r\n', '; the old clock\r\ngauge15=QK_VardoPrk!QK_VardoPrk, 40, 80\r\n'), 'latin1');
    },
  });
  const omi = byKey(panel, 0, 'gauge00'), brake = byKey(panel, 0, 'gauge15');  // the brake drawn last, over the attitude
  const at = await clickGauge(page, omi, (60 - 28) * omi.width / omi.box.width, (100 - 64) * omi.height / omi.box.height);
  await expect(page.locator('#edit-line')).toHaveText(brake.line_text);
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(omi.line_text);
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(/^\[Window00\] Main Panel: /);
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(brake.line_text);
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(omi.line_text);
  // The attitude selected where only it lies, a click on the brake over it picks the brake.
  const beside = await onScreen(page, omi, omi.width - 8 * omi.width / omi.box.width, omi.height - 8 * omi.height / omi.box.height);
  await page.mouse.click(beside.x, beside.y);
  await expect(page.locator('#edit-line')).toHaveText(omi.line_text);
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(brake.line_text);
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(omi.line_text);
  // A drag from there moves the one selected, not the one on top.
  await drag(page, at, { x: at.x + 30, y: at.y });
  panel = await nextLayout(page, panel.layout_version);
  expect(byKey(panel, 0, 'gauge00').box.x).toBeGreaterThan(omi.box.x);
  expect(byKey(panel, 0, 'gauge15').box).toEqual(brake.box);

  // Over two windows: the one on top first, its window, then what lies beneath.
  const transponder = byName(panel, 'QK_Quill_Transponder');
  const point = await clickGauge(page, transponder, 20, 20);
  const under = await page.evaluate(([x, y]) => document.elementsFromPoint(x, y).filter((e) => e.matches('.window')).map((e) => Number(e.dataset.window)), [point.x, point.y]);
  expect(under).toEqual([1, 0]);
  await expect(page.locator('#edit-line')).toHaveText(transponder.line_text);
  await page.mouse.click(point.x, point.y);
  await expect(page.locator('#edit-line')).toHaveText(/^\[Window01\] Radio Stack: /);
  await page.mouse.click(point.x, point.y);
  await expect(page.locator('#edit-line')).toHaveText(/^(gauge\d\d=|\[Window00\] Main Panel: )/);
});

test('a run of nudges, each within a second of the one before, is one undo step', async ({ page }) => {
  await page.clock.install();
  let panel = await editCopyAt(page, { width: 1366, height: 768 });
  const brake = byName(panel, 'QK_VardoPrk');
  await clickGauge(page, brake);
  await expect(page.locator('#edit-line')).toHaveText(brake.line_text);
  await page.clock.pauseAt(Date.now() + 60000);  // time stands still in the page: every press of the run at once
  for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowRight');
  await expect.poll(async () => byKey(await describe(page, bench.url), brake.window, brake.key).box.x).toBe(brake.box.x + 5);
  await page.clock.fastForward(1500);
  await page.keyboard.press('ArrowDown');
  await expect.poll(async () => byKey(await describe(page, bench.url), brake.window, brake.key).box.y).toBe(brake.box.y + 1);
  panel = await describe(page, bench.url);
  await expect(page.locator('body')).toHaveAttribute('data-layout', String(panel.layout_version));
  await page.keyboard.press('Control+Z');
  panel = await nextLayout(page, panel.layout_version);
  expect(byKey(panel, brake.window, brake.key).box).toEqual({ ...brake.box, x: brake.box.x + 5 });
  await page.keyboard.press('Control+Z');
  panel = await nextLayout(page, panel.layout_version);
  expect(byKey(panel, brake.window, brake.key).box, 'the five presses undone at once').toEqual(brake.box);
  await expect(page.locator('#undo')).toBeDisabled();
  await page.clock.resume();
});

test('entering and leaving Edit keep the zoom and the point under the pointer', async ({ page }) => {
  copy = panelCopy('twin');
  file = `${copy.dir}/panel.cfg`;
  bench = await startBench({ panel: file });
  consoleProblems = watchConsole(page);
  await page.setViewportSize({ width: 1366, height: 768 });
  await openPanel(page, bench.url);
  const panel = await describe(page, bench.url);
  const rpm = byName(panel, 'QKV_Vardo_RPM1');
  const at = await onScreen(page, rpm, rpm.width * 0.3, rpm.height * 0.6);
  const zoom = await page.locator('#zoom').textContent();
  await page.mouse.move(at.x, at.y);
  // The pixel of the gauge under the pointer, as the page shows it now.
  const under = async () => {
    const box = await boxOf(page, rpm).boundingBox();
    return { x: (at.x - box.x) * rpm.width / box.width, y: (at.y - box.y) * rpm.height / box.height, width: box.width };
  };
  const before = await under();
  for (const on of ['true', 'false']) {
    await page.locator('#edit').focus();
    await page.keyboard.press('Enter');  // the pointer stays where it is
    await expect(page.locator('#edit')).toHaveAttribute('aria-pressed', on);
    await expect(page.locator('#zoom')).toHaveText(zoom);
    const now = await under();
    expect(Math.abs(now.width - before.width), 'the same zoom').toBeLessThan(0.5);
    expect(Math.abs(now.x - before.x), 'the same point under the pointer').toBeLessThan(1.5);
    expect(Math.abs(now.y - before.y), 'the same point under the pointer').toBeLessThan(1.5);
  }
});

test('the palette shows each gauge\'s whole name and its size, so that the two engines\' gauges are told apart', async ({ page }) => {
  await editCopyAt(page, { width: 1366, height: 768 });
  for (const name of ['QKV_Vardo_RPM1!QKV_Vardo_RPM1', 'QKV_Vardo_RPM2!QKV_Vardo_RPM2']) {
    const item = page.locator(`.palette-item[data-name="${name}"]`);
    await expect(item.locator('.name')).toHaveText(name);
    expect(await item.locator('.name').evaluate((e) => e.scrollWidth <= e.clientWidth && e.scrollHeight <= e.clientHeight), name).toBe(true);
    await expect(item.locator('.size')).toHaveText('302 x 302');
    expect(await item.evaluate((e) => e.scrollHeight <= e.clientHeight + 1), `${name} whole in its box`).toBe(true);
  }
});

test('a save the file refuses says why in one line; a hard link split by a save is said', async ({ page }) => {
  const panel = await editCopyAt(page, { width: 1366, height: 768 });
  const brake = byName(panel, 'QK_VardoPrk');
  await clickGauge(page, brake);
  await page.keyboard.press('ArrowRight');
  await expect(page.locator('#save')).toHaveText('Save (1 line)');
  fs.chmodSync(file, 0o444);
  expect(await save(page)).toMatch(/^Not saved: .*panel\.cfg is read-only: nothing written; make it writable \(chmod u\+w\) to save over it$/);
  expect(fs.readFileSync(file).equals(original)).toBe(true);
  fs.chmodSync(file, 0o644);
  fs.linkSync(file, `${copy.dir}/another name.cfg`);
  await page.locator('#edit-status').evaluate((e) => { e.textContent = ''; });
  expect(await save(page)).toMatch(/^Saved panel\.cfg: 1 line changed \(line \d+ gauge12\)\. \/.*\/panel\.cfg had 2 hard links: it is now a file of its own, and the other name keeps the text it had\.$/);
  expect(fs.readFileSync(`${copy.dir}/another name.cfg`).equals(original), 'the other name keeps its text').toBe(true);
});
