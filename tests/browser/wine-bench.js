// bench.exe of the release, run under Wine as a simmer runs it on Windows: the release's
// folder (dist/release/<name>/) copied into a scratch folder of the test's own, under
// folder names the test chooses (spaces, letters beyond ASCII), and bench.exe serve started
// from its Preview folder with the defaults it finds beside itself. Wine runs headless with
// the test build's own prefix (tools/wine-env.sh makes it; BUILD_ROOT/wine).
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { root } = require('./bench-process');

const build = path.resolve(root, process.env.BUILD_ROOT || 'build');
const dist = path.resolve(root, process.env.DIST_ROOT || 'dist');
const releaseName = fs.readFileSync(path.join(build, 'native', 'release_name.txt'), 'utf8').trim();
const release = path.join(dist, 'release', releaseName);

// The environment Wine runs in, as tools/wine-env.sh sets it; UTF-8, so that a path's
// letters beyond ASCII reach Wine whole.
function wineEnvironment(extra = {}) {
  return {
    ...process.env,
    WINEPREFIX: process.env.WINEPREFIX || path.join(build, 'wine'),
    WINEDEBUG: '-all',
    WINEDLLOVERRIDES: 'mscoree,mshtml=',
    WINEARCH: 'win32',
    LC_ALL: 'C.UTF-8',
    ...extra,
  };
}

// A path of this machine as Windows programs under Wine see it (Wine's Z: is /).
function winePath(p) {
  return `Z:${path.resolve(p).replace(/\//g, '\\')}`;
}

// A copy of the release under `within` (folder names) in a scratch folder of its own:
// {dir, remove()}.
function releaseCopy(within = []) {
  if (!fs.existsSync(path.join(release, 'Preview', 'bench.exe'))) {
    throw new Error(`no release in ${release}: run make first`);
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'bench-exe-'));
  const dir = path.join(scratch, ...within, releaseName);
  fs.cpSync(release, dir, { recursive: true });
  return { dir, scratch, remove: () => fs.rmSync(scratch, { recursive: true, force: true }) };
}

// Follows a process's output until `pattern` is seen in its stdout: resolves with the match.
function listening(child, pattern, what) {
  let out = '', err = '', found = false;
  child.stderr.on('data', (data) => { err += data; });
  const seen = new Promise((resolve, reject) => {
    child.stdout.on('data', (data) => {
      out += data;
      const m = out.match(pattern);
      if (m && !found) { found = true; resolve(m); }
    });
    child.on('exit', (status) => {
      if (!found) reject(new Error(`${what} ended with status ${status} before it served: ${err.trim()} ${out.trim()}`));
    });
  });
  return { seen, stdout: () => out, stderr: () => err };
}

// The process's end: {status, signal}, whenever it comes.
function ended(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve({ status: child.exitCode, signal: child.signalCode });
    else child.once('exit', (status, signal) => resolve({ status, signal }));
  });
}

// bench.exe serve from `releaseDir`\Preview, its arguments after serve as given (Windows
// paths), on any free port unless one is named: {url, port, child, exited, stop(), stderr()}.
// stop() is Ctrl-C: SIGINT to the Wine process, which Wine gives a console program as a
// console Ctrl-C.
async function startBenchExe(releaseDir, args = [], options = {}) {
  const program = path.join(releaseDir, 'Preview', 'bench.exe');
  const child = spawn('wine', [program, 'serve', '--port', String(options.port || 0), ...args],
    { stdio: ['ignore', 'pipe', 'pipe'], env: wineEnvironment(), cwd: options.cwd || os.tmpdir() });
  const output = listening(child, / at http:\/\/127\.0\.0\.1:(\d+)\/ /, 'bench.exe serve');
  const exited = ended(child);
  const m = await output.seen;
  const port = Number(m[1]);
  return {
    url: `http://127.0.0.1:${port}`,
    port,
    child,
    exited,
    stdout: output.stdout,
    stderr: output.stderr,
    stop: async () => {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGINT');
      return exited;
    },
  };
}

// The release panel's six empty holes for the aircraft's own flight instruments, which
// /api/panel lists among the missing gauges, in their lines' order.
const HOLES = ['AIRSPEED', 'ATTITUDE', 'ALTIMETER', 'TURN', 'HEADING', 'VERTICAL SPEED'];

module.exports = { HOLES, build, dist, release, releaseName, wineEnvironment, winePath, releaseCopy, listening, ended, startBenchExe };
