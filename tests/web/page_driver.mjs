// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// What the browser tests and figures share: the page's folder served on 127.0.0.1 and Debian's
// Chromium driven headless through Playwright (no browser is downloaded).
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serveFolder } from '../../platform/web/serve.mjs';

export const projectRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

function chromiumOnPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this name
    }
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium)');
}

// The site in build-web/ and one headless Chromium; close() ends both.
export async function startPage({ site = resolve(projectRoot, 'build-web') } = {}) {
  const server = await serveFolder(site);
  const browser = await chromium.launch({
    executablePath: chromiumOnPath(),
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-default-apps',
      '--disable-sync', '--no-first-run', '--metrics-recording-only', '--disable-features=Translate,MediaRouter'],
  });
  return {
    browser,
    base: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// A new page in `context` that collects, in `errors`, every uncaught exception, console error and
// violation of the page's content security policy.
export async function watchedPage(context) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.addInitScript(() => document.addEventListener('securitypolicyviolation',
    (event) => console.error(`policy violation: ${event.violatedDirective} ${event.blockedURI}`)));
  return { page, errors };
}

// A new page at the site (with `query`, e.g. '?pace=100'), once the run has begun its first wait;
// `device`: the context's viewport and the like; `before`: a function run in the page before its
// own scripts.
export async function openAtFirstWait(session, query = '', device = { viewport: { width: 1400, height: 1100 } },
  before = null) {
  const context = await session.browser.newContext({ ...device, acceptDownloads: true });
  const { page, errors } = await watchedPage(context);
  if (before) await page.addInitScript(before);
  await page.goto(session.base + query);
  await waitForWaits(page, 1);
  return { page, context, errors };
}

export const pageRecord = (page) => page.evaluate(() => ({ ...kestrelPage.record }));

// Until `predicate(arg)` holds in the page, polled every 10 ms through DevTools' own calls: a
// waitForFunction's poll would build its function from a string, which the page's policy refuses.
export async function until(page, predicate, arg = null, timeout = 10000) {
  const end = performance.now() + timeout;
  for (;;) {
    if (await page.evaluate(predicate, arg)) return;
    if (performance.now() > end) throw new Error(`timed out after ${timeout} ms: ${predicate}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// Until the run has begun its n-th wait (counted from its start).
export async function waitForWaits(page, n, timeout = 10000) {
  await until(page, (count) => typeof kestrelPage !== 'undefined' && kestrelPage.record.waits >= count, n, timeout);
}

export async function waitForEnd(page, timeout = 10000) {
  await until(page, () => /ended with exit code/.test(document.getElementById('status').textContent), null, timeout);
  return page.textContent('#status');
}

// The page's main-thread busy time (Chromium's TaskDuration) in seconds, read through one
// DevTools session: read() gives the time since the meter began.
export async function mainThreadMeter(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const start = await busy();
  return { read: async () => (await busy()) - start, stop: () => cdp.detach() };
}

// The CPU time of this process's descendants (the browser's processes), in seconds, from /proc.
export function browserCpuSeconds() {
  const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
  const children = new Map();
  const ticks = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;  // ended meanwhile
    }
    // After the command's closing parenthesis: state, ppid, ... utime (14th field), stime (15th).
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const pid = Number(name);
    const ppid = Number(fields[1]);
    children.set(ppid, [...(children.get(ppid) ?? []), pid]);
    ticks.set(pid, Number(fields[11]) + Number(fields[12]));
  }
  let total = 0;
  const pending = [...(children.get(process.pid) ?? [])];
  while (pending.length > 0) {
    const pid = pending.pop();
    total += ticks.get(pid) ?? 0;
    pending.push(...(children.get(pid) ?? []));
  }
  return total / ticksPerSecond;
}
