// Laying a panel out in the page as a panel builder does: in Edit mode a drag moves a gauge
// by the units the pointer went, Save writes exactly that line; a handle with Shift
// resizes keeping the aspect; undo and redo give back the file's own bytes; a gauge comes
// from the palette and goes with Delete; the arrow keys nudge; clicks reach the layout, not
// the gauges; a read-only panel or a file changed on disk is not written, saying why;
// leaving with unsaved lines asks; an edit from another page rebuilds this one. Each test
// edits a copy of the twin panel in a scratch folder, served by a bench of its own.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const { startBench, panelCopy } = require('./bench-process');
const { watchConsole, openPanel, describe, boxOf, onScreen, region, expectOwnPictures } = require('./page-helpers');

let bench, copy, file, original, consoleProblems;

// A copy of the twin panel served by a bench of its own, the page open on it in Edit mode.
async function editCopy(page, options = {}) {
  copy = panelCopy('twin');
  file = `${copy.dir}/panel.cfg`;
  original = fs.readFileSync(file);
  bench = await startBench({ panel: file, ...options });
  consoleProblems = watchConsole(page);
  await page.setViewportSize({ width: 1400, height: 850 });
  await openPanel(page, bench.url);
  await page.locator('#edit').click();
  await expect(page.locator('#edit-bar')).toBeVisible();
  return describe(page, bench.url);
}

test.afterEach(async () => {
  await bench?.stop();
  copy?.remove();
  bench = copy = undefined;
  expect(consoleProblems, 'the console stays clean').toEqual([]);
});

const lines = (bytes) => bytes.toString('latin1').split('\r\n');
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
