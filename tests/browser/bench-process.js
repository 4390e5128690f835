// `bench serve` of a test's or a measuring script's own: a process on a loopback port of
// its own (any free one, or the one asked for), serving a panel configuration of its own,
// most often a copy in a scratch folder, so that no test edits a file of the repository.
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '../..');
const build = path.resolve(root, process.env.BUILD_ROOT || 'build');
const dist = path.resolve(root, process.env.DIST_ROOT || 'dist');
const benchProgram = path.join(build, 'native', 'bench', 'bench');

// Starts the bench and resolves once it listens: {url, port, pid, stop(), stderr()}.
// options: panel (a configuration file), port (0 or absent: any free one), readOnly, screen ("WxH"),
// palettes (other configurations the palette offers).
function startBench(options = {}) {
  const args = ['serve', '--port', String(options.port || 0),
    '--dir', path.join(build, 'native', 'gauges'), '--gau', path.join(dist, 'gauges')];
  if (options.panel) args.push('--panel', options.panel);
  for (const palette of options.palettes || []) args.push('--palette', palette);
  if (options.readOnly) args.push('--read-only');
  if (options.screen) args.push('--screen', options.screen);
  const child = spawn(benchProgram, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '', listening = false;
  const stop = () => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) { resolve(); return; }
    child.once('exit', () => resolve());
    child.kill('SIGINT');
  });
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (data) => {
      out += data;
      const at = out.match(/ at http:\/\/127\.0\.0\.1:(\d+)\//);
      if (at && !listening) {
        listening = true;
        const port = Number(at[1]);
        resolve({ url: `http://127.0.0.1:${port}`, port, pid: child.pid, stop, stderr: () => err });
      }
    });
    child.stderr.on('data', (data) => { err += data; });
    child.on('exit', (status) => {
      if (!listening) reject(new Error(`bench serve ended with status ${status}: ${err.trim()}`));
    });
  });
}

// A scratch folder of its own with a copy of a panel folder of the repository (under
// resources/panel/) in it, under `within` (folder names, for a deep path) when given;
// answers the copied folder. remove() takes the whole scratch folder away.
function panelCopy(folder, within = []) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'panel-preview-'));
  const target = path.join(scratch, ...within, path.basename(folder));
  fs.cpSync(path.join(root, 'resources', 'panel', folder), target, { recursive: true });
  return { dir: target, remove: () => fs.rmSync(scratch, { recursive: true, force: true }) };
}

// A copy of one configuration of resources/panel/ in a scratch folder of its own.
function configCopy(file) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'panel-preview-'));
  const target = path.join(scratch, path.basename(file));
  fs.copyFileSync(path.join(root, 'resources', 'panel', file), target);
  return { file: target, remove: () => fs.rmSync(scratch, { recursive: true, force: true }) };
}

module.exports = { startBench, panelCopy, configCopy, root };
