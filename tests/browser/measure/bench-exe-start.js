// bench.exe's start under Wine to its first answer: from starting the release's
// Preview\bench.exe serve (its defaults: the release's panel and gauges) to the first answer
// of GET /api/panel, ten times; prints the median and the worst, and the program's size.
// Run after make:
//   node tests/browser/measure/bench-exe-start.js
const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const { release, wineEnvironment } = require('../wine-bench');
const { percentile } = require('./served-page');

const PORT = 20000 + (process.pid % 20000);

async function firstAnswer() {
  const from = performance.now();
  const child = spawn('wine', [path.join(release, 'Preview', 'bench.exe'), 'serve', '--port', String(PORT)],
    { stdio: 'ignore', env: wineEnvironment() });
  for (;;) {
    try {
      const answer = await fetch(`http://127.0.0.1:${PORT}/api/panel`);
      if (answer.ok) break;
    } catch { /* not listening yet */ }
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  const took = performance.now() - from;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGINT');
  await ended;
  return took;
}

(async () => {
  await firstAnswer();  // Wine's own server started once, as it is on a machine in use
  const times = [];
  for (let i = 0; i < 10; ++i) times.push(await firstAnswer());
  times.sort((a, b) => a - b);
  const size = fs.statSync(path.join(release, 'Preview', 'bench.exe')).size;
  console.log(`bench.exe: ${size} bytes; start to the first answer of /api/panel: median ${percentile(times, 0.5).toFixed(0)} ms, worst ${times.at(-1).toFixed(0)} ms`);
})().catch((e) => { console.error(e); process.exit(1); });
