// For the measuring scripts: `bench serve` of the default panel on a free loopback port,
// and Debian's Chromium driven by Playwright, as the browser tests use them.
const { spawn } = require('child_process');
const net = require('net');
const path = require('path');
const { chromium } = require('@playwright/test');

const root = path.resolve(__dirname, '../../..');
const build = path.resolve(root, process.env.BUILD_ROOT || 'build');
const dist = path.resolve(root, process.env.DIST_ROOT || 'dist');

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Starts the bench and waits until it answers; resolves with {bench, url}.
async function startBench() {
  const port = await freePort();
  const bench = spawn(path.join(build, 'native', 'bench', 'bench'),
    ['serve', '--port', String(port), '--dir', path.join(build, 'native', 'gauges'), '--gau', path.join(dist, 'gauges')],
    { stdio: ['ignore', 'ignore', 'inherit'] });
  const url = `http://127.0.0.1:${port}`;
  for (;;) {
    if (bench.exitCode !== null) throw new Error(`bench serve ended with status ${bench.exitCode}`);
    try {
      if ((await fetch(`${url}/api/panel`)).ok) return { bench, url };
    } catch (_) { /* not listening yet */ }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic', '--disable-gpu'],
  });
}

// Opens the page and waits until every gauge shows its first picture.
async function openPage(browser, url, viewport) {
  const page = await browser.newPage({ viewport });
  await page.goto(url);
  await page.locator('body[data-ready="1"]').waitFor();
  await page.waitForFunction(() => document.querySelectorAll('#screen canvas:not([data-picture])').length === 0);
  return page;
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}

module.exports = { startBench, launchBrowser, openPage, percentile };
