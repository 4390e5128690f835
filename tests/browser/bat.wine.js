// "Preview panel.bat" of the release under Wine, as a simmer uses it: a panel.cfg dropped on
// it (in a folder whose name holds a space and a letter beyond ASCII) is served with the
// release's gauges and opened in the default browser, and Save writes that file; a port
// already taken is said in one line of what to do. The default browser is a stand-in that
// notes the address it is given (Wine's browser list in the test prefix's registry).
const { test, expect } = require('@playwright/test');
const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { openPanel, describe, boxOf, onScreen, watchConsole } = require('./page-helpers');
const { openEditing } = require('./layout-helpers');
const { HOLES, releaseCopy, winePath, wineEnvironment, ended } = require('./wine-bench');

const BROWSERS_KEY = 'HKCU\\Software\\Wine\\WineBrowser';
let scratch, opened;

test.beforeAll(() => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'preview-bat-'));
  opened = path.join(scratch, 'opened.txt');
  const browser = path.join(scratch, 'browser.sh');
  fs.writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  const set = spawnSync('wine', ['reg', 'add', BROWSERS_KEY, '/v', 'Browsers', '/d', browser, '/f'], { env: wineEnvironment() });
  expect(set.status, 'the stand-in browser set in the test prefix').toBe(0);
});

test.afterAll(() => {
  spawnSync('wine', ['reg', 'delete', BROWSERS_KEY, '/v', 'Browsers', '/f'], { env: wineEnvironment() });
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A port nothing listens on now.
const freePort = () => new Promise((resolve) => {
  const s = net.createServer().listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
});

// The Windows process under Wine whose command line holds `text`, by its process id.
function processWith(text) {
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(text)) return Number(pid);
    } catch { /* gone meanwhile */ }
  }
  return null;
}

function runBat(release, args, port) {
  const child = spawn('wine', [path.join(release, 'Preview panel.bat'), ...args],
    { stdio: ['pipe', 'pipe', 'pipe'], env: wineEnvironment({ BENCH_PORT: String(port) }), cwd: scratch });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { out += d; });
  return { child, exited: ended(child), output: () => out };
}

test('a panel.cfg dropped on Preview panel.bat is served with the release\'s gauges, opened in the browser, and saved to', async ({ page }) => {
  const copy = releaseCopy(['Flight Sim', 'Panels Ü']);
  // Another aircraft's panel, a gauge fewer, as its builder keeps it (CRLF).
  const folder = path.join(scratch, 'My Aircraft Ü', 'panel');
  fs.mkdirSync(folder, { recursive: true });
  for (const f of fs.readdirSync(path.join(copy.dir, 'panel'))) fs.copyFileSync(path.join(copy.dir, 'panel', f), path.join(folder, f));
  const file = path.join(folder, 'panel.cfg');
  const text = fs.readFileSync(file, 'latin1');
  const dropped = text.split('\r\n').filter((l) => !l.startsWith('gauge01=QK_Tarn_COM_Pnl')).join('\r\n');
  fs.writeFileSync(file, dropped, 'latin1');
  const original = fs.readFileSync(file);

  const port = await freePort();
  const bat = runBat(copy.dir, [winePath(file)], port);
  let pid = null;
  try {
    await expect.poll(() => fs.existsSync(opened) && fs.readFileSync(opened, 'utf8'), { timeout: 60000 })
      .toBe(`http://127.0.0.1:${port}/\n`);
    const problems = watchConsole(page);
    await openPanel(page, `http://127.0.0.1:${port}/`);
    const panel = await describe(page, `http://127.0.0.1:${port}`);
    expect(panel.panel.path).toBe(winePath(file));
    expect(panel.gauges.length).toBe(19);
    expect(panel.gauges.map((g) => g.name)).not.toContain('QK_Tarn_COM_Pnl');
    expect(panel.missing.map((m) => m.name), 'nothing missing but the six holes').toEqual(HOLES);
    expect(panel.read_only).toBe(false);
    // The release's own panel offered in the palette, its gauges to take from.
    expect(panel.palettes.map((p) => p.name)).toEqual(['panel/panel.cfg']);
    const offered = await page.request.get(`http://127.0.0.1:${port}${panel.palettes[0].url}`);
    expect(offered.ok()).toBe(true);
    expect(await offered.text(), 'the gauge dropped from this panel is there to take').toContain('QK_Tarn_COM_Pnl');

    const brake = panel.gauges.find((g) => g.name === 'QK_VardoPrk');
    await openEditing(page);
    await boxOf(page, brake).scrollIntoViewIfNeeded();
    const at = await onScreen(page, brake, brake.width / 2, brake.height / 2);
    await page.mouse.click(at.x, at.y);
    await page.keyboard.press('ArrowRight');
    await page.locator('#save').click();
    await expect(page.locator('#edit-status')).toHaveText(`Saved panel.cfg: 1 line changed (line ${brake.line} ${brake.key}).`);
    expect(fs.readFileSync(`${file}.bak`).equals(original)).toBe(true);
    expect(fs.readFileSync(file).equals(original)).toBe(false);
    expect(problems).toEqual([]);
  } finally {
    pid = processWith(`--port${'\0'}${port}`);
    if (pid) process.kill(pid, 'SIGINT');
    else bat.child.kill();
    await bat.exited;
    copy.remove();
  }
  expect(bat.output()).toContain('bench: stopped');
});

test('Preview panel.bat on a port already taken says in one line what to do', async () => {
  const copy = releaseCopy(['Flight Sim']);
  const taken = net.createServer().listen(0, '127.0.0.1');
  await new Promise((resolve) => taken.once('listening', resolve));
  const { port } = taken.address();
  try {
    const bat = runBat(copy.dir, [], port);
    bat.child.stdin.end();  // the pause after the message returns
    const end = await bat.exited;
    const lines = bat.output().split(/\r?\n/);
    expect(lines.filter((l) => l.startsWith('bench: cannot listen on'))).toHaveLength(1);
    expect(lines).toContain(`If the port ${port} is taken, close the other preview's window, or run "set BENCH_PORT=8019" ` +
                            'in a command prompt and start "Preview panel.bat" from that prompt.');
    expect(end.status).not.toBe(null);
  } finally {
    taken.close();
    copy.remove();
  }
});
