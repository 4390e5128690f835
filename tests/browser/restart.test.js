// The page survives the bench: stopped, the status says so and gives no rate; started again
// on the same port with another panel configuration, the page loads the new panel by
// itself, every gauge's box with its own gauge's look, and says when unsaved layout lines
// went with the bench. The test runs its own bench, twice, on a port of its own.
const { test, expect } = require('@playwright/test');
const { startBench, configCopy, panelCopy } = require('./bench-process');
const { watchConsole, openPanel, describe, onScreen, expectOwnPictures } = require('./page-helpers');

test('a restart with another configuration on the same port reloads the page\'s panel by itself', async ({ page }) => {
  const first = configCopy('default.cfg');
  const second = panelCopy('twin');
  let bench = await startBench({ panel: first.file });
  const port = bench.port;
  // While the bench is stopped the browser itself reports each refused connection of the
  // page's retries: those, and nothing else.
  const refused = (text) => text.includes('net::ERR_CONNECTION_REFUSED') || /^WebSocket connection to '.*\/api\/live' failed/.test(text);
  const problems = watchConsole(page, refused);
  try {
    await page.setViewportSize({ width: 1366, height: 768 });
    await openPanel(page, bench.url);
    const before = await describe(page, bench.url);
    await expect(page.locator('#status')).toContainText('a second');
    // An edit not saved: the bench that holds it goes.
    await page.locator('#edit').click();
    const brake = before.gauges.find((g) => g.name === 'QK_VardoPrk');
    const at = await onScreen(page, brake, brake.width / 2, brake.height / 2);
    await page.mouse.click(at.x, at.y);
    await page.keyboard.press('ArrowRight');
    await expect(page.locator('#save')).toHaveText('Save (1 line)');
    await page.locator('#edit').click();

    await bench.stop();
    await expect(page.locator('#status')).toHaveText('disconnected, retrying');
    bench = await startBench({ panel: `${second.dir}/panel.cfg`, port });
    const after = await describe(page, bench.url);
    expect(after.identity).not.toBe(before.identity);
    await expect(page.locator('body')).toHaveAttribute('data-identity', after.identity);
    await expect(page.locator('#panel-name')).toHaveAttribute('title', `${second.dir}/panel.cfg`);
    await expect(page.locator('#status')).toHaveText(/^running/);
    await expect(page.locator('#error')).toHaveText('The bench started afresh: the unsaved changes to 1 line of the layout are gone.');
    await expect(page.locator('.window')).toHaveCount(after.windows.length);
    await expect(page.locator('.missing')).toHaveCount(after.missing.length);
    await expectOwnPictures(page, after, bench.url);
    expect(problems).toEqual([]);
  } finally {
    await bench.stop();
    first.remove();
    second.remove();
  }
});
