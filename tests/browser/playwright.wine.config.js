// The preview served by the release's bench.exe under Wine, in a real browser (Debian's
// Chromium, headless, driven by Playwright): each test file starts the bench.exe it needs
// from a copy of the release (wine-bench.js). Run after make, with the Wine prefix made
// (tools/run-tests.sh does both).
const path = require('path');
const { defineConfig } = require('@playwright/test');
const base = require('./playwright.config');

const root = path.resolve(__dirname, '../..');
const build = path.resolve(root, process.env.BUILD_ROOT || 'build');

module.exports = defineConfig({
  testDir: '.',
  testMatch: '*.wine.js',
  timeout: 90000,  // a bench.exe started under Wine on a busy machine
  expect: { timeout: 20000 },
  workers: 1,
  retries: 0,
  reporter: [['list'], ['junit', { outputFile: path.join(build, 'test-results', 'browser-wine.xml') }]],
  outputDir: path.join(build, 'browser-wine-test-output'),
  use: { ...base.use, baseURL: undefined },
});
