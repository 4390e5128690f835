// The live preview as a panel builder uses it: the default panel loads with every gauge
// the bench has, clicks, drags and hovers reach the gauges as in the simulator, the
// switches and typed values work, and a malformed request is refused without stopping
// anything. These tests share the one bench of playwright.config.js and never edit its
// layout.
const { test, expect } = require('@playwright/test');
const { watchConsole, openPanel, boxOf, onScreen, region, variable, number, cycleShown, cyclesPass } = require('./page-helpers');

let panel;
let consoleProblems;

test.beforeEach(async ({ page, request }) => {
  // The one bench as every test starts from it, whatever the test before left: running, by
  // day, in cruise.
  for (const action of ['run', 'day', 'reset']) {
    expect((await request.post('/api/control', { data: { action } })).status()).toBe(200);
  }
  panel = await (await request.get('/api/panel')).json();
  consoleProblems = watchConsole(page);
  // These tests type into the side panel: open, whatever the window's width.
  await page.addInitScript(() => localStorage.setItem('panel-preview.side', 'open'));
  await openPanel(page);
});

test.afterEach(() => {
  expect(consoleProblems, 'the console stays clean').toEqual([]);
});

function gauge(name) {
  return panel.gauges.find((g) => g.name === name);
}

test('the page loads every gauge of the default panel', async ({ page }) => {
  expect(panel.gauges.length + panel.missing.length).toBe(20);
  const names = new Set([...panel.gauges.map((g) => g.name), ...panel.missing.map((m) => m.name.split('!')[1])]);
  expect(names.size).toBe(20);
  expect(panel.gauges.length).toBeGreaterThanOrEqual(5);
  await expect(page.locator('#stage [data-gauge]')).toHaveCount(panel.gauges.length);
  await expect(page.locator('#missing li')).toHaveCount(panel.missing.length);
  // The header names the configuration's file, its path on hover.
  await expect(page.locator('#panel-name')).toHaveText(panel.panel.file);
  await expect(page.locator('#panel-name')).toHaveAttribute('title', panel.panel.path);
  const screen = await page.locator('#view').boundingBox();
  const scale = [];
  for (const g of panel.gauges) {
    const box = await boxOf(page, g).boundingBox();
    expect(box.x).toBeGreaterThanOrEqual(screen.x - 1);
    expect(box.x + box.width).toBeLessThanOrEqual(screen.x + screen.width + 1);
    scale.push(box.width / g.box.width);
    const drawn = await region(page, g);
    expect(drawn.shown, `${g.name} is drawn`).toBeGreaterThan(g.width * g.height / 10);
  }
  // One scale for the whole window: the gauges keep their places and sizes relative to each other.
  for (const s of scale) expect(Math.abs(s - scale[0])).toBeLessThan(0.01);
  // Every variable the loaded gauges read is listed with its value.
  const read = panel.variables.filter((v) => v.read);
  expect(read.length).toBeGreaterThan(10);
  await expect(page.locator('#variables tbody tr')).toHaveCount(read.length);
  for (const v of read) await expect(variable(page, v.token)).not.toHaveValue('');
});

for (const viewport of [{ width: 1400, height: 850 }, { width: 760, height: 900 }]) {
  test(`clicking a transponder digit's up area changes the shown code (${viewport.width} x ${viewport.height})`, async ({ page }) => {
    await page.setViewportSize(viewport);
    const g = gauge('QK_Quill_Transponder');
    await expect(variable(page, 38)).toHaveValue('0x1200');
    const tens = await region(page, g, 350, 50, 40, 34);
    const thousands = await region(page, g, 194, 50, 40, 34);
    // The tens knob's up area: 358, 77, 23 x 45.
    const at = await onScreen(page, g, 369, 99);
    await page.mouse.move(at.x, at.y);
    await expect(boxOf(page, g)).toHaveClass(/cursor-up/);
    await page.mouse.click(at.x, at.y);
    await expect(variable(page, 38)).toHaveValue('0x1210');
    await expect.poll(async () => (await region(page, g, 350, 50, 40, 34)).hash).not.toBe(tens.hash);
    expect((await region(page, g, 194, 50, 40, 34)).hash).toBe(thousands.hash);
    await expect(page.locator('#events li').first()).toContainText('transponder tens digit up');
    await expect(page.locator('#events li')).toHaveCount(1);
  });
}

test('holding a knob repeats its step while the button is down', async ({ page }) => {
  const g = gauge('QK_Quill_Transponder');
  const at = await onScreen(page, g, 450, 96);  // the units knob's up area: 438, 74, 25 x 45
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await expect.poll(async () => page.locator('#events li').count(), { timeout: 5000 }).toBeGreaterThanOrEqual(4);
  await page.mouse.up();
  await expect(page.locator('body')).toHaveAttribute('data-mouse', '0');  // every request sent is answered, the up too
  const held = await page.locator('#events li').count();
  await cyclesPass(page, 18);  // a second of the bench's cycles: a repeat left running would show in it
  expect(await page.locator('#events li').count(), 'no step once the button is up').toBe(held);
  // Each step one up, wrapping at 7: the units digit is the number of steps, modulo 8.
  await expect(variable(page, 38)).toHaveValue(`0x120${held % 8}`);
});

test('a drag on the throttle strip moves the throttle lever, then the manifold pressure follows', async ({ page }) => {
  const quadrant = gauge('QK_Vardo_PwrQuadr');
  const map = gauge('QK_Pell_map1');
  expect(map, 'the default panel shows the manifold pressure gauge').toBeTruthy();
  const lever = await region(page, quadrant);
  // Throttle 1's strip: 66, 49, 11 x 118; a point y rows down it sends 139 x (118 - y).
  let at = await onScreen(page, quadrant, 71, 100);
  await page.mouse.move(at.x, at.y);
  await expect(boxOf(page, quadrant)).toHaveClass(/cursor-hand/);
  await page.mouse.down();
  at = await onScreen(page, quadrant, 71, 150);
  await page.mouse.move(at.x, at.y, { steps: 8 });
  await page.mouse.up();
  await expect(variable(page, 128)).toHaveValue(String(139 * (118 - 101)));
  await expect.poll(async () => (await region(page, quadrant)).hash).not.toBe(lever.hash);
  // The engine answers with a lag: the manifold pressure falls, then settles.
  await expect.poll(async () => number(page, 391), { timeout: 8000 }).toBeLessThan(1100);
  const low = await number(page, 391);
  const needle = await region(page, map);

  at = await onScreen(page, quadrant, 71, 150);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  at = await onScreen(page, quadrant, 71, 52);
  await page.mouse.move(at.x, at.y, { steps: 8 });
  await page.mouse.up();
  await expect(variable(page, 128)).toHaveValue(String(139 * (118 - 3)));
  await expect.poll(async () => number(page, 391), { timeout: 8000 }).toBeGreaterThan(low + 300);
  await expect.poll(async () => (await region(page, map)).hash).not.toBe(needle.hash);
});

test('hovering the magneto panel shows its tooltip; a magneto off stops its engine', async ({ page }) => {
  const g = gauge('QK_Tarn_Magnetos2');
  const at = await onScreen(page, g, 177, 120);
  await page.mouse.move(at.x, at.y);
  await expect(page.locator('#tooltip')).toBeVisible();
  await expect(page.locator('#tooltip')).toHaveText('Magnetos');
  const away = await page.locator('header').boundingBox();
  await page.mouse.move(away.x + 5, away.y + 5);
  await expect(page.locator('#tooltip')).toBeHidden();
  // Switch 1's OFF label: 3, 52, 43 x 38.
  const off = await onScreen(page, g, 20, 70);
  await page.mouse.click(off.x, off.y);
  await expect(page.locator('#model tr[data-name="magnetos1"]')).toContainText('OFF');
  await expect.poll(async () => number(page, 390), { timeout: 15000 }).toBe(0);
  expect(await number(page, 429)).toBe(2280);
});

test('the night switch darkens the panel', async ({ page }) => {
  const before = [];
  for (const g of panel.gauges) before.push((await region(page, g)).light);
  const screenBefore = await page.locator('#view').evaluate((e) => getComputedStyle(e).backgroundColor);
  await page.locator('#night').check();
  await expect(page.locator('body')).toHaveClass(/night/);
  // Every gauge but the luminous ones (the triple gauges are lit all over) darkens.
  const total = async () => {
    let sum = 0;
    for (const g of panel.gauges) sum += (await region(page, g)).light;
    return sum;
  };
  await expect.poll(total).toBeLessThan(before.reduce((a, b) => a + b, 0) * 0.7);
  const magnetos = gauge('QK_Tarn_Magnetos2');
  expect((await region(page, magnetos)).light).toBeLessThan(before[panel.gauges.indexOf(magnetos)] * 0.4);
  const screenAfter = await page.locator('#view').evaluate((e) => getComputedStyle(e).backgroundColor);
  const sum = (rgb) => rgb.match(/\d+/g).slice(0, 3).map(Number).reduce((a, b) => a + b, 0);
  expect(sum(screenAfter)).toBeLessThan(sum(screenBefore));
  await page.locator('#night').uncheck();
  await expect(page.locator('body')).not.toHaveClass(/night/);
});

test('pause holds the cycles and a single step runs one', async ({ page }) => {
  await page.locator('#pause').check();
  await expect(page.locator('#status')).toContainText('paused at cycle');
  const paused = await page.locator('#status').textContent();
  // The bench holds this request until its state changes, or a second at most: paused, nothing changes.
  const version = (await (await page.request.get('/api/state?after=0')).json()).version;
  const later = await (await page.request.get(`/api/state?after=${version}`)).json();
  expect(later.version).toBe(version);
  await expect(page.locator('#status')).toHaveText(paused);
  const cycle = Number(paused.match(/\d+/)[0]);
  await page.locator('#step').click();
  await expect(page.locator('#status')).toHaveText(`paused at cycle ${cycle + 1}`);
  // Typed while paused, a value moves the gauges at once.
  const quadrant = gauge('QK_Vardo_PwrQuadr');
  const lever = await region(page, quadrant);
  await variable(page, 163).fill('0');
  await variable(page, 163).press('Enter');
  await expect.poll(async () => (await region(page, quadrant)).hash).not.toBe(lever.hash);
  await page.locator('#pause').uncheck();
  await expect(page.locator('#status')).toContainText('a second');
});

test('a malformed request gets a 4xx answer and the page keeps running', async ({ page, request }) => {
  const cases = [
    { path: '/api/mouse', data: '{not json', status: 400 },
    { path: '/api/mouse', data: '[1, 2]', status: 400 },
    { path: '/api/mouse', data: { gauge: 999, action: 'down', x: 1, y: 1 }, status: 404 },
    { path: '/api/mouse', data: { gauge: 0, action: 'down', area: 99 }, status: 404 },
    { path: '/api/mouse', data: { gauge: 0, action: 'down', x: 'left', y: 1 }, status: 400 },
    { path: '/api/mouse', data: { gauge: 0, action: 'down', x: 5000, y: 1 }, status: 400 },
    { path: '/api/mouse', data: { gauge: 0, action: 'jump' }, status: 400 },
    { path: '/api/mouse', data: { gauge: 0, action: 'move', points: [[1, 2]] }, status: 409 },
    { path: '/api/variable', data: { token: 38, value: 'twelve' }, status: 400 },
    { path: '/api/variable', data: { token: 38, word: 'zz' }, status: 400 },
    { path: '/api/variable', data: { token: 99999, value: 1 }, status: 404 },
    { path: '/api/variable', data: { name: 'airspeed', value: '1e999' }, status: 400 },
    { path: '/api/control', data: { action: 'explode' }, status: 400 },
    { path: '/api/control', data: 'x'.repeat(70000), status: 413 },
    { path: '/api/state?after=soon', status: 400 },
    { path: '/api/gauges/12345/picture.png', status: 404 },
    { path: '/../../etc/passwd', status: 404 },
  ];
  const cycleBefore = await cycleShown(page);
  for (const c of cases) {
    const response = c.data === undefined
      ? await request.get(c.path)
      : await request.post(c.path, { data: c.data, headers: { 'Content-Type': 'application/json' } });
    expect(response.status(), `${c.path} ${String(JSON.stringify(c.data)).slice(0, 60)}`).toBe(c.status);
    expect(response.headers()['content-type']).toContain('application/json');
    const text = await response.text();
    expect(text.trim().split('\n')).toHaveLength(1);
    expect(JSON.parse(text).error).toBeTruthy();
  }
  const plain = await request.post('/api/control', { data: 'action=reset', headers: { 'Content-Type': 'text/plain' } });
  expect(plain.status()).toBe(415);
  // The cycles go on, and the panel still takes clicks.
  await expect.poll(() => cycleShown(page)).toBeGreaterThan(cycleBefore + 9);
  const g = gauge('QK_Quill_Transponder');
  const at = await onScreen(page, g, 290, 95);  // the hundreds knob's up area: 278, 71, 26 x 49
  await page.mouse.click(at.x, at.y);
  await expect(variable(page, 38)).toHaveValue('0x1300');
});

test('a value typed and pinned holds against the model until released', async ({ page }) => {
  // Engine 1's speed: the model drives it towards the propeller's governed speed.
  const rpm = variable(page, 390);
  await rpm.fill('1000');
  await page.locator('#variables tr[data-token="390"] .pin').click();
  await expect(page.locator('#variables tr[data-token="390"] .pin')).toHaveAttribute('aria-pressed', 'true');
  await expect(rpm).toHaveValue('1000');
  await cyclesPass(page, 36);
  expect(await number(page, 390), 'held through two seconds of the model').toBe(1000);
  await expect(rpm).toHaveValue('1000');
  await page.locator('#variables tr[data-token="390"] .pin').click();
  await expect(page.locator('#variables tr[data-token="390"] .pin')).toHaveAttribute('aria-pressed', 'false');
  await expect.poll(() => number(page, 390), { timeout: 15000 }).toBeGreaterThan(1100);
});

test('a typed value is answered with what follows from it, even while paused', async ({ page }) => {
  await page.locator('#pause').check();
  await expect(page.locator('#status')).toContainText('paused at cycle');
  const airspeed = page.locator('#model tr[data-name="airspeed"] input');
  await airspeed.fill('50');
  await airspeed.press('Enter');
  // No cycle runs while paused: the stall light is on in the answer itself.
  await expect(variable(page, 67)).toHaveValue('1');
  await airspeed.fill('150');
  await airspeed.press('Enter');
  await expect(variable(page, 67)).toHaveValue('0');
  await page.locator('#pause').uncheck();
});

test('a value refused is marked until the field shows the bench\'s value again, each refusal saying why', async ({ page }) => {
  const cases = [
    { token: 38, text: '12345678Z', message: "\"word\" '0x12345678Z' is not a 32-bit word: give 0x followed by up to 8 hex digits" },
    { token: 38, text: '0x', message: "\"word\" '0x' is not a 32-bit word" },
    { token: 67, text: 'abc', message: "token 67 'abc' is not a number" },
    { token: 67, text: '1e999', message: 'token 67 1e999 is beyond the range of a number' },
    { token: 67, text: '-Infinity', message: 'token 67 takes a finite number' },
  ];
  for (const c of cases) {
    const field = variable(page, c.token);
    const shown = await field.inputValue();
    await field.fill(c.text);
    await field.press('Enter');
    await expect(field).toHaveClass(/invalid/);
    await expect(page.locator('#error')).toContainText(c.message);
    await field.press('Escape');
    await expect(field).not.toHaveClass(/invalid/);
    await expect(field).toHaveValue(shown);
  }
  // The airspeed out of a double's range: its own message, not "not JSON".
  const airspeed = page.locator('#model tr[data-name="airspeed"] input');
  await airspeed.fill('1e999');
  await airspeed.press('Enter');
  await expect(page.locator('#error')).toContainText('indicated airspeed 1e999 is beyond the range of a number');
  await airspeed.press('Escape');
  await expect(airspeed).not.toHaveClass(/invalid/);
  // A word's digits typed without their 0x are that word.
  const code = variable(page, 38);
  await code.fill('4321');
  await code.press('Enter');
  await expect(code).toHaveValue('0x4321');
  await expect(code).not.toHaveClass(/invalid/);
});

test('Reset clears the event log, and the windows list counts its gauges', async ({ page }) => {
  const g = gauge('QK_Quill_Transponder');
  const at = await onScreen(page, g, 290, 95);  // the hundreds knob's up area
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#events li')).toHaveCount(1);
  await page.locator('#reset').click();
  await expect(page.locator('#events li')).toHaveCount(0);
  await expect(variable(page, 38)).toHaveValue('0x1200');
  const main = panel.windows[0];
  await expect(page.locator('#windows li').first()).toContainText(`${main.title} (${main.gauges.length} gauges)`);
});
