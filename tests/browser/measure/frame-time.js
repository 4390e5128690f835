// The page's frame time on a cruising panel of the twenty repeated to COUNT gauges (20, 200
// and 1000 unless given): the page opened and settled, a trace of 5 s during which one
// gauge changes each cycle (the first transponder's code stepped by the bench's own clock
// is not there: a value typed every 100 ms moves one needle), and each frame's time from
// Chromium's own frame pipeline (PipelineReporter: from the frame's start to its
// presentation), median and p90, with the number of frames. Run after make:
//   node tests/browser/measure/frame-time.js [COUNT...]
const { withServedPanel, forEachCount, percentile } = require('./served-page');
const { panelOf } = require('./scaled-panel');

async function measure(browser, count) {
  return withServedPanel(browser, panelOf(count), 'panel-frames-', async ({ bench, page }) => {
    await page.goto(bench.url);
    await page.waitForFunction(() => document.querySelectorAll('#stage [data-gauge]').length > 0 &&
      !document.querySelector('#stage [data-gauge]:not([data-picture])'), null, { timeout: 120000 });
    await page.waitForTimeout(15000);  // the model settles
    const panel = await (await fetch(`${bench.url}/api/panel`)).json();
    // The left engine's manifold pressure, typed every 100 ms: one needle a gauge moves.
    const token = panel.variables.find((v) => /manifold/i.test(v.meaning) && v.read)?.token;
    await browser.startTracing(page, { categories: ['benchmark', 'cc', 'viz', 'disabled-by-default-devtools.timeline.frame'] });
    const started = Date.now();
    for (let i = 0; Date.now() - started < 5000; ++i) {
      if (token !== undefined) {
        await page.request.post(`${bench.url}/api/variable`, { data: { token, value: 20 + (i % 10) } });
      }
      await page.waitForTimeout(100);
    }
    const trace = JSON.parse((await browser.stopTracing()).toString());
    const open = new Map(), frames = [];
    for (const e of trace.traceEvents) {
      if (e.name !== 'PipelineReporter') continue;
      const key = `${e.pid}/${e.id2?.local ?? e.id}`;
      if (e.ph === 'b') open.set(key, e.ts);
      else if (e.ph === 'e' && open.has(key)) { frames.push((e.ts - open.get(key)) / 1000); open.delete(key); }
    }
    frames.sort((a, b) => a - b);
    return { count: panel.gauges.length, frames };
  });
}

forEachCount(measure, (r) => {
  const ms = (v) => (v === undefined ? '-' : `${v.toFixed(1)} ms`);
  console.log(`${r.count} gauges: ${r.frames.length} frames in 5 s, frame time median ${ms(percentile(r.frames, 0.5))}, ` +
    `p90 ${ms(percentile(r.frames, 0.9))}, worst ${ms(r.frames[r.frames.length - 1])}`);
});
