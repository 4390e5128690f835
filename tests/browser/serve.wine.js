// The release's bench.exe serving its panel under Wine, in Chromium: the page opens with the
// twenty gauges the shipped modules draw; a click on the COM window reaches the module and
// changes its frequency text within a cycle; a moved gauge saved changes one line of the
// panel.cfg and keeps its CRLF; the panel.cfg changed on disk is loaded; a read-only
// panel.cfg is refused in one line; a module that
// bench check refuses is never loaded and shows as a missing gauge with the check's reason;
// Ctrl-C stops it while clients hold connections. Each test serves a copy of the release
// of its own, in folders whose names hold a space and a letter beyond ASCII.
const { test, expect } = require('@playwright/test');
const { spawnSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');
const { watchConsole, openPanel, describe, boxOf, onScreen, region } = require('./page-helpers');
const { openEditing, nudgeTheBrake, writtenElsewhere } = require('./layout-helpers');
const { HOLES, releaseCopy, startBenchExe, winePath, wineEnvironment } = require('./wine-bench');

const { NAMES } = require('./agreement');
const FOLDERS = ['Flight Sim', 'Panels Ü'];

let copy, bench, consoleProblems;

test.afterEach(async () => {
  await bench?.stop();
  copy?.remove();
  bench = copy = undefined;
  if (consoleProblems) expect(consoleProblems, 'the console stays clean').toEqual([]);
  consoleProblems = undefined;
});

// Every window shown, the hidden ones ticked in the window list.
async function showEveryWindow(page, panel) {
  for (const w of panel.windows.filter((x) => !x.visible)) {
    await page.locator('#windows li', { hasText: w.title }).locator('input').check();
    await expect(page.locator(`.window[data-window="${w.number}"]`)).toBeVisible();
  }
}

async function servedRelease(page, args = []) {
  copy = releaseCopy(FOLDERS);
  bench = await startBenchExe(copy.dir, args);
  consoleProblems = watchConsole(page);
  await page.addInitScript(() => localStorage.setItem('panel-preview.side', 'open'));
  await openPanel(page, bench.url);
  return describe(page, bench.url);
}

for (const viewport of [{ width: 1400, height: 850 }, { width: 760, height: 900 }]) {
  test(`bench.exe serves the release's panel, its twenty gauges drawn (${viewport.width} x ${viewport.height})`, async ({ page }) => {
    await page.setViewportSize(viewport);
    const panel = await servedRelease(page);
    expect(panel.panel.path).toBe(winePath(path.join(copy.dir, 'panel', 'panel.cfg')));
    expect(panel.gauges.map((g) => g.name).sort()).toEqual(NAMES);
    expect(panel.missing.map((m) => m.name), 'nothing missing but the six holes').toEqual(HOLES);
    await expect(page.locator('#problems'), 'the six holes, nothing else missing, nothing warned of').toHaveText(`${HOLES.length} missing`);
    await showEveryWindow(page, panel);
    // Each gauge drawn from its module's bitmaps: something shown, and not all of it black.
    for (const g of panel.gauges) {
      await boxOf(page, g).scrollIntoViewIfNeeded();
      const r = await region(page, g);
      expect(r.shown, `${g.name} drawn`).toBeGreaterThan(g.width * g.height / 4);
      expect(r.light, `${g.name} shows more than black`).toBeGreaterThan(0);
    }
    // The page asks for no picture the Linux bench alone paints.
    const answer = await page.request.get(`${bench.url}/api/gauges/0/picture.png`);
    expect(answer.status()).toBe(501);
  });
}

// The frequency a COM window shows for a packed word: 1, then the word's four digits,
// a point after the third (0x1950: 119.50).
const frequencyText = (word) => {
  const digits = word.toString(16).padStart(4, '0');
  return `1${digits.slice(0, 2)}.${digits.slice(2)}`;
};

test('a click on the COM window\'s kHz area changes its frequency text within a cycle', async ({ page }) => {
  await page.setViewportSize({ width: 1400, height: 850 });
  const panel = await servedRelease(page);
  await showEveryWindow(page, panel);
  const com = panel.gauges.find((g) => g.name === 'QK_Tarn_COM_Pnl');
  // What the module shows, element by element, as the live socket reports it each cycle.
  await page.evaluate((id) => new Promise((resolve, reject) => {
    window.comTexts = [];
    const socket = new WebSocket(`ws://${location.host}/api/live`);
    socket.onerror = () => reject(new Error('no live socket'));
    socket.onmessage = (e) => {
      if (typeof e.data !== 'string') return;
      const m = JSON.parse(e.data);
      const g = m.gauges && m.gauges[id];
      if (m.type === 'hello') window.comText = g.e[1].t;
      else if (g && g.e && g.e[1] !== undefined) window.comText = g.e[1].t;
      if (m.cycle !== undefined) window.comTexts.push({ cycle: m.cycle, text: window.comText });
      resolve();
    };
  }), com.id);
  const word = async () => (await (await page.request.get(`${bench.url}/api/state?after=0`)).json())
    .variables.find((v) => v.token === 23).word;
  const before = await page.evaluate(() => window.comText);
  expect(before).toBe(frequencyText(Number(await word())));
  // The COM 1 kHz up area: the fourth of the module's areas (108, 77, 21 x 79).
  const area = com.areas.find((a) => a.index === 3);
  const at = await onScreen(page, com, area.x + area.width / 2, area.y + area.height / 2);
  const cycleAtClick = await page.evaluate(() => window.comTexts.at(-1)?.cycle ?? -1);
  await page.mouse.click(at.x, at.y);
  await expect(page.locator('#events li').first()).toContainText('COM 1 kHz up');
  await expect.poll(() => page.evaluate(() => window.comText)).not.toBe(before);
  const after = await page.evaluate(() => window.comText);
  expect(after).toBe(frequencyText(Number(await word())));
  expect(Number(after)).toBeGreaterThan(Number(before));
  const changed = await page.evaluate((text) => window.comTexts.find((s) => s.text === text).cycle, after);
  expect(changed, 'the new text came in the cycle of the click or the next').toBeLessThanOrEqual(cycleAtClick + 1);
});

const crlfLines = (bytes) => bytes.toString('latin1').split('\r\n');

test('a moved gauge saved writes one line changed, its CRLF kept, the file before beside it', async ({ page }) => {
  copy = releaseCopy(FOLDERS);
  const file = path.join(copy.dir, 'panel', 'panel.cfg');
  const original = fs.readFileSync(file);
  expect(original.includes('\r\n'), 'the release\'s panel.cfg has CRLF line ends').toBe(true);
  bench = await startBenchExe(copy.dir, ['--panel', winePath(file)]);
  consoleProblems = watchConsole(page);
  await page.setViewportSize({ width: 1366, height: 768 });
  await openPanel(page, bench.url);
  const panel = await describe(page, bench.url);
  const brake = await nudgeTheBrake(page, panel);
  await page.locator('#save').click();
  await expect(page.locator('#edit-status')).toHaveText(`Saved panel.cfg: 1 line changed (line ${brake.line} ${brake.key}).`);

  const written = fs.readFileSync(file);
  expect(written.toString('latin1').split('\n').length).toBe(crlfLines(written).length);  // every line end a CRLF
  const before = crlfLines(original), after = crlfLines(written);
  expect(after.length).toBe(before.length);
  for (let i = 0; i < before.length; i += 1) {
    if (i !== brake.line - 1) expect(after[i], `line ${i + 1} as it was`).toBe(before[i]);
  }
  const x = (line) => Number(line.split(',')[1]);
  expect(x(after[brake.line - 1])).toBe(x(before[brake.line - 1]) + 1);
  expect(fs.readFileSync(`${file}.bak`).equals(original), 'panel.cfg.bak holds the file before').toBe(true);
});

test('a panel.cfg changed on disk while it is served is loaded, and the page says so', async ({ page }) => {
  copy = releaseCopy(FOLDERS);
  const file = path.join(copy.dir, 'panel', 'panel.cfg');
  bench = await startBenchExe(copy.dir, ['--panel', winePath(file)]);
  consoleProblems = watchConsole(page);
  await openPanel(page, bench.url);
  const before = await describe(page, bench.url);
  // As a builder edits it in Notepad: the brake's line gone.
  const text = fs.readFileSync(file, 'latin1').split('\r\n').filter((l) => !l.includes('QK_VardoPrk!')).join('\r\n');
  writtenElsewhere(file, Buffer.from(text, 'latin1'));
  await expect(page.locator('#notice-text')).toHaveText('panel.cfg changed on disk and was loaded: undo starts again from here.');
  const after = await describe(page, bench.url);
  expect(after.gauges.length).toBe(before.gauges.length - 1);
  expect(after.gauges.map((g) => g.name)).not.toContain('QK_VardoPrk');
});

test('a read-only panel.cfg is refused in one line and nothing is lost', async ({ page }) => {
  copy = releaseCopy(FOLDERS);
  const file = path.join(copy.dir, 'panel', 'panel.cfg');
  const original = fs.readFileSync(file);
  bench = await startBenchExe(copy.dir, ['--panel', winePath(file)]);
  consoleProblems = watchConsole(page);
  await openPanel(page, bench.url);
  const panel = await describe(page, bench.url);
  const brake = panel.gauges.find((g) => g.name === 'QK_VardoPrk');
  await openEditing(page);
  const at = await onScreen(page, brake, brake.width / 2, brake.height / 2);
  await page.mouse.click(at.x, at.y);
  await page.keyboard.press('ArrowRight');
  await expect(page.locator('#save')).toHaveText('Save (1 line)');
  fs.chmodSync(file, 0o444);  // Windows sees the read-only attribute
  await page.locator('#save').click();
  await expect(page.locator('#edit-status')).toHaveText(/^Not saved: [^\n]*panel\.cfg[^\n]*$/);
  expect(fs.readFileSync(file).equals(original), 'panel.cfg untouched').toBe(true);
  expect(fs.existsSync(`${file}.bak`)).toBe(false);
  await expect(page.locator('#save'), 'the edit is still there to save').toHaveText('Save (1 line)');
});

// The version resource's fixed part: its signature, then the file version's two words.
function damageVersion(file) {
  const bytes = fs.readFileSync(file);
  const at = bytes.indexOf(Buffer.from([0xBD, 0x04, 0xEF, 0xFE]));
  expect(at, `${file} has a version resource`).toBeGreaterThan(0);
  bytes.writeUInt32LE(bytes.readUInt32LE(at + 12) + 9, at + 12);  // the file version's last words: .9 more
  fs.writeFileSync(file, bytes);
}

test('a module bench check refuses is never loaded: the page shows it missing with the check\'s reason', async ({ page }) => {
  copy = releaseCopy(FOLDERS);
  // A module Windows would load and run as it is; only its version is not the project's.
  const damaged = path.join(copy.dir, 'Gauges', 'QK_VardoPrk.gau');
  damageVersion(damaged);
  const check = spawnSync('wine', [path.join(copy.dir, 'Preview', 'bench.exe'), 'check', winePath(damaged)],
    { env: wineEnvironment(), encoding: 'utf8' });
  expect(check.status).toBe(1);
  const problem = check.stderr.trim().split('\n')[0].replace(/^.*?QK_VardoPrk\.gau: /, '');
  expect(problem).toMatch(/version/);

  bench = await startBenchExe(copy.dir);
  consoleProblems = watchConsole(page);
  await page.addInitScript(() => localStorage.setItem('panel-preview.side', 'open'));
  await openPanel(page, bench.url);
  const panel = await describe(page, bench.url);
  expect(panel.gauges.map((g) => g.name).sort()).toEqual(NAMES.filter((n) => n !== 'QK_VardoPrk'));
  expect(panel.missing.map((m) => m.name).sort()).toEqual([...HOLES, 'QK_VardoPrk!QK_VardoPrk'].sort());
  const refused = panel.missing.find((m) => m.name === 'QK_VardoPrk!QK_VardoPrk');
  expect(refused.reason).toContain(problem);
  await expect(page.locator('#missing li')).toHaveCount(HOLES.length + 1);
  await expect(page.locator('#missing li', { hasText: 'QK_VardoPrk' })).toContainText(problem);
  expect(panel.available.map((a) => a.name)).not.toContain('QK_VardoPrk!QK_VardoPrk');
  expect(bench.stderr()).toContain(problem);
});

// Whether anything still listens on the port.
const answers = (port) => new Promise((resolve) => {
  const s = net.connect(port, '127.0.0.1');
  s.once('connect', () => { s.destroy(); resolve(true); });
  s.once('error', () => resolve(false));
});

test('Ctrl-C stops bench.exe, whatever its clients hold open', async ({ page }) => {
  copy = releaseCopy(FOLDERS);
  bench = await startBenchExe(copy.dir);
  consoleProblems = watchConsole(page, (text) => /ERR_CONNECTION_REFUSED|WebSocket/.test(text));
  await openPanel(page, bench.url);  // its live socket open
  const version = (await (await page.request.get(`${bench.url}/api/state?after=0`)).json()).version;
  // A request waiting for a newer state, on a connection kept alive, and one half sent.
  const waiting = page.request.get(`${bench.url}/api/state?after=${version + 1000000}`).catch(() => null);
  const half = net.connect(bench.port, '127.0.0.1');
  await new Promise((resolve) => half.once('connect', resolve));
  half.write('POST /api/control HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{"act');
  half.on('error', () => {});
  const from = Date.now();
  const end = await bench.stop();
  console.log(`bench.exe stopped ${Date.now() - from} ms after Ctrl-C`);
  expect(end).toEqual({ status: 0, signal: null });
  expect(bench.stdout(), 'stopped through its own hook, not ended by the system').toMatch(/bench: stopped\r?\n$/);
  expect(await answers(bench.port)).toBe(false);
  half.destroy();
  await waiting;
  bench = undefined;
});
