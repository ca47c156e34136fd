// A sign of a test file's own: ovra on the simulated board with a work
// directory the file lays out, started before the file's tests and ended
// after them.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { closeSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort } from './free_port.mjs';
import { scaledMs } from './time_scale.mjs';
import { watchSign } from './time_limit.mjs';

const kRepo = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const kBin = process.env.OVRA_BIN;
const kStartMs = scaledMs(60000);

// Calls check every quarter second until it gives something; fails after
// ms with what and the text more() gives.
export async function waitFor(what, ms, check, more = () => '') {
  const deadline = Date.now() + ms;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > deadline) assert.fail(`${what}: not within ${ms} ms\n${more()}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

// The sign of the calling test file, named for its temporary directory.
// prepare(work, dir) lays out the work directory, which already holds the
// web files; env(dir) gives what to add to the program's environment.  The returned object
// gives dir, work and, once started, base (the sign's address) and
// output() (the last lines of its log).
export function ownSign(name, { prepare, env = () => ({}) }) {
  const sign = {
    dir: null,
    work: null,
    base: null,
    output() {
      const log = this.dir && join(this.dir, 'ovra.log');
      return log && existsSync(log) ? readFileSync(log, 'utf8').split('\n').slice(-40).join('\n') : '';
    },
  };
  let ovra;
  watchSign(`the sign "${name}"`, () => (ovra && ovra.exitCode === null ? ovra.pid : 0),
            () => sign.dir && join(sign.dir, 'ovra.log'));
  before(async () => {
    assert.ok(kBin, 'OVRA_BIN names the directory of ovra and ovra_demo_setup');
    sign.dir = mkdtempSync(join(tmpdir(), `ovra-${name}-`));
    sign.work = join(sign.dir, 'work');
    for (const sub of ['root/tmp', 'work']) mkdirSync(join(sign.dir, sub), { recursive: true });
    execFileSync('bash', [join(kRepo, 'scripts/install-web.sh'), join(sign.work, 'web')]);
    await prepare(sign.work, sign.dir);
    const port = await freePort();
    sign.base = `https://127.0.0.1:${port}`;
    const log = openSync(join(sign.dir, 'ovra.log'), 'w');
    ovra = spawn(join(kBin, 'ovra'), [`-path${sign.work}/`], {
      env: {
        ...process.env,
        OVRA_ROOT: join(sign.dir, 'root'),
        OVRA_CFG_WAIT_MS: '1000',
        OVRA_SIM_BOARD: '1',
        OVRA_WEB_PORTS: String(port),
        ...env(sign.dir),
      },
      stdio: ['ignore', log, log],
    });
    closeSync(log);
    await waitFor('ovra started', kStartMs, () => {
      assert.equal(ovra.exitCode, null, `ovra ended\n${sign.output()}`);
      return sign.output().includes('main: app.inited');
    }, () => sign.output());
  });
  after(async () => {
    if (ovra && ovra.exitCode === null) {
      const ended = new Promise((r) => ovra.once('exit', r));
      ovra.kill('SIGTERM');
      const timer = setTimeout(() => ovra.kill('SIGKILL'), scaledMs(30000));
      await ended;
      clearTimeout(timer);
    }
    if (sign.dir) rmSync(sign.dir, { recursive: true, force: true });
  });
  return sign;
}

// A sign laid out as the demo's (ovra_demo_setup: two simulated panels
// tiled one above the other, writing their pictures below dir/panels, the
// auxiliary radio module and the modem attached, a message queue of its
// own) with the maker's service account (role 73) account; a stored SHA-1
// is the legacy form the users store still takes.  env(dir) adds to the
// program's environment.
export function demoSign(name, account, env = () => ({})) {
  return ownSign(name, {
    prepare(work, dir) {
      mkdirSync(join(dir, 'panels'));
      mkdirSync(join(dir, 'root', 'etc'), { recursive: true });
      execFileSync(join(kBin, 'ovra_demo_setup'), [work, kRepo]);
      const hash = createHash('sha1').update(account.password).digest('hex');
      const cfg = join(work, 'cfg.xml');
      writeFileSync(cfg, readFileSync(cfg, 'utf8').replace('</ovra>',
        `<users><user name="${account.user}" role="73" rights="16777215" pwMatchRules="true" passphraseCipher="${hash}"/></users></ovra>`));
    },
    env: (dir) => ({
      OVRA_SIM_EPDC: '0:1280x960:32,1:1280x960:33',
      OVRA_SIM_EPDC_OUT: join(dir, 'panels'),
      OVRA_SIM_AUX: '1',
      OVRA_SIM_MODEM: '1',
      OVRA_MSG_QUEUE: `/ovra_${name}_${process.pid}`,
      ...env(dir),
    }),
  });
}
