// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page's figures in Debian's Chromium: the triangle stage (from the key to the pattern prompt
// on the canvas) and its drawing alone against the native headless stage, alternating repetition
// by repetition; the load to the first prompt from a local server, with the service worker and
// without; the CPU at a prompt. Prints "figure NAME VALUE" lines, then one line per goal. Run from
// scripts/bench, with build-web/ built.
// Usage: node browser_bench.mjs HEADLESS_TRIANGLE_PROGRAM REPETITIONS CORE
// The loads on all cores run first (a load is a pipeline of the browser's processes); then this
// process, the browser's and the native program are pinned to CORE for the pinned loads, the
// stages and the idle. The bench serves the site itself, cross-origin isolated: only then does
// Chromium's performance.now() step by 5 us instead of 100 (a stage is some 0.3 ms).
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { createInterface } from 'node:readline';
import { projectRoot, startPage, openAtFirstWait, pageRecord, until, waitForWaits, waitForEnd, mainThreadMeter,
  browserCpuSeconds } from '../../tests/web/page_driver.mjs';
import { serveFolder } from '../../platform/web/serve.mjs';

const [nativeProgram, repetitionsText = '9', core = '0'] = process.argv.slice(2);
if (!nativeProgram || !/^[1-9][0-9]{0,3}$/.test(repetitionsText) || !/^[0-9]{1,4}$/.test(core)) {
  console.error('usage: node browser_bench.mjs HEADLESS_TRIANGLE_PROGRAM REPETITIONS CORE');
  process.exit(2);
}
const repetitions = Number(repetitionsText);

// This process and its descendants (the browser's processes, every thread) onto one core.
function pinTo(cpu) {
  const pids = [process.pid];
  const out = execFileSync('ps', ['-e', '-o', 'pid=,ppid='], { encoding: 'utf8' });
  const rows = out.trim().split('\n').map((line) => line.trim().split(/\s+/).map(Number));
  for (let at = 0; at < pids.length; at += 1)
    for (const [pid, ppid] of rows) if (ppid === pids[at] && !pids.includes(pid)) pids.push(pid);
  for (const pid of pids) execFileSync('taskset', ['-a', '-p', '-c', String(cpu), String(pid)], { stdio: 'ignore' });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// The site served with the embedder policy that, beside the server's own opener policy, makes the
// page cross-origin isolated. For the bench alone: the site's headers are the server's.
async function isolatedServer(site) {
  const server = await serveFolder(site);
  server.prependListener('request', (request, response) =>
    response.setHeader('Cross-Origin-Embedder-Policy', 'require-corp'));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

// The smallest step of the page's clock, in ms, and whether the page is cross-origin isolated.
const pageClock = (page) => page.evaluate(() => {
  let step = Infinity;
  let last = performance.now();
  const end = last + 50;
  while (last < end) {
    const time = performance.now();
    if (time > last) step = Math.min(step, time - last);
    last = time;
  }
  return { step, isolated: crossOriginIsolated };
});

// One stage of the native program per request.
function nativeStage() {
  const child = spawn(nativeProgram, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  return {
    async time() {
      child.stdin.write('\n');
      return Number((await lines.next()).value);
    },
    stop: () => child.stdin.end(),
  };
}

// The key at the first prompt to the pattern prompt's present, in the page's current run: its
// first (after the warm-up at its first prompt), or one that Run again started.
async function pageStage(page) {
  await page.keyboard.press('a');
  await waitForWaits(page, 2);
  const record = await pageRecord(page);
  return record.lastPresentTime - record.lastKeyTime;
}

// The page's own drawing of the triangle stage and nothing else: the warm-up's export, called
// at the pattern prompt, runs the stage unseen (polls that find nothing) and copies the 300 KB
// screen out and back. No present, no key, no resume of the suspended run.
async function pageDrawing(page) {
  const { ran, ms } = await page.evaluate(() => {
    const start = performance.now();
    const ran = Module._kestrel_warm_up();
    return { ran, ms: performance.now() - start };
  });
  if (ran !== 1) throw new Error('the page did not draw the stage unseen at its prompt');
  return ms;
}

async function runAgain(page) {
  await page.keyboard.press('a');
  await waitForWaits(page, 3);
  await page.keyboard.press('a');
  await waitForEnd(page);
  const runs = (await pageRecord(page)).runs;
  await page.click('#run-again');
  await until(page, (n) => kestrelPage.record.runs === n + 1 && kestrelPage.record.waits === 1, runs);
}

// A key pressed at once after the warm-up comes while V8 still compiles what it made hot, on
// the one core: measured, 1.0 ms where 250 ms later gives 0.7.
const keyAfterPromptMs = 250;

const started = await startPage();
// Copies of the site on one file system: the whole one twice, and one without its service worker,
// as a build without one (the page's registration finds no script). The second whole copy gives
// the loads' noise: the same site's difference from itself. Served from different file systems,
// the same site's loads differed by 5 ms.
const copyOfSite = (keep) => {
  const folder = mkdtempSync(join(tmpdir(), 'kestrel4-bench-site-'));
  cpSync(join(projectRoot, 'build-web'), folder, { recursive: true, filter: keep });
  return folder;
};
const sites = [copyOfSite(() => true), copyOfSite(() => true),
  copyOfSite((path) => basename(path) !== 'service-worker.js')];
const servers = await Promise.all(sites.map(isolatedServer));
const [session, sessionAgain, sessionWithoutWorker] =
  servers.map((server) => ({ browser: started.browser, base: server.base }));
let native = null;
const figures = {};
let clock;
try {
  // Each load a first visit: a new context has no service worker and no cache. What follows the
  // first prompt (the warm-up, the worker's install) is waited for, so that it runs into no next
  // load.
  const loadTime = async (site) => {
    const { page, context } = await openAtFirstWait(site);
    const time = (await pageRecord(page)).firstWaitTime;
    await until(page, () => kestrelPage.record.warmUps === 1);
    if (site !== sessionWithoutWorker) await page.evaluate(() => navigator.serviceWorker.ready);
    await context.close();
    return time;
  };
  const loadTimes = [];
  for (let repetition = 0; repetition <= repetitions; repetition += 1) {
    const time = await loadTime(session);
    if (repetition > 0) loadTimes.push(time);  // the first: the browser's warm-up
  }

  pinTo(core);
  // Round by round the three sites in a turning order.
  const pinnedLoads = [];
  const workerCosts = [];  // with the worker minus without, round by round
  const loadNoise = [];  // the whole site minus its copy
  const loadOrder = [session, sessionWithoutWorker, sessionAgain];
  for (let repetition = 0; repetition <= 2 * repetitions; repetition += 1) {
    const order = [0, 1, 2].map((at) => loadOrder[(at + repetition) % 3]);
    if (repetition % 2 === 1) order.reverse();
    const times = new Map();
    for (const site of order) times.set(site, await loadTime(site));
    if (repetition === 0) continue;  // the pinned browser's warm-up
    pinnedLoads.push(times.get(session));
    workerCosts.push(times.get(session) - times.get(sessionWithoutWorker));
    loadNoise.push(times.get(session) - times.get(sessionAgain));
  }

  native = nativeStage();
  for (let warmUp = 0; warmUp < 3; warmUp += 1) await native.time();
  const nativeTimes = [];
  // The page's two builds: the one Chromium picks (JSPI's), and Asyncify's, which it runs without
  // WebAssembly.Suspending, as browsers without JSPI do.
  const builds = {
    page: { name: 'kestrel4-jspi', before: null },
    asyncify: { name: 'kestrel4', before: () => { delete WebAssembly.Suspending; } },
  };
  for (const build of Object.values(builds)) {
    Object.assign(build, { firstRunTimes: [], warmTimes: [], drawingTimes: [],
      ratios: { stage: [], firstRun: [], drawing: [] } });
  }
  const sides = ['native', 'page', 'asyncify'];
  for (let repetition = 0; repetition < repetitions; repetition += 1) {
    // A fresh page each time: its first run, its key as a person's would come after the prompt
    // (200 ms at the quickest), then a run again in the same page, then the drawing alone at its
    // pattern prompt. The three sides in a turning order.
    const order = sides.map((_, at) => sides[(at + repetition) % sides.length]);
    if (repetition % 2 === 1) order.reverse();
    for (const side of order) {
      if (side === 'native') {
        nativeTimes.push(await native.time());
        continue;
      }
      const build = builds[side];
      const { page, context } = await openAtFirstWait(session, '', undefined, build.before);
      const loaded = (await pageRecord(page)).build;
      if (loaded !== build.name) throw new Error(`the page ran ${loaded}, not ${build.name}`);
      if (repetition === 0 && side === 'page') clock = await pageClock(page);
      await until(page, () => kestrelPage.record.warmUps === 1);
      await page.waitForTimeout(keyAfterPromptMs);
      build.firstRunTimes.push(await pageStage(page));
      await runAgain(page);
      build.warmTimes.push(await pageStage(page));
      build.drawingTimes.push(await pageDrawing(page));
      await context.close();
    }
    const nativeTime = nativeTimes.at(-1);
    for (const build of Object.values(builds)) {
      build.ratios.stage.push(build.warmTimes.at(-1) / nativeTime);
      build.ratios.firstRun.push(build.firstRunTimes.at(-1) / nativeTime);
      build.ratios.drawing.push(build.drawingTimes.at(-1) / nativeTime);
    }
  }
  for (const [prefix, build] of [['web', builds.page], ['web-asyncify', builds.asyncify]]) {
    figures[`${prefix}-triangle-first-run-ms`] = median(build.firstRunTimes);
    figures[`${prefix}-triangle-ms`] = median(build.warmTimes);
    figures[`${prefix}-triangle-drawing-ms`] = median(build.drawingTimes);
    figures[`${prefix}-vs-native-triangle`] = median(build.ratios.stage);
    figures[`${prefix}-first-run-vs-native-triangle`] = median(build.ratios.firstRun);
    figures[`${prefix}-drawing-vs-native-triangle`] = median(build.ratios.drawing);
  }
  figures['native-headless-triangle-ms'] = median(nativeTimes);
  // JSPI's build against Asyncify's, the median of each repetition's ratio.
  const jspiOverAsyncify = (times) => median(builds.page[times].map((time, at) => time / builds.asyncify[times][at]));
  figures['web-jspi-vs-asyncify-triangle'] = jspiOverAsyncify('warmTimes');
  figures['web-jspi-vs-asyncify-drawing'] = jspiOverAsyncify('drawingTimes');
  figures['web-load-to-first-prompt-ms'] = median(loadTimes);
  figures['web-load-pinned-ms'] = median(pinnedLoads);
  figures['web-service-worker-cost-ms'] = median(workerCosts);
  figures['web-load-noise-ms'] = median(loadNoise);

  // CPU at the first prompt over 5 s: the page's main thread, the whole browser, and the whole
  // browser with a blank page for its own share.
  const cpuOver = async (page) => {
    const meter = await mainThreadMeter(page);
    const cpuBefore = browserCpuSeconds();
    const start = performance.now();
    await page.waitForTimeout(5000);
    const seconds = (performance.now() - start) / 1000;
    const result = { page: (100 * (await meter.read())) / seconds, browser: (100 * (browserCpuSeconds() - cpuBefore)) / seconds };
    await meter.stop();
    return result;
  };
  const { page, context } = await openAtFirstWait(session);
  await page.waitForTimeout(500);
  const atPrompt = await cpuOver(page);
  await context.close();
  const blankContext = await session.browser.newContext();
  const blank = await blankContext.newPage();
  await blank.goto('about:blank');
  await blank.waitForTimeout(500);
  const blankCpu = await cpuOver(blank);
  await blankContext.close();
  figures['web-idle-page-main-thread-percent'] = atPrompt.page;
  figures['web-idle-browser-percent'] = atPrompt.browser;
  figures['blank-page-browser-percent'] = blankCpu.browser;
} finally {
  native?.stop();
  await started.close();
  for (const { server } of servers) server.close();
  for (const folder of sites) rmSync(folder, { recursive: true, force: true });
}

const rows = [
  ['web-triangle-first-run-ms', `triangle stage in Chromium, first run (its key ${keyAfterPromptMs} ms after the warm-up): key to the pattern prompt`, 'ms'],
  ['web-triangle-ms', '  the same in a run again', 'ms'],
  ['web-triangle-drawing-ms', '  its drawing alone: the lines and polls, no present, no key', 'ms'],
  ['native-headless-triangle-ms', 'triangle stage headless, native, on the same core', 'ms'],
  ['web-vs-native-triangle', 'run again / native, the median of each repetition\'s ratio', 'x'],
  ['web-first-run-vs-native-triangle', 'first run / native', 'x'],
  ['web-drawing-vs-native-triangle', 'drawing alone / native', 'x'],
  ['web-asyncify-triangle-first-run-ms', 'the same stages in the Asyncify build (browsers without JSPI): first run', 'ms'],
  ['web-asyncify-triangle-ms', '  run again', 'ms'],
  ['web-asyncify-triangle-drawing-ms', '  its drawing alone', 'ms'],
  ['web-asyncify-vs-native-triangle', '  run again / native', 'x'],
  ['web-asyncify-drawing-vs-native-triangle', '  drawing alone / native', 'x'],
  ['web-jspi-vs-asyncify-triangle', 'run again, JSPI build / Asyncify build, the median of each repetition\'s ratio', 'x'],
  ['web-jspi-vs-asyncify-drawing', 'drawing alone, JSPI build / Asyncify build', 'x'],
  ['web-load-to-first-prompt-ms', 'page load (navigation start) to the first prompt on the canvas, local server, all cores', 'ms'],
  ['web-load-pinned-ms', '  the same pinned to one core', 'ms'],
  ['web-service-worker-cost-ms', '  pinned, with the service worker minus without, round by round', 'ms'],
  ['web-load-noise-ms', '  pinned, the same site minus a copy of itself, round by round', 'ms'],
  ['web-idle-page-main-thread-percent', 'at the first prompt: the page\'s main thread, CPU over 5 s', '% of one core'],
  ['web-idle-browser-percent', '  all of Chromium\'s processes', '% of one core'],
  ['blank-page-browser-percent', '  all of Chromium\'s processes with a blank page instead', '% of one core'],
];
console.log(`the page's clock: steps of ${(1000 * clock.step).toFixed(1)} us, ` +
  `cross-origin isolated: ${clock.isolated ? 'yes' : 'no'}`);
for (const [name, label, unit] of rows) console.log(`${label.padEnd(92)} ${figures[name].toFixed(3).padStart(10)} ${unit}`);
for (const [name, value] of Object.entries(figures)) console.log(`figure ${name} ${value}`);
console.log(`figure web-clock-step-us ${1000 * clock.step}`);
const goal = (name, value, target) =>
  console.log(`goal ${name}: ${value.toFixed(2)} (target <= ${target}) ${value <= target ? 'met' : 'missed'}`);
goal('web-vs-native-triangle', figures['web-vs-native-triangle'], 3);
goal('web-drawing-vs-native-triangle', figures['web-drawing-vs-native-triangle'], 1.6);
goal('web-triangle-first-run-ms', figures['web-triangle-first-run-ms'], 0.8);
goal('web-load-to-first-prompt-ms', figures['web-load-to-first-prompt-ms'], 300);
goal('web-load-pinned-ms', figures['web-load-pinned-ms'], 180);
goal('web-service-worker-cost-ms', figures['web-service-worker-cost-ms'], 5);
goal('web-idle-percent-of-a-core', figures['web-idle-page-main-thread-percent'], 1);
// A figure on the coarse clock is no figure: its steps are a third of the stage.
if (!clock.isolated) {
  console.error('browser_bench.mjs: the page was not cross-origin isolated, so its clock is coarse');
  process.exit(1);
}
