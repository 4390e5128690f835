// The page and the renderer agree: each of the twenty gauges shown at 1:1 (one screen pixel to
// a page pixel, a device pixel ratio of 1) in three states (cruise; night; every variable it
// reads at the top of its range, which stands its needles at a table end, its sliders at
// their far end, its icons at their last frame and its strings at their longest) is held
// against the renderer's picture of the same state (GET /api/gauges/ID/picture.png, drawn
// by bench render's code from the same layers). The bound is on the mean difference per
// colour channel and the share of pixels off by more than 32; and the same comparison
// against the picture of another state must fail it wherever a needle moved, so a needle
// drawn in the wrong place fails the test.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { test, expect } = require('@playwright/test');
const { startBench } = require('./bench-process');
const { watchConsole, openPanel, describe, gaugePixels, pngPixels, difference } = require('./page-helpers');

const { AGREEMENT_BOUNDS: BOUNDS, NAMES, panelOfAll, top, textMask, liveHello, settled } = require('./agreement');

// AGREEMENT_DUMP=DIR writes each pair side by side (the page's left, the renderer's right)
// as DIR/<Gauge>-<state>.png, to look at what differs.
function writePair(dir, name, width, height, left, right) {
  const zlib = require('zlib');
  const table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = table[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, sum]);
  };
  const rows = Buffer.alloc((width * 2 * 4 + 1) * height);
  for (let y = 0; y < height; y += 1) {
    const at = y * (width * 2 * 4 + 1);
    for (let x = 0; x < width * 4; x += 1) {
      rows[at + 1 + x] = left[y * width * 4 + x];
      rows[at + 1 + width * 4 + x] = right[y * width * 4 + x];
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width * 2, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  fs.writeFileSync(path.join(dir, `${name}.png`), Buffer.concat([Buffer.from([0x89, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]));
}

let bench, scratch;

test.beforeAll(async ({ request }) => {
  const panel = await (await request.get('/api/panel')).json();
  const sizes = Object.fromEntries(panel.available.map((a) => [a.name.split('!')[0], { width: a.width, height: a.height }]));
  const all = panelOfAll(sizes);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'panel-agreement-'));
  const file = path.join(scratch, 'all.cfg');
  fs.writeFileSync(file, all.text);
  bench = await startBench({ panel: file, screen: all.screen, readOnly: true });
});

test.afterAll(async () => {
  await bench?.stop();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// Each module's string boxes, from the live socket's first message, by gauge name.
async function stringBoxes(page) {
  const { modules } = await liveHello(page);
  return Object.fromEntries(modules.map((m) => [m.gauge, m.strings]));
}

async function compareAll(page, panel, base) {
  const out = {};
  for (const g of panel.gauges) {
    const png = await pngPixels(page, `${base}/api/gauges/${g.id}/picture.png`);
    expect([png.width, png.height]).toEqual([g.width, g.height]);
    out[g.name] = { shown: await gaugePixels(page, g), png: png.data };
  }
  return out;
}

test('each gauge at 1:1 by cruise, by night and at its extremes agrees with the renderer\'s picture', async ({ page }) => {
  test.setTimeout(120000);
  const problems = watchConsole(page);
  await page.setViewportSize({ width: 1400, height: 850 });
  await openPanel(page, bench.url);
  await page.locator('#one-to-one').click();
  const panel = await describe(page, bench.url);
  expect(panel.gauges.map((g) => g.name).sort()).toEqual(NAMES);
  const w = panel.windows[0];
  expect([w.rect.width / w.units.width, w.rect.height / w.units.height]).toEqual([1, 1]);
  expect(await page.evaluate(() => window.devicePixelRatio)).toBe(1);
  const post = (p, data) => page.request.post(`${bench.url}${p}`, { data });

  await post('/api/control', { action: 'pause' });
  await settled(page, bench.url);
  const cruise = await compareAll(page, panel, bench.url);

  await post('/api/control', { action: 'night' });
  await settled(page, bench.url);
  const night = await compareAll(page, panel, bench.url);

  await post('/api/control', { action: 'day' });
  for (const v of panel.variables.filter((x) => x.read)) {
    const answer = await post('/api/variable', { token: v.token, hold: true, ...top(v) });
    expect(answer.ok(), `token ${v.token}`).toBe(true);
  }
  await settled(page, bench.url);
  const extreme = await compareAll(page, panel, bench.url);

  const strings = await stringBoxes(page);
  const measured = [];
  const masks = {};
  for (const g of panel.gauges) {
    const text = textMask(g, strings[g.name] || []);
    masks[g.name] = { text, bitmaps: text.map((v) => 1 - v) };
  }
  for (const [state, pictures] of Object.entries({ cruise, night, extreme })) {
    for (const name of NAMES) {
      for (const part of ['bitmaps', 'text']) {
        if (!masks[name][part].some((v) => v)) continue;
        measured.push({ state, name, part, ...difference(pictures[name].shown, pictures[name].png, masks[name][part]) });
      }
      if (process.env.AGREEMENT_DUMP) {
        const g = panel.gauges.find((x) => x.name === name);
        writePair(process.env.AGREEMENT_DUMP, `${name}-${state}`, g.width, g.height, pictures[name].shown, pictures[name].png);
      }
    }
  }
  if (process.env.AGREEMENT_DUMP) {
    for (const m of measured) console.log(`${m.name} ${m.state} ${m.part}: mean ${m.mean.toFixed(3)}, off ${(m.off * 100).toFixed(3)} %`);
  }
  for (const part of ['bitmaps', 'text']) {
    const of = measured.filter((m) => m.part === part);
    const worst = (key) => of.reduce((a, b) => (b[key] > a[key] ? b : a));
    console.log(`agreement, ${part}: worst mean ${worst('mean').mean.toFixed(3)} (${worst('mean').name}, ${worst('mean').state}), ` +
                `worst share off ${(worst('off').off * 100).toFixed(3)} % (${worst('off').name}, ${worst('off').state})`);
  }
  for (const m of measured) {
    const bound = BOUNDS[m.part];
    expect(m.mean, `${m.name} ${m.state}, ${m.part}: mean difference per channel`).toBeLessThan(bound.mean);
    expect(m.off, `${m.name} ${m.state}, ${m.part}: share of pixels off by more than 32`).toBeLessThan(bound.off);
  }
  // A needle elsewhere fails the bound: the page at its extremes against the cruise
  // picture, outside the strings' boxes, wherever the renderer's own two pictures lie
  // further apart than the bound.
  const beyond = (d) => d.mean >= BOUNDS.bitmaps.mean || d.off >= BOUNDS.bitmaps.off;
  const moved = panel.gauges.filter((g) => beyond(difference(extreme[g.name].png, cruise[g.name].png, masks[g.name].bitmaps)));
  expect(moved.length).toBeGreaterThan(10);
  for (const g of moved) {
    const d = difference(extreme[g.name].shown, cruise[g.name].png, masks[g.name].bitmaps);
    expect(beyond(d), `${g.name} moved and the comparison sees it`).toBe(true);
  }
  expect(problems).toEqual([]);
});
