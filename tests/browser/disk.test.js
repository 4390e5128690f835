// The panel configuration changed on disk while the page is open, as a builder changes it
// in a text editor beside the bench: with nothing unsaved it is loaded at once and the page
// says so in one line; with edits unsaved the page offers to load it, dropping them, or to
// keep them, and Save then writes over the changed file only after saying so, its backup
// holding what was on disk. Each test edits a copy of the twin panel served by a bench of
// its own, at each of the three window sizes.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const { describe, boxOf, onScreen } = require('./page-helpers');
const { SIZES, sizeName, openEditing, nudgeTheBrake, writtenElsewhere, servedCopy } = require('./layout-helpers');
const { endCheckedCopy } = require('./served-copy');

let bench, copy, file, original, consoleProblems;

async function served(page, size) {
  ({ bench, copy, file, original, consoleProblems } = await servedCopy(page, size));
  return describe(page, bench.url);
}

test.afterEach(async () => {
  const finished = { bench, copy, consoleProblems };
  bench = copy = undefined;
  await endCheckedCopy(finished);
});

// The twin with a gauge line more in [Window02], as a builder types it (CRLF, odd spacing, a comment).
const ADDED = 'gauge02 = QK_VardoPrk!QK_VardoPrk ,  200, 40   ; the brake, here too\r\n';
function withALineAdded() {
  const text = original.toString('latin1');
  const after = 'gauge01=QK_Mell_Oil_Temp12!QK_Mell_Oil_Temp12, 136, 10\r\n';
  return Buffer.from(text.replace(after, after + ADDED), 'latin1');
}
const addedCanvas = (page) => page.locator('[data-gauge][data-window="2"][data-key="gauge02"]');


for (const size of SIZES) {
  test(`at ${sizeName(size)}, a file changed on disk with nothing unsaved is loaded at once, and the page says so`, async ({ page }) => {
    const panel = await served(page, size);
    writtenElsewhere(file, withALineAdded());
    await expect(page.locator('#notice')).toBeVisible({ timeout: 15000 });
    await expect(page.locator('#notice-text')).toHaveText('panel.cfg changed on disk and was loaded: undo starts again from here.');
    await expect(addedCanvas(page)).toHaveAttribute('data-picture', /\d+/);
    const now = await describe(page, bench.url);
    expect(now.gauges.length).toBe(panel.gauges.length + 1);
    expect(now.identity).toBe(panel.identity);
    await expect(page.locator('body')).toHaveAttribute('data-layout', String(now.layout_version));
    // One line: as high as its buttons, whatever the width.
    const notice = await page.locator('#notice').boundingBox();
    const close = await page.locator('#notice-actions button').last().boundingBox();
    expect(notice.height).toBeLessThan(close.height * 2 + 12);
    // Nothing to save: what the page shows is the file.
    await openEditing(page);
    await expect(page.locator('#save')).toHaveText('Save');
    await page.locator('#save').click();
    await expect(page.locator('#edit-status')).toHaveText('Nothing to save: panel.cfg holds this layout already.');
  });

  test(`at ${sizeName(size)}, a file changed under unsaved edits is offered: loaded, the edits go`, async ({ page }) => {
    const panel = await served(page, size);
    const brake = await nudgeTheBrake(page, panel);
    writtenElsewhere(file, withALineAdded());
    await expect(page.locator('#notice')).toHaveAttribute('data-kind', 'disk', { timeout: 15000 });
    await expect(page.locator('#notice-text')).toHaveText('panel.cfg changed on disk, and this layout has edits not saved.');
    await expect(addedCanvas(page)).toHaveCount(0);  // not loaded unasked
    await page.getByRole('button', { name: 'Load the file (drop my edits)' }).click();
    await expect(page.locator('#notice-text')).toHaveText('Loaded panel.cfg as it is on disk: the edits not saved are dropped.');
    await expect(addedCanvas(page)).toHaveAttribute('data-picture', /\d+/);
    await expect(page.locator('#save')).toHaveText('Save');
    await expect(page.locator('#undo')).toBeDisabled();
    const now = await describe(page, bench.url);
    expect(now.gauges.find((g) => g.window === brake.window && g.key === brake.key).box).toEqual(brake.box);
    expect(fs.readFileSync(file).equals(withALineAdded()), 'the file as the other program wrote it').toBe(true);
  });

  test(`at ${sizeName(size)}, a file changed under unsaved edits is offered: kept, Save writes over it after saying so`, async ({ page }) => {
    const panel = await served(page, size);
    const brake = await nudgeTheBrake(page, panel);
    const theirs = withALineAdded();
    writtenElsewhere(file, theirs);
    await expect(page.locator('#notice')).toHaveAttribute('data-kind', 'disk', { timeout: 15000 });
    await page.getByRole('button', { name: 'Keep mine' }).click();
    await expect(page.locator('#notice')).toBeHidden();
    await expect(page.locator('#edit-status')).toContainText('Save writes it over panel.cfg as it is on disk now, after asking');
    await page.locator('#save').click();
    await expect(page.locator('#notice-text')).toHaveText(
      'panel.cfg changed on disk since it was read. Saving writes this layout over it; panel.cfg.bak keeps what is there now.');
    expect(fs.readFileSync(file).equals(theirs), 'nothing written before it is said').toBe(true);
    await page.getByRole('button', { name: 'Write over it' }).click();
    await expect(page.locator('#edit-status')).toHaveText(
      /^Saved panel\.cfg over the file changed on disk \(panel\.cfg\.bak holds what was there\): 1 line changed \(line \d+ gauge12\)\.$/);
    expect(fs.readFileSync(`${file}.bak`).equals(theirs), 'what was on disk is kept beside it').toBe(true);
    const written = fs.readFileSync(file, 'latin1').split('\r\n');
    const was = original.toString('latin1').split('\r\n');
    expect(written.length).toBe(was.length);
    const index = was.findIndex((l) => l.startsWith(`${brake.key}=`));
    for (let i = 0; i < was.length; ++i) if (i !== index) expect(written[i], `line ${i + 1}`).toBe(was[i]);
    expect(written[index]).toBe('gauge12=QK_VardoPrk,\t721, 200');
    await expect(page.locator('#save')).toHaveText('Save');
    await expect(page.locator('#notice')).toBeHidden();
  });
}
