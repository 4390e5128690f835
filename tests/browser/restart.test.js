// The page survives the bench: stopped, the status says so and gives no rate; started again
// on the same port with another panel configuration, the page loads the new panel by
// itself, every gauge's box with its own gauge's look, every value of the side panel filled,
// the backgrounds at the new panel's addresses, nothing selected and nothing to undo, and
// says when unsaved layout lines went with the bench. Started again on the same panel with
// a background repainted meanwhile, or with one repainted while it runs, the page shows the
// new bitmap, not the one the browser kept. Each test runs its own bench on a port of its own.
const { test, expect } = require('@playwright/test');
const { startBench, configCopy, panelCopy } = require('./bench-process');
const { watchConsole, openPanel, describe, boxOf, onScreen, expectOwnPictures } = require('./page-helpers');
const { SIZES, sizeName, openEditing, headerControl, repaint, pixelsOf, servedPixels } = require('./layout-helpers');

// While the bench is stopped the browser itself reports each refused connection of the
// page's retries: those, and nothing else.
const refused = (text) => text.includes('net::ERR_CONNECTION_REFUSED') || /^WebSocket connection to '.*\/api\/live' failed/.test(text);

// Every value the side panel shows is there: none waits for its variable to change.
async function expectEveryValueShown(page, panel) {
  const read = panel.variables.filter((v) => v.read).length;
  await expect(page.locator('#variables tbody tr')).toHaveCount(read);
  await expect.poll(() => page.locator('#variables tbody input').evaluateAll((inputs) => inputs.filter((i) => i.value === '').length),
    { message: 'no value left blank' }).toBe(0);
  await expect.poll(() => page.locator('#model tbody tr').evaluateAll((rows) =>
    rows.filter((r) => (r.querySelector('input')?.value ?? r.querySelector('.readout span')?.textContent ?? '') === '').length)).toBe(0);
}

// Each window's bitmap at the address the panel gives it, loaded.
async function expectBackgrounds(page, panel) {
  for (const w of panel.windows.filter((x) => x.background && x.visible)) {
    const image = page.locator(`.window[data-window="${w.number}"] img.background`);
    await expect(image).toHaveAttribute('src', w.background);
    await expect.poll(() => image.evaluate((i) => i.complete && i.naturalWidth)).toBeGreaterThan(0);
  }
}

for (const size of SIZES) {
  test(`at ${sizeName(size)}, a restart with another configuration on the same port reloads the page's panel, nothing carried over`, async ({ page }) => {
    const first = configCopy('default.cfg');
    const second = panelCopy('twin');
    let bench = await startBench({ panel: first.file });
    const port = bench.port;
    const problems = watchConsole(page, refused);
    try {
      await page.setViewportSize(size);
      await openPanel(page, bench.url);
      const before = await describe(page, bench.url);
      await expect(page.locator('#status')).toContainText('a second');
      // An edit not saved, the gauge still selected, a step to undo: all go with the bench,
      // though the new panel has a gauge of the same window and key.
      await openEditing(page);
      const first = before.gauges.find((g) => g.window === 0 && g.key === 'gauge00');
      await boxOf(page, first).scrollIntoViewIfNeeded();  // the zoom is kept in Edit: it may lie beyond the view
      const at = await onScreen(page, first, first.width / 2, first.height / 2);
      await page.mouse.click(at.x, at.y);
      await expect(page.locator('#edit-line')).toHaveText(first.line_text);
      await page.keyboard.press('ArrowRight');
      await expect(page.locator('#save')).toHaveText('Save (1 line)');
      await expect(page.locator('#undo')).toBeEnabled();

      await bench.stop();
      await expect(page.locator('#status')).toHaveText('disconnected, retrying');
      bench = await startBench({ panel: `${second.dir}/panel.cfg`, port });
      const after = await describe(page, bench.url);
      expect(after.identity).not.toBe(before.identity);
      expect(after.gauges.some((g) => g.window === 0 && g.key === 'gauge00')).toBe(true);
      await expect(page.locator('body')).toHaveAttribute('data-identity', after.identity);
      await expect(page.locator('#panel-name')).toHaveAttribute('title', `${second.dir}/panel.cfg`);
      await expect(page.locator('#status')).toHaveText(/^running/);
      await expect(page.locator('#error')).toHaveText('The bench started afresh: the unsaved changes to 1 line of the layout are gone.');
      await expect(page.locator('.window')).toHaveCount(after.windows.length);
      await expect(page.locator('.missing')).toHaveCount(after.missing.length);
      await expect(page.locator('#edit-line')).toHaveClass(/dim/);
      await expect(page.locator('.selection')).toBeHidden();
      await expect(page.locator('#delete')).toBeDisabled();
      await expect(page.locator('#undo')).toBeDisabled();
      await expect(page.locator('#save')).toHaveText('Save');
      await expectEveryValueShown(page, after);
      await expectBackgrounds(page, after);
      await headerControl(page, 'edit');
      await expectOwnPictures(page, after, bench.url);
      expect(problems).toEqual([]);
    } finally {
      await bench.stop();
      first.remove();
      second.remove();
    }
  });

  test(`at ${sizeName(size)}, a background repainted while the bench was stopped, or while it runs, is shown anew`, async ({ page }) => {
    const copy = panelCopy('twin');
    const file = `${copy.dir}/panel.cfg`;
    let bench = await startBench({ panel: file });
    const port = bench.port;
    const problems = watchConsole(page, refused);
    try {
      await page.setViewportSize(size);
      await openPanel(page, bench.url);
      const radios = page.locator('.window[data-window="1"] img.background');
      const shown = await pixelsOf(radios);
      expect(shown.width).toBeGreaterThan(0);

      await bench.stop();
      await expect(page.locator('#status')).toHaveText('disconnected, retrying');
      repaint(`${copy.dir}/twin_radios.bmp`);
      bench = await startBench({ panel: file, port });
      const restarted = await describe(page, bench.url);
      await expect(page.locator('body')).toHaveAttribute('data-identity', restarted.identity);
      await expect(radios).toHaveAttribute('src', restarted.windows[1].background);
      expect(restarted.windows[1].background).not.toBe(shown.src);
      const anew = await pixelsOf(radios);
      expect(anew.hash, 'the bitmap as it is on disk now, not the one the browser kept').not.toBe(shown.hash);
      expect(anew.hash).toBe(await servedPixels(page, restarted.windows[1].background));
      await expectEveryValueShown(page, restarted);

      // Repainted again while it runs: the page hears of it and shows it, the layout as it was.
      repaint(`${copy.dir}/twin_radios.bmp`);
      await expect.poll(async () => (await pixelsOf(radios)).src, { timeout: 15000 }).not.toBe(anew.src);
      const running = await describe(page, bench.url);
      expect(running.layout_version).toBe(restarted.layout_version);
      await expect(radios).toHaveAttribute('src', running.windows[1].background);
      const again = await pixelsOf(radios);
      expect(again.hash).toBe(shown.hash);  // inverted twice
      expect(problems).toEqual([]);
    } finally {
      await bench.stop();
      copy.remove();
    }
  });
}
