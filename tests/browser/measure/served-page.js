// For the measuring scripts: `bench serve` of the default panel on a free loopback port,
// and Debian's Chromium driven by Playwright, as the browser tests use them; a panel of a
// script's own served to a full-screen page; a script's run over the panel sizes it is given.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('@playwright/test');
const { startBench } = require('../bench-process');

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
  await page.waitForFunction(() => document.querySelectorAll('#stage [data-gauge]:not([data-picture])').length === 0);
  return page;
}

// The configuration `text` in a scratch folder of its own (its name starting with `prefix`),
// served read-only by a bench of its own on a 1920 x 1080 screen to a page of that size;
// answers what `work({ bench, page })` answers. The page, the bench and the folder are
// taken away however it ends.
async function withServedPanel(browser, text, prefix, work) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  try {
    const file = path.join(scratch, 'panel.cfg');
    fs.writeFileSync(file, text);
    const bench = await startBench({ panel: file, screen: '1920x1080', readOnly: true });
    try {
      const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
      try {
        return await work({ bench, page });
      } finally {
        await page.close();
      }
    } finally {
      await bench.stop();
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// A script's run: `measure(browser, count)` in one browser for each gauge count given on the
// command line (20, 200 and 1000 unless given), `report` told each result; an error is
// printed and ends the script with status 1.
function forEachCount(measure, report) {
  (async () => {
    const counts = process.argv.slice(2).map(Number).filter((n) => n > 0);
    const browser = await launchBrowser();
    try {
      for (const count of counts.length ? counts : [20, 200, 1000]) report(await measure(browser, count));
    } finally {
      await browser.close();
    }
  })().catch((e) => { console.error(e); process.exit(1); });
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}

module.exports = { startBench, launchBrowser, openPage, withServedPanel, forEachCount, percentile };
