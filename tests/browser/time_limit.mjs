// The time limit of every browser test, scaled like the waits
// (time_scale.mjs).  A step that never ends (an evaluate whose page went
// away, a page that does not close, a request the sign never answers)
// fails its test by name instead of holding the suite until CTest ends it,
// and the failure says where the test stood: each open page's address and
// the requests it still waits for, and for each sign the tests drive its
// threads' stacks and the last lines of its log.
//   import { test } from './time_limit.mjs';   // in place of node:test's
import { test as nodeTest } from 'node:test';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { scaledMs } from './time_scale.mjs';

// A test's limit unless it names its own (node:test's timeout option).
export const kTestMs = scaledMs(120000);
// A test file's limit, for what runs outside its tests (run.sh gives it to
// node's runner): above the longest test's.
export const kFileMs = scaledMs(300000);
// What gathering the report may take on top: gdb reads the program's
// symbols first, half a minute for ovra on a busy small machine.
const kReportMs = scaledMs(45000);
const kGdb = '/usr/bin/gdb';
const kLogLines = 40;

const contexts = new Set();
const pending = new Map();  // request -> when it was sent
const signs = [];

// Watches a browser context's pages and their requests until it closes.
export function watchContext(context) {
  contexts.add(context);
  context.on('close', () => contexts.delete(context));
  context.on('request', (r) => pending.set(r, Date.now()));
  context.on('requestfinished', (r) => pending.delete(r));
  context.on('requestfailed', (r) => pending.delete(r));
}

// A sign whose threads and log go into the report: pid() gives its
// process id while it runs, log() the path of its output.
export function watchSign(name, pid, log) {
  signs.push({ name, pid, log });
}

function running(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// gdb halts the program while it reads the stacks; a gdb that is ended
// early could leave it halted, so it is woken afterwards in any case.
function threadStacks(pid) {
  if (!existsSync(kGdb)) return Promise.resolve(`(no ${kGdb} on this machine)`);
  return new Promise((resolve) => {
    execFile(kGdb, ['-p', String(pid), '-batch', '-nx', '-ex', 'thread apply all bt'],
             { timeout: kReportMs, killSignal: 'SIGKILL', maxBuffer: 64 << 20 }, (error, stdout, stderr) => {
      try {
        process.kill(pid, 'SIGCONT');
      } catch {
        // ended meanwhile
      }
      const text = `${stdout}${stderr}`.split('\n').filter((l) => !l.startsWith('[New LWP')).join('\n');
      resolve(`${text}${error ? `(gdb: ${error.message})\n` : ''}`);
    });
  });
}

// A service worker's request has no frame.
function pageOf(request) {
  try {
    return request.frame().page();
  } catch {
    return null;
  }
}

function lastLines(path) {
  if (!path || !existsSync(path)) return '(no log)';
  return readFileSync(path, 'utf8').split('\n').slice(-kLogLines).join('\n');
}

// Where the pages stood: each one's address and the requests it waits for.
function pagesReport() {
  const now = Date.now();
  const lines = [];
  for (const context of contexts) {
    for (const page of context.pages()) {
      lines.push(`page at ${page.url()}`);
      for (const [r, since] of pending) {
        if (pageOf(r) === page)
          lines.push(`  waits for ${r.method()} ${r.url()} (sent ${((now - since) / 1000).toFixed(1)} s ago)`);
      }
    }
  }
  return lines.length ? lines.join('\n') : 'no page open';
}

// Each sign's threads and the last lines of its log.
async function signsReport() {
  const parts = await Promise.all(signs.map(async (sign) => {
    const pid = sign.pid();
    const threads = pid && running(pid) ? `---- ${sign.name} (pid ${pid}): its threads ----\n${await threadStacks(pid)}`
                                        : `---- ${sign.name}: not running ----`;
    return `${threads}\n---- ${sign.name}: the last lines of its log ----\n${lastLines(sign.log())}`;
  }));
  return parts.join('\n');
}

// node:test's test, failed once its limit has passed.  Where it stood goes
// to the output at once, and the test ends only after it: the steps it
// left may fail it on their own meanwhile (gdb halts the sign while it
// reads the stacks), and a file whose tests are over ends its process.
// node's own time-out, a little later, stays as the last resort.
export function test(name, options, fn) {
  if (typeof options === 'function') [options, fn] = [{}, options];
  const limit = options.timeout ?? kTestMs;
  return nodeTest(name, { ...options, timeout: limit + 2 * kReportMs }, async (t) => {
    let timer;
    let reported;
    const stuck = new Promise((resolve, reject) => {
      timer = setTimeout(() => {
        const heading = `"${name}" not done within ${limit} ms`;
        const pages = pagesReport();
        reported = signsReport().then((signs) => {
          process.stderr.write(`==== ${heading}: where it stood ====\n${pages}\n${signs}\n==== end of the report ====\n`);
          reject(new Error(`${heading} (where it stood is in the output)\n${pages}`));
        });
      }, limit);
    });
    try {
      return await Promise.race([fn(t), stuck]);
    } finally {
      clearTimeout(timer);
      await reported;
    }
  });
}
