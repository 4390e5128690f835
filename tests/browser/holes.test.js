// The release's main panel in the page: its six empty holes for the aircraft's own flight
// instruments are labelled outlines where their lines put them, over the holes drawn in the
// background, in two rows of three, at more than one window size; the header counts them
// with the missing gauges, and each says how it is filled.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { test, expect } = require('@playwright/test');
const { startBench, root } = require('./bench-process');
const { describe, openPanel, watchConsole } = require('./page-helpers');

const LABELS = ['AIRSPEED', 'ATTITUDE', 'ALTIMETER', 'TURN', 'HEADING', 'VERTICAL SPEED'];
const SIZES = [{ width: 1400, height: 850 }, { width: 800, height: 600 }];

test.describe('the release panel\'s holes', () => {
  let bench, scratch, panel;
  test.beforeAll(async () => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'panel-preview-'));
    const folder = path.join(scratch, 'panel');
    fs.cpSync(path.join(root, 'resources', 'release', 'panel'), folder, { recursive: true });
    bench = await startBench({ panel: path.join(folder, 'panel.cfg'), readOnly: true });
    panel = await (await fetch(`${bench.url}/api/panel`)).json();
  });
  test.afterAll(async () => {
    await bench?.stop();
    fs.rmSync(scratch, { recursive: true, force: true });
  });

  test('/api/panel lists each hole as a missing gauge with its box and how to fill it', async () => {
    const holes = panel.missing.filter((m) => m.window === 0);
    expect(holes.map((m) => m.name)).toEqual(LABELS);
    expect(panel.missing).toHaveLength(LABELS.length);
    expect(panel.gauges).toHaveLength(20);
    for (const m of holes) {
      expect(m.line_text.startsWith(`//${m.key}=<${m.name}>`)).toBe(true);
      expect(m.reason).toContain(`<${m.name}>`);
      expect(m.box.width).toBe(holes[0].box.width);
      expect(m.box.height).toBe(holes[0].box.width);
    }
  });

  for (const size of SIZES) {
    test(`at ${size.width} x ${size.height}: six labelled outlines in two rows of three`, async ({ page }) => {
      const problems = watchConsole(page);
      await page.setViewportSize(size);
      await openPanel(page, bench.url);
      const outlines = page.locator('.window[data-window="0"] .missing');
      await expect(outlines).toHaveCount(LABELS.length);
      await expect(outlines).toHaveText(LABELS);
      const boxes = [];
      for (let i = 0; i < LABELS.length; i++) boxes.push(await outlines.nth(i).boundingBox());
      const main = await page.locator('.window[data-window="0"]').boundingBox();
      const scale = main.width / panel.windows.find((w) => w.number === 0).units.width;
      const holes = panel.missing.filter((m) => m.window === 0);
      for (let i = 0; i < LABELS.length; i++) {
        // Where the line puts it, at the page's scale of the window.
        expect(Math.abs(boxes[i].x - (main.x + holes[i].box.x * scale))).toBeLessThan(2);
        expect(Math.abs(boxes[i].y - (main.y + holes[i].box.y * scale))).toBeLessThan(2);
        expect(Math.abs(boxes[i].width - holes[i].box.width * scale)).toBeLessThan(2);
        if (i % 3) expect(boxes[i].x).toBeGreaterThan(boxes[i - 1].x + boxes[i - 1].width);
        if (i >= 3) expect(boxes[i].y).toBeGreaterThan(boxes[i - 3].y + boxes[i - 3].height);
        expect(Math.abs(boxes[i].y - boxes[i - (i % 3)].y)).toBeLessThan(1);
      }
      await expect(page.locator('#problems')).toContainText(`${LABELS.length} missing`);
      expect(problems).toEqual([]);
    });
  }
});
