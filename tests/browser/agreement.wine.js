// Both builds show the same: each of the twenty gauges as the page draws it, fed by the
// shipped .gau files running under bench.exe under Wine, held against the Linux bench's
// renderer's picture of the same state (its picture.png, drawn by bench render's code), at
// 1:1 within the bounds the agreement of the Linux bench's own page holds. The same state: two
// benches serve one panel of all twenty, each paused and reset (every module loaded afresh
// from the same values), then taken through the same requests: cruise; night; every
// variable read at the top of its range, held. Before the pixels, the element states both
// report for each gauge must be the same.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startBench } = require('./bench-process');
const { watchConsole, openPanel, describe, gaugePixels, pngPixels, difference } = require('./page-helpers');
const { AGREEMENT_BOUNDS: BOUNDS, NAMES, panelOfAll, top, textMask, liveHello, settled } = require('./agreement');
const { releaseCopy, startBenchExe, winePath } = require('./wine-bench');

let copy, scratch, wine, native;

test.beforeAll(async () => {
  copy = releaseCopy(['Flight Sim', 'Panels Ü']);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'agreement-wine-'));
  // The sizes the shipped modules give, as bench.exe finds them.
  const sizing = await startBenchExe(copy.dir, ['--read-only']);
  const available = await (await fetch(`${sizing.url}/api/panel`)).json();
  await sizing.stop();
  const sizes = Object.fromEntries(available.available.map((a) => [a.name.split('!')[0], { width: a.width, height: a.height }]));
  const all = panelOfAll(sizes, '\r\n');
  const file = path.join(scratch, 'all.cfg');
  fs.writeFileSync(file, all.text);
  wine = await startBenchExe(copy.dir, ['--panel', winePath(file), '--screen', all.screen, '--read-only']);
  native = await startBench({ panel: file, screen: all.screen, readOnly: true });
});

test.afterAll(async () => {
  await wine?.stop();
  await native?.stop();
  copy?.remove();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

test('each gauge drawn from the modules under Wine agrees with the Linux renderer\'s picture of the same state', async ({ page, context }) => {
  test.setTimeout(180000);
  const problems = watchConsole(page);
  const renderer = await context.newPage();
  await page.setViewportSize({ width: 1400, height: 850 });
  await openPanel(page, wine.url);
  await page.locator('#one-to-one').click();
  await openPanel(renderer, native.url);
  const panel = await describe(page, wine.url);
  const nativePanel = await describe(renderer, native.url);
  expect(panel.gauges.map((g) => g.name).sort()).toEqual(NAMES);
  expect(nativePanel.gauges.map((g) => [g.name, g.width, g.height])).toEqual(panel.gauges.map((g) => [g.name, g.width, g.height]));
  expect(await page.evaluate(() => window.devicePixelRatio)).toBe(1);

  const both = async (p, data) => {
    for (const base of [wine.url, native.url]) {
      const answer = await page.request.post(`${base}${p}`, { data });
      expect(answer.ok(), `${base}${p} ${JSON.stringify(data)}`).toBe(true);
    }
  };
  await both('/api/control', { action: 'pause' });
  await both('/api/control', { action: 'reset' });

  const pictures = {};
  const sameState = async (state) => {
    await settled(page, wine.url);
    await settled(renderer, native.url);
    const [a, b] = [await liveHello(page), await liveHello(renderer)];
    for (const g of panel.gauges) {
      expect(a.gauges[g.id].e, `${g.name} ${state}: the same element states under Wine and natively`).toEqual(b.gauges[g.id].e);
    }
    pictures[state] = {};
    for (const g of panel.gauges) {
      const png = await pngPixels(renderer, `${native.url}/api/gauges/${g.id}/picture.png`);
      expect([png.width, png.height]).toEqual([g.width, g.height]);
      pictures[state][g.name] = { shown: await gaugePixels(page, g), png: png.data };
    }
    return a;
  };
  const first = await sameState('cruise');
  await both('/api/control', { action: 'night' });
  await sameState('night');
  await both('/api/control', { action: 'day' });
  for (const v of panel.variables.filter((x) => x.read)) await both('/api/variable', { token: v.token, hold: true, ...top(v) });
  await sameState('extreme');

  const strings = Object.fromEntries(first.modules.map((m) => [m.gauge, m.strings]));
  const measured = [];
  for (const [state, of] of Object.entries(pictures)) {
    for (const g of panel.gauges) {
      const text = textMask(g, strings[g.name] || []);
      for (const [part, mask] of [['bitmaps', text.map((v) => 1 - v)], ['text', text]]) {
        if (mask.some((v) => v)) measured.push({ state, name: g.name, part, ...difference(of[g.name].shown, of[g.name].png, mask) });
      }
    }
  }
  for (const part of ['bitmaps', 'text']) {
    const of = measured.filter((m) => m.part === part);
    const worst = (key) => of.reduce((a, b) => (b[key] > a[key] ? b : a));
    console.log(`agreement under Wine, ${part}: worst mean ${worst('mean').mean.toFixed(3)} (${worst('mean').name}, ${worst('mean').state}), ` +
                `worst share off ${(worst('off').off * 100).toFixed(3)} % (${worst('off').name}, ${worst('off').state})`);
  }
  for (const m of measured) {
    expect(m.mean, `${m.name} ${m.state}, ${m.part}: mean difference per channel`).toBeLessThan(BOUNDS[m.part].mean);
    expect(m.off, `${m.name} ${m.state}, ${m.part}: share of pixels off by more than 32`).toBeLessThan(BOUNDS[m.part].off);
  }
  // The comparison sees a needle elsewhere: the page at the extremes against the cruise picture.
  const beyond = (d) => d.mean >= BOUNDS.bitmaps.mean || d.off >= BOUNDS.bitmaps.off;
  const moved = panel.gauges.filter((g) => beyond(difference(pictures.extreme[g.name].png, pictures.cruise[g.name].png,
    textMask(g, strings[g.name] || []).map((v) => 1 - v))));
  expect(moved.length).toBeGreaterThan(10);
  for (const g of moved) {
    const mask = textMask(g, strings[g.name] || []).map((v) => 1 - v);
    expect(beyond(difference(pictures.extreme[g.name].shown, pictures.cruise[g.name].png, mask)), `${g.name} moved and the comparison sees it`).toBe(true);
  }
  expect(problems).toEqual([]);
});
