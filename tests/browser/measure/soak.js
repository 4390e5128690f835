// Memory over a long run: the page open in Chromium, Reset pressed every few seconds and
// a gauge clicked between, while the bench's resident memory is sampled. Prints it after
// the first minute (where it has settled), its highest, at the end, and end over first
// minute (at most 1.5). Run after make; SOAK_MINUTES sets the length (10 by default):
//   node tests/browser/measure/soak.js
const fs = require('fs');
const { startBench, launchBrowser, openPage } = require('./served-page');

const MINUTES = Number(process.env.SOAK_MINUTES || 10);
const RESET_EVERY_MS = 3000;

function residentMiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/VmRSS:\s+(\d+) kB/)[1]) / 1024;
}

(async () => {
  const bench = await startBench();
  const { url } = bench;
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, url, { width: 1400, height: 850 });
    const panel = await (await fetch(`${url}/api/panel`)).json();
    const transponder = panel.gauges.find((g) => g.name === 'QK_Quill_Transponder');
    const started = Date.now();
    let firstMinute = null, highest = 0, resets = 0, nextReset = started;
    while (Date.now() - started < MINUTES * 60000) {
      if (Date.now() >= nextReset) {
        await page.locator('#reset').click();
        resets += 1;
        nextReset += RESET_EVERY_MS;
      }
      if (transponder) {
        const box = await page.locator(`[data-gauge="${transponder.id}"]`).boundingBox();
        const a = transponder.areas[resets % transponder.areas.length];
        await page.mouse.click(box.x + (a.x + a.width / 2) * box.width / transponder.width,
          box.y + (a.y + a.height / 2) * box.height / transponder.height);
      }
      await page.waitForTimeout(250);
      const rss = residentMiB(bench.pid);
      highest = Math.max(highest, rss);
      if (firstMinute === null && Date.now() - started >= 60000) firstMinute = rss;
    }
    const end = residentMiB(bench.pid);
    firstMinute = firstMinute ?? end;
    console.log(`${MINUTES} min, ${resets} resets: resident ${firstMinute.toFixed(1)} MiB after the first minute, ` +
      `${highest.toFixed(1)} MiB at most, ${end.toFixed(1)} MiB at the end: ${(end / firstMinute).toFixed(2)} times the first minute's`);
  } finally {
    await browser.close();
    await bench.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
