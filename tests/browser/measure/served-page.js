// For the measuring scripts: `bench serve` of the default panel on a free loopback port,
// and Debian's Chromium driven by Playwright, as the browser tests use them.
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

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}

module.exports = { startBench, launchBrowser, openPage, percentile };
