// Windows edited in the page as a panel builder edits them: a click where a window has no
// gauge selects it, a drag places it on the simulator's screen (window_pos, fractions of
// the screen), its keys are set in the form; a window is added, with its title, and one is
// removed, the later ones numbered down. Saved, only those lines change, every other byte
// kept; undone and saved again, the file is its own bytes. Each test edits a copy of the
// twin panel served by a bench of its own, at each of the three window sizes.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const { describe } = require('./page-helpers');
const { SIZES, sizeName, openEditing, emptyPointOf, pointOnPage, servedCopy } = require('./layout-helpers');
const { endCheckedCopy, lines } = require('./served-copy');

let bench, copy, file, original, consoleProblems;

async function editCopy(page, size) {
  ({ bench, copy, file, original, consoleProblems } = await servedCopy(page, size));
  await openEditing(page);
  return describe(page, bench.url);
}

test.afterEach(async () => {
  const finished = { bench, copy, consoleProblems };
  bench = copy = undefined;
  await endCheckedCopy(finished);
});

async function nextLayout(page, version) {
  await expect.poll(async () => Number(await page.locator('body').getAttribute('data-layout'))).toBeGreaterThan(version);
  return describe(page, bench.url);
}

async function save(page) {
  await page.locator('#save').click();
  await expect(page.locator('#edit-status')).toHaveText(/^(Saved|Nothing to save|Not saved)/);
  return page.locator('#edit-status').textContent();
}

// Selects window w by a click where it has no gauge; answers where that was on the page.
async function selectWindow(page, panel, w) {
  const box = await page.locator(`.window[data-window="${w.number}"]`).boundingBox();
  const reach = { x: 12 * w.units.width / box.width, y: 12 * w.units.height / box.height };  // past the handles' reach
  const at = await pointOnPage(page, w, emptyPointOf(panel, w, reach));
  const shown = await page.locator(`.window[data-window="${w.number}"]`).boundingBox();
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(new RegExp(`^\\[Window${String(w.number).padStart(2, '0')}\\] ${w.title}: `));
  await expect(page.locator('#window-form')).not.toHaveClass(/empty/);
  expect(await page.locator(`.window[data-window="${w.number}"]`).boundingBox(), 'selecting it moves nothing on the page').toEqual(shown);
  return at;
}

// Sets a key in the form and waits for the layout it makes.
async function setInForm(page, key, value) {
  const version = Number(await page.locator('body').getAttribute('data-layout'));
  const field = page.locator(`#window-form [data-key="${key}"]`);
  if (typeof value === 'boolean') await field.setChecked(value);
  else { await field.fill(value); await field.press('Enter'); }
  return nextLayout(page, version);
}

for (const size of SIZES) {
  test(`at ${sizeName(size)}, a window placed by a drag and its keys set in the form are written as the file holds them; undone, the file is its own bytes`, async ({ page }) => {
    let panel = await editCopy(page, size);
    const radios = panel.windows[1];
    const at = await selectWindow(page, panel, radios);
    await expect(page.locator('#window-form [data-key="size_mm"]')).toHaveValue('330,560');
    await expect(page.locator('#window-form [data-key="ident"]')).toHaveValue('RADIO_STACK');
    // Dragged: by the screen pixels the pointer went, at the page's zoom.
    const box = await page.locator('.window[data-window="1"]').boundingBox();
    const perPixel = box.width / radios.rect.width;
    const by = { x: -40, y: 30 };
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.move(at.x + by.x, at.y + by.y, { steps: 6 });
    await page.mouse.up();
    panel = await nextLayout(page, panel.layout_version);
    const placed = panel.windows[1];
    const want = { x: Math.round(radios.rect.x + by.x / perPixel), y: Math.round(radios.rect.y + by.y / perPixel) };
    expect(Math.abs(placed.rect.x - want.x), 'across').toBeLessThanOrEqual(1);
    expect(Math.abs(placed.rect.y - want.y), 'down').toBeLessThanOrEqual(1);
    expect(placed.rect.width).toBe(radios.rect.width);
    const [fx, fy] = placed.keys.window_pos.split(',').map(Number);
    expect(Math.abs(fx * panel.screen.width - want.x)).toBeLessThanOrEqual(1);
    expect(Math.abs(fy * panel.screen.height - want.y)).toBeLessThanOrEqual(1);

    panel = await setInForm(page, 'size_mm', '300,500');
    expect(panel.windows[1].units).toEqual({ width: 300, height: 500 });
    panel = await setInForm(page, 'ident', 'RADIOS');
    panel = await setInForm(page, 'visible', false);
    expect(panel.windows[1].visible).toBe(false);
    await expect(page.locator('#save')).toHaveText('Save (4 lines)');

    expect(await save(page)).toMatch(/^Saved panel\.cfg: 4 lines changed \(line \d+ size_mm, line \d+ window_pos, line \d+ visible, line \d+ ident\)\.$/);
    const before = lines(original), after = lines(fs.readFileSync(file));
    expect(after.length).toBe(before.length);
    const changed = {};
    for (let i = 0; i < before.length; ++i) if (before[i] !== after[i]) changed[before[i]] = after[i];
    expect(Object.keys(changed).sort()).toEqual(['ident=RADIO_STACK', 'size_mm=330,560', 'visible=1', 'window_pos=0.68, 0.00']);
    expect(changed['size_mm=330,560']).toBe('size_mm=300,500');
    expect(changed['ident=RADIO_STACK']).toBe('ident=RADIOS');
    expect(changed['visible=1']).toBe('visible=0');
    expect(changed['window_pos=0.68, 0.00']).toBe(`window_pos=${placed.keys.window_pos}`);

    for (let i = 0; i < 4; ++i) {
      await page.keyboard.press('Control+Z');
      panel = await nextLayout(page, panel.layout_version);
    }
    await expect(page.locator('#save')).toHaveText('Save (4 lines)');
    expect(await save(page)).toMatch(/^Saved panel\.cfg: 4 lines changed/);
    expect(fs.readFileSync(file).equals(original), 'undone and saved: the file\'s own bytes').toBe(true);
  });

  test(`at ${sizeName(size)}, a window added with its title and one removed, the later ones numbered down; undone, the file is its own bytes`, async ({ page }) => {
    let panel = await editCopy(page, size);
    await page.locator('#new-window-title').fill('Spare Panel');
    await page.locator('#add-window').click();
    panel = await nextLayout(page, panel.layout_version);
    expect(panel.windows.length).toBe(6);
    const spare = panel.windows[5];
    expect(spare.title).toBe('Spare Panel');
    expect(spare.visible).toBe(true);
    await expect(page.locator('.window[data-window="5"]')).toBeVisible();
    await expect(page.locator('.window[data-window="5"] .window-empty')).toHaveText('Spare Panel: no gauges');
    await expect(page.locator('#edit-line')).toHaveText(/^\[Window05\] Spare Panel: /);
    await expect(page.locator('#window-form [data-key="size_mm"]')).toHaveValue(spare.keys.size_mm);

    const engine = panel.windows[2];
    await selectWindow(page, panel, engine);
    await page.keyboard.press('Delete');
    panel = await nextLayout(page, panel.layout_version);
    expect(panel.windows.map((w) => w.title)).toEqual(['Main Panel', 'Radio Stack', 'Throttle Quadrant', 'ADF & Map', 'Spare Panel']);
    expect(panel.gauges.filter((g) => g.window === 2).map((g) => g.name)).toEqual(['QK_Vardo_PwrQuadr']);
    await expect(page.locator('#edit-line')).toHaveClass(/dim/);

    expect(await save(page)).toMatch(/^Saved panel\.cfg: \d+ lines changed/);
    const text = fs.readFileSync(file, 'latin1');
    expect(text).toContain('Window02=Throttle Quadrant\r\nWindow03=ADF & Map\r\nWindow04=Spare Panel\r\n');
    expect(text).not.toContain('Engine; Fuel');
    expect(text).toContain('[Window02]\r\nsize_mm=160,250\r\nposition=5\r\n');
    expect(text).toMatch(/\[Window04\]\r\nsize_mm=\d+,\d+\r\nwindow_pos=0\.375,0\.375\r\nvisible=1\r\n/);

    for (let i = 0; i < 2; ++i) {
      await page.keyboard.press('Control+Z');
      panel = await nextLayout(page, panel.layout_version);
    }
    expect(panel.windows.length).toBe(5);
    await save(page);
    expect(fs.readFileSync(file).equals(original), 'undone and saved: the file\'s own bytes').toBe(true);
  });
}
