// Click to new pixels in the page: from a click's pointerdown on a gauge to its new picture
// painted on the page, and to the next frame after it, over 60 clicks on six gauges
// (transponder, ADF, COM, NAV, autopilot steppers and the parking brake) in Chromium, at
// four window sizes. Prints the median and p90 of each. Run after make; WINE=1 serves the same
// panel from the release's bench.exe under Wine:
//   node tests/browser/measure/click-to-pixels.js
//   WINE=1 node tests/browser/measure/click-to-pixels.js
const path = require('path');
const { startBench, launchBrowser, openPage, percentile } = require('./served-page');
const { release, startBenchExe, winePath } = require('../wine-bench');
const { root } = require('../bench-process');

const GAUGES = ['QK_Quill_Transponder', 'QK_Tarn_AdfPnl', 'QK_Tarn_COM_Pnl', 'QK_Tarn_NavFreq_Pnl', 'QK_Tarn_AP_Pnl', 'QK_VardoPrk'];
const CLICKS_PER_GAUGE = 10;

async function measure(page, panel) {
  await page.evaluate(() => {
    window.lastDown = 0;
    document.addEventListener('pointerdown', (e) => { window.lastDown = e.timeStamp; }, true);
  });
  const drawn = [], framed = [];
  let unchanged = 0;
  for (const name of GAUGES) {
    const g = panel.gauges.find((x) => x.name === name);
    if (!g) continue;
    // Steppers step on every click; the parking brake toggles.
    const areas = g.areas.filter((a) => a.click && (a.cursor === 'up' || a.cursor === 'down' || name === 'QK_VardoPrk'));
    const canvas = page.locator(`[data-gauge="${g.id}"]`);
    for (let i = 0; i < CLICKS_PER_GAUGE; ++i) {
      const a = areas[i % areas.length];
      const box = await canvas.boundingBox();
      const x = box.x + (a.x + a.width / 2) * box.width / g.width;
      const y = box.y + (a.y + a.height / 2) * box.height / g.height;
      await page.evaluate((id) => {
        const c = document.querySelector(`[data-gauge="${id}"]`);
        const before = c.dataset.picture;
        window.picture = new Promise((resolve) => {
          const watch = new MutationObserver(() => {
            if (c.dataset.picture === before) return;
            const at = performance.now();
            watch.disconnect();
            requestAnimationFrame(() => resolve({ drawn: at - window.lastDown, framed: performance.now() - window.lastDown }));
          });
          watch.observe(c, { attributes: true, attributeFilter: ['data-picture'] });
          setTimeout(() => { watch.disconnect(); resolve(null); }, 2000);
        });
      }, g.id);
      await page.mouse.click(x, y);
      const took = await page.evaluate(() => window.picture);
      if (!took) { unchanged += 1; continue; }
      drawn.push(took.drawn);
      framed.push(took.framed);
    }
  }
  return { drawn: drawn.sort((a, b) => a - b), framed: framed.sort((a, b) => a - b), unchanged };
}

(async () => {
  const bench = process.env.WINE
    ? await startBenchExe(release, ['--panel', winePath(path.join(root, 'resources', 'panel', 'default.cfg')), '--read-only'])
    : await startBench();
  const { url } = bench;
  const browser = await launchBrowser();
  try {
    const panel = await (await fetch(`${url}/api/panel`)).json();
    for (const viewport of [{ width: 1400, height: 850 }, { width: 1920, height: 1080 }, { width: 1366, height: 768 }, { width: 390, height: 844 }]) {
      const page = await openPage(browser, url, viewport);
      const r = await measure(page, panel);
      const ms = (v) => `${v.toFixed(1)} ms`;
      console.log(`${viewport.width} x ${viewport.height}: ${r.drawn.length} clicks (${r.unchanged} without a new picture)`);
      console.log(`  click to pixels on the canvas: median ${ms(percentile(r.drawn, 0.5))}, p90 ${ms(percentile(r.drawn, 0.9))}, worst ${ms(r.drawn[r.drawn.length - 1])}`);
      console.log(`  click to the next frame:       median ${ms(percentile(r.framed, 0.5))}, p90 ${ms(percentile(r.framed, 0.9))}, worst ${ms(r.framed[r.framed.length - 1])}`);
      await page.close();
    }
  } finally {
    await browser.close();
    await bench.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
