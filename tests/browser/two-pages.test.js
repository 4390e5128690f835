// Two pages editing one panel: page A's undo, sent before A has heard of page B's move, is
// made from a layout version that is no longer the panel's; the bench refuses it, B's move
// stays, and A reads the layout again, says so in one line and edits on from there. What
// the bench tells A is held back (a route in front of A's live socket) until A's undo is on
// its way, so the order does not hang on how fast the pages are. At two window sizes; each
// run edits a copy of the twin panel in a scratch folder, served by a bench of its own.
const { test, expect } = require('@playwright/test');
const { startBench, panelCopy } = require('./bench-process');
const { watchConsole, openPanel, describe, boxOf, onScreen } = require('./page-helpers');

const SIZES = [{ width: 1920, height: 1080 }, { width: 1366, height: 768 }];
const byName = (panel, name) => panel.gauges.find((g) => g.name === name);
const byKey = (panel, window, key) => panel.gauges.find((g) => g.window === window && g.key === key);

let bench, copy;

test.afterEach(async () => {
  await bench?.stop();
  copy?.remove();
  bench = copy = undefined;
});

// `share`: where across the gauge to click (a second click at the same point would pick
// what lies under it).
async function select(page, g, share = 0.5) {
  await boxOf(page, g).scrollIntoViewIfNeeded();
  const at = await onScreen(page, g, g.width * share, g.height / 2);
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#edit-line')).toHaveText(g.line_text);
}

// The bench's messages to `page` pass on at once, or wait while `hold()` is on until
// `release()`; what the page sends always passes, and `sent` keeps it.
async function routeLive(page) {
  const route = { holding: false, held: [], sent: [], toPage: null };
  route.release = () => {
    route.holding = false;
    for (const m of route.held.splice(0)) route.toPage.send(m);
  };
  await page.routeWebSocket(/\/api\/live$/, (ws) => {
    const server = ws.connectToServer();
    route.toPage = ws;
    server.onMessage((m) => { if (route.holding) route.held.push(m); else ws.send(m); });
    ws.onMessage((m) => {
      route.sent.push(typeof m === 'string' ? JSON.parse(m) : null);
      server.send(m);
    });
  });
  return route;
}

for (const size of SIZES) {
  test(`at ${size.width} x ${size.height}, an undo made before another page's move is refused, keeps that move and reads the layout again`, async ({ browser }) => {
    copy = panelCopy('twin');
    bench = await startBench({ panel: `${copy.dir}/panel.cfg` });
    const context = await browser.newContext({ viewport: size });
    const a = await context.newPage(), b = await context.newPage();
    const problems = [watchConsole(a), watchConsole(b)];
    const live = await routeLive(a);
    for (const page of [a, b]) {
      await openPanel(page, bench.url);
      await page.locator('#edit').click();
      await expect(page.locator('#edit-bar')).toBeVisible();
    }
    let panel = await describe(a, bench.url);
    const brake = byName(panel, 'QK_VardoPrk'), flaps = byName(panel, 'QK_Mell_FlapsInd');

    // A moves the brake a unit: a step it can undo.
    await select(a, brake);
    await a.keyboard.press('ArrowRight');
    await expect.poll(async () => byKey(await describe(a, bench.url), brake.window, brake.key).box.x).toBe(brake.box.x + 1);
    panel = await describe(a, bench.url);
    await expect(a.locator('body')).toHaveAttribute('data-layout', String(panel.layout_version));
    await expect(a.locator('#undo')).toBeEnabled();

    // B moves the flaps while A hears nothing of it.
    live.holding = true;
    await expect(b.locator('body')).toHaveAttribute('data-layout', String(panel.layout_version));
    await select(b, flaps);
    await b.keyboard.press('ArrowDown');
    await expect.poll(async () => byKey(await describe(b, bench.url), flaps.window, flaps.key).box.y).toBe(flaps.box.y + 1);
    const afterB = await describe(b, bench.url);
    await expect(a.locator('body')).toHaveAttribute('data-layout', String(panel.layout_version));  // A as it was

    // A's undo goes out made from the version before B's move; then A hears again.
    await a.locator('#undo').click();
    await expect.poll(() => live.sent.some((m) => m && m.action === 'restore')).toBe(true);
    const undo = live.sent.find((m) => m && m.action === 'restore');
    expect(undo.from_layout_version).toBe(panel.layout_version);
    live.release();

    await expect(a.locator('#edit-status')).toHaveText(
      'Not done: the layout changed in another page; it was read again, and undo starts again from here.');
    const now = await describe(a, bench.url);
    expect(now.layout_version, 'nothing changed').toBe(afterB.layout_version);
    expect(byKey(now, flaps.window, flaps.key).box, "B's move kept").toEqual({ ...flaps.box, y: flaps.box.y + 1 });
    expect(byKey(now, brake.window, brake.key).box, "A's move not undone either").toEqual({ ...brake.box, x: brake.box.x + 1 });
    await expect(a.locator('body')).toHaveAttribute('data-layout', String(now.layout_version));
    await expect(a.locator('#undo')).toBeDisabled();

    // A edits on from the layout it read: taken, and undone again by its own undo.
    await select(a, byKey(now, brake.window, brake.key), 0.25);
    await a.keyboard.press('ArrowRight');
    await expect.poll(async () => byKey(await describe(a, bench.url), brake.window, brake.key).box.x).toBe(brake.box.x + 2);
    await expect(a.locator('#undo')).toBeEnabled();
    await a.locator('#undo').click();
    await expect.poll(async () => byKey(await describe(a, bench.url), brake.window, brake.key).box.x).toBe(brake.box.x + 1);
    expect(byKey(await describe(a, bench.url), flaps.window, flaps.key).box).toEqual({ ...flaps.box, y: flaps.box.y + 1 });
    expect(problems).toEqual([[], []]);
    await context.close();
  });
}
