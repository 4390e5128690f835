// The live preview as a panel builder uses it: the default panel loads with every gauge
// the bench has, clicks, drags and hovers reach the gauges as in the simulator, the
// switches work, and a malformed request is refused without stopping anything.
const { test, expect } = require('@playwright/test');

let panel;
let consoleProblems;

test.beforeEach(async ({ page, request }) => {
  expect((await request.post('/api/control', { data: { action: 'reset' } })).status()).toBe(200);
  panel = await (await request.get('/api/panel')).json();
  consoleProblems = [];
  page.on('console', (m) => { if (m.type() === 'error') consoleProblems.push(m.text()); });
  page.on('pageerror', (e) => consoleProblems.push(e.message));
  await page.goto('/');
  await expect(page.locator('body')).toHaveAttribute('data-ready', '1');
  await expect(page.locator('#screen canvas:not([data-picture])')).toHaveCount(0);
});

test.afterEach(() => {
  expect(consoleProblems, 'the console stays clean').toEqual([]);
});

function gauge(name) {
  return panel.gauges.find((g) => g.name === name);
}

function canvasOf(page, g) {
  return page.locator(`canvas[data-gauge="${g.id}"]`);
}

// Where gauge pixel (x, y) is on the screen, at whatever size the page shows the gauge.
async function onScreen(page, g, x, y) {
  const box = await canvasOf(page, g).boundingBox();
  return { x: box.x + (x + 0.5) * box.width / g.width, y: box.y + (y + 0.5) * box.height / g.height };
}

// The sum of a region's colour values on the gauge's canvas, and its count of shown pixels.
async function region(page, g, x = 0, y = 0, width = g.width, height = g.height) {
  return canvasOf(page, g).evaluate((canvas, r) => {
    const data = canvas.getContext('2d').getImageData(r.x, r.y, r.width, r.height).data;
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
async function number(page, token) {
  const state = await (await page.request.get('/api/state?after=0')).json();
  return state.variables.find((v) => v.token === token).value;
}

test('the page loads every gauge of the default panel', async ({ page }) => {
  expect(panel.gauges.length + panel.missing.length).toBe(20);
  const names = new Set([...panel.gauges.map((g) => g.name), ...panel.missing.map((m) => m.name.split('!')[1])]);
  expect(names.size).toBe(20);
  expect(panel.gauges.length).toBeGreaterThanOrEqual(5);
  await expect(page.locator('#screen canvas')).toHaveCount(panel.gauges.length);
  await expect(page.locator('#missing li')).toHaveCount(panel.missing.length);
  const screen = await page.locator('#screen').boundingBox();
  const scale = [];
  for (const g of panel.gauges) {
    const box = await canvasOf(page, g).boundingBox();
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
    await expect(canvasOf(page, g)).toHaveClass('cursor-up');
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
  await page.waitForTimeout(300);  // what was sent before the button came up is answered
  const held = await page.locator('#events li').count();
  await page.waitForTimeout(600);
  expect(await page.locator('#events li').count(), 'no step once the button is up').toBe(held);
  // Each step one up, wrapping at 7: the units digit is the number of steps, modulo 8.
  await expect(variable(page, 38)).toHaveValue(`0x120${held % 8}`);
});

test('a drag on the throttle strip moves the throttle lever, then the manifold pressure follows', async ({ page }) => {
  const quadrant = gauge('QK_Vardo_PwrQuadr');
  const map = gauge('QK_Pell_map1');
  const lever = await region(page, quadrant);
  // Throttle 1's strip: 66, 49, 11 x 118; a point y rows down it sends 139 x (118 - y).
  let at = await onScreen(page, quadrant, 71, 100);
  await page.mouse.move(at.x, at.y);
  await expect(canvasOf(page, quadrant)).toHaveClass('cursor-hand');
  await page.mouse.down();
  at = await onScreen(page, quadrant, 71, 150);
  await page.mouse.move(at.x, at.y, { steps: 8 });
  await page.mouse.up();
  await expect(variable(page, 128)).toHaveValue(String(139 * (118 - 101)));
  await expect.poll(async () => (await region(page, quadrant)).hash).not.toBe(lever.hash);
  // The engine answers with a lag: the manifold pressure falls, then settles.
  await expect.poll(async () => number(page, 391), { timeout: 8000 }).toBeLessThan(1100);
  const low = await number(page, 391);
  const needle = map ? await region(page, map) : null;

  at = await onScreen(page, quadrant, 71, 150);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  at = await onScreen(page, quadrant, 71, 52);
  await page.mouse.move(at.x, at.y, { steps: 8 });
  await page.mouse.up();
  await expect(variable(page, 128)).toHaveValue(String(139 * (118 - 3)));
  await expect.poll(async () => number(page, 391), { timeout: 8000 }).toBeGreaterThan(low + 300);
  if (map) await expect.poll(async () => (await region(page, map)).hash).not.toBe(needle.hash);
});

test('hovering the magneto panel shows its tooltip; a magneto off stops its engine', async ({ page }) => {
  const g = gauge('QK_Tarn_Magnetos2');
  const at = await onScreen(page, g, 177, 120);
  await page.mouse.move(at.x, at.y);
  await expect(page.locator('#tooltip')).toBeVisible();
  await expect(page.locator('#tooltip')).toHaveText('Magnetos');
  const away = await page.locator('#side').boundingBox();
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
  const screenBefore = await page.locator('#screen').evaluate((e) => getComputedStyle(e).backgroundColor);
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
  const screenAfter = await page.locator('#screen').evaluate((e) => getComputedStyle(e).backgroundColor);
  const sum = (rgb) => rgb.match(/\d+/g).slice(0, 3).map(Number).reduce((a, b) => a + b, 0);
  expect(sum(screenAfter)).toBeLessThan(sum(screenBefore));
  await page.locator('#night').uncheck();
  await expect(page.locator('body')).not.toHaveClass(/night/);
});

test('pause holds the cycles and a single step runs one', async ({ page }) => {
  await page.locator('#pause').check();
  await expect(page.locator('#status')).toContainText('paused at cycle');
  const paused = await page.locator('#status').textContent();
  await page.waitForTimeout(400);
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
  const cycleBefore = Number((await page.locator('#status').textContent()).match(/\d+/)[0]);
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
  await expect.poll(async () => Number((await page.locator('#status').textContent()).match(/\d+/)[0])).toBeGreaterThan(cycleBefore + 9);
  const g = gauge('QK_Quill_Transponder');
  const at = await onScreen(page, g, 290, 95);  // the hundreds knob's up area: 278, 71, 26 x 49
  await page.mouse.click(at.x, at.y);
  await expect(variable(page, 38)).toHaveValue('0x1300');
});
