// End-to-end tests of `bench serve` in a real browser: Debian's Chromium, headless,
// driven by Playwright (its own browsers are not downloaded). One bench serves the default
// panel, read-only, on a loopback port of its own for the run; a test that edits, saves,
// restarts or changes the screen starts a bench of its own on a copy in a scratch folder
// (bench-process.js).
const path = require('path');
const { defineConfig } = require('@playwright/test');

const root = path.resolve(__dirname, '../..');
const build = path.resolve(root, process.env.BUILD_ROOT || 'build');
const dist = path.resolve(root, process.env.DIST_ROOT || 'dist');
const bench = path.join(build, 'native', 'bench', 'bench');
// The one bench listens on a port the system gives it (--port 0) and says which on its first
// line; the runner takes its address from that line into PREVIEW_URL, which the workers,
// started after it, inherit.
const servedAt = / at (?<preview_url>http:\/\/127\.0\.0\.1:\d+)\//;

module.exports = defineConfig({
  testDir: '.',
  testMatch: '*.test.js',
  timeout: 30000,
  workers: 1,  // one server and one panel: the tests take turns
  retries: 0,
  reporter: [['list'], ['junit', { outputFile: path.join(build, 'test-results', 'browser.xml') }]],
  outputDir: path.join(build, 'browser-test-output'),
  use: {
    baseURL: process.env.PREVIEW_URL,
    browserName: 'chromium',
    headless: true,
    viewport: { width: 1400, height: 850 },
    launchOptions: {
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      // Nothing but the page: this machine has no other network to talk to.
      args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--no-first-run', '--disable-quic', '--disable-gpu'],
    },
  },
  webServer: {
    command: `"${bench}" serve --port 0 --dir "${path.join(build, 'native', 'gauges')}" --gau "${path.join(dist, 'gauges')}"`,
    wait: { stdout: servedAt },
    reuseExistingServer: false,
    timeout: 30000,
    stdout: 'ignore',
    stderr: 'ignore',
  },
});
