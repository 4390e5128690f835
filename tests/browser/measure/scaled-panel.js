// The page with panels of the default panel's twenty gauges repeated to 20, 200 and 1000
// (copies side by side on one window, on a 1920 x 1080 screen), in Chromium at 1920 x 1080:
// - opening: the bytes that come over the live socket until every gauge shows its first
//   picture, and the time from the page's start to then;
// - night switched on: from the click to every gauge's new picture on the page;
// - a click on a transponder digit to its new pixels, median and p90 of 30;
// - cruising for 10 s, once the model has settled: the page's main-thread task time and its
//   renderer process's CPU (Chromium's own metrics), the socket's bytes a second, and the
//   bench's CPU (a share of one core, from /proc).
// Works on the page of any version whose gauges carry data-gauge and data-picture. Run
// after make (BUILD_ROOT names another build, to measure it with the same script):
//   node tests/browser/measure/scaled-panel.js [COUNT...]
const fs = require('fs');
const path = require('path');
const { withServedPanel, forEachCount, percentile } = require('./served-page');
const { root } = require('../bench-process');

const COPY = { width: 1600, height: 860 };  // the default panel's window, in its units
const CRUISE_MS = 10000;
const SETTLE_MS = 15000;

function panelOf(count) {
  const lines = fs.readFileSync(path.join(root, 'resources', 'panel', 'default.cfg'), 'utf8').split('\n')
    .map((l) => l.match(/^gauge\d+=([^,]+),\s*(-?\d+),\s*(-?\d+)/)).filter(Boolean);
  const copies = Math.ceil(count / lines.length);
  const columns = Math.ceil(Math.sqrt(copies * 1.6));
  const rows = Math.ceil(copies / columns);
  const out = [`[Window00]`, `size_mm=${columns * COPY.width},${rows * COPY.height}`, 'window_pos=0,0', 'window_size=1,1'];
  for (let i = 0; i < count; ++i) {
    const [, name, x, y] = lines[i % lines.length];
    const copy = Math.floor(i / lines.length);
    const dx = (copy % columns) * COPY.width, dy = Math.floor(copy / columns) * COPY.height;
    out.push(`gauge${String(i).padStart(2, '0')}=${name}, ${Number(x) + dx}, ${Number(y) + dy}`);
  }
  return `${out.join('\n')}\n`;
}

// Counts what the live socket brings, and notes when every gauge first shows a picture.
function watchPage() {
  window.socketBytes = 0;
  const Original = window.WebSocket;
  window.WebSocket = class extends Original {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (e) => {
        window.socketBytes += typeof e.data === 'string' ? new TextEncoder().encode(e.data).length : e.data.byteLength;
      });
    }
  };
  const check = () => {
    const gauges = document.querySelectorAll('#stage [data-gauge]');
    if (gauges.length && !document.querySelector('#stage [data-gauge]:not([data-picture])')) {
      window.allShownAt = performance.now();
      window.bytesToAll = window.socketBytes;
      return;
    }
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
}

function cpuTicks(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);  // utime, stime
}

async function untilAllAt(page, base) {
  const state = await (await fetch(`${base}/api/state?after=0`)).json();
  await page.waitForFunction((versions) => [...document.querySelectorAll('#stage [data-gauge]')]
    .every((b) => Number(b.dataset.picture) >= versions[Number(b.dataset.gauge)]), state.pictures, { timeout: 60000 });
}

async function measure(browser, count) {
  return withServedPanel(browser, panelOf(count), 'panel-scaled-', async ({ bench, page }) => {
    await page.addInitScript(watchPage);
    await page.goto(bench.url);
    await page.waitForFunction(() => window.allShownAt !== undefined, null, { timeout: 120000 });
    const opened = await page.evaluate(() => ({ at: window.allShownAt, bytes: window.bytesToAll }));
    const panel = await (await fetch(`${bench.url}/api/panel`)).json();

    // Night on, to the last gauge's new picture.
    await page.evaluate(() => {
      window.nightStart = performance.now();
      window.nightLast = window.nightStart;
      window.nightWatch = new MutationObserver(() => { window.nightLast = performance.now(); });
      window.nightWatch.observe(document.getElementById('stage'), { attributes: true, subtree: true, attributeFilter: ['data-picture'] });
      document.getElementById('night').click();
    });
    await page.waitForFunction(() => document.body.classList.contains('night'));
    await untilAllAt(page, bench.url);
    const night = await page.evaluate(() => { window.nightWatch.disconnect(); return window.nightLast - window.nightStart; });

    // Clicks on the first transponder's digit up areas.
    const t = panel.gauges.find((g) => g.name === 'QK_Quill_Transponder');
    const areas = t.areas.filter((a) => a.click && a.cursor === 'up');
    await page.evaluate(() => { document.addEventListener('pointerdown', (e) => { window.lastDown = e.timeStamp; }, true); });
    const clicks = [];
    for (let i = 0; i < 30; ++i) {
      const a = areas[i % areas.length];
      const box = await page.locator(`[data-gauge="${t.id}"]`).boundingBox();
      await page.evaluate((id) => {
        const c = document.querySelector(`[data-gauge="${id}"]`);
        const before = c.dataset.picture;
        window.clicked = new Promise((resolve) => {
          const watch = new MutationObserver(() => {
            if (c.dataset.picture === before) return;
            watch.disconnect();
            resolve(performance.now() - window.lastDown);
          });
          watch.observe(c, { attributes: true, attributeFilter: ['data-picture'] });
          setTimeout(() => { watch.disconnect(); resolve(null); }, 3000);
        });
      }, t.id);
      await page.mouse.click(box.x + (a.x + a.width / 2) * box.width / t.width, box.y + (a.y + a.height / 2) * box.height / t.height);
      const took = await page.evaluate(() => window.clicked);
      if (took !== null) clicks.push(took);
    }
    clicks.sort((a, b) => a - b);

    // Cruising: day again, then the page's work, the socket's bytes and the bench's CPU.
    await page.locator('#night').uncheck();
    await untilAllAt(page, bench.url);
    await page.waitForTimeout(SETTLE_MS);  // the model's engines settle after the bench starts
    const ticks = cpuTicks(bench.pid), hz = 100;
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await metric();
    const bytes = await page.evaluate(() => window.socketBytes);
    await page.waitForTimeout(CRUISE_MS);
    const after = await metric();
    const cruise = { bytes: (await page.evaluate(() => window.socketBytes)) - bytes, ms: (after.Timestamp - before.Timestamp) * 1000 };
    const seconds = cruise.ms / 1000;
    const cpu = (cpuTicks(bench.pid) - ticks) / hz / seconds;
    const pageCpu = { task: (after.TaskDuration - before.TaskDuration) / seconds, process: (after.ProcessTime - before.ProcessTime) / seconds };
    return { count: panel.gauges.length, opened, night, clicks, cruise, pageCpu, cpu };
  });
}

module.exports = { panelOf };

if (require.main === module) {
  forEachCount(measure, (r) => {
    const ms = (v) => `${v.toFixed(1)} ms`;
    console.log(`${r.count} gauges:`);
    console.log(`  opening: ${(r.opened.bytes / 1048576).toFixed(2)} MiB over the socket, all pictures after ${ms(r.opened.at)}`);
    console.log(`  night on to all new pixels: ${ms(r.night)}`);
    console.log(`  click to pixels: median ${ms(percentile(r.clicks, 0.5))}, p90 ${ms(percentile(r.clicks, 0.9))} (${r.clicks.length} clicks)`);
    console.log(`  cruising ${(r.cruise.ms / 1000).toFixed(1)} s: page main thread ${(r.pageCpu.task * 1000).toFixed(1)} ms a second, ` +
      `page process ${(r.pageCpu.process * 100).toFixed(1)} % of a core; socket ${(r.cruise.bytes / (r.cruise.ms / 1000)).toFixed(0)} B/s; ` +
      `bench CPU ${(r.cpu * 100).toFixed(1)} % of a core`);
  });
}
