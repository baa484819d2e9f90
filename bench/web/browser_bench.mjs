// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page's figures in Debian's Chromium: the triangle stage (from the key to the pattern prompt
// on the canvas) against the native headless stage, alternating repetition by repetition; the load
// to the first prompt from a local server; the CPU at a prompt. Prints "figure NAME VALUE" lines,
// then one line per goal. Run from scripts/bench, with build-web/ built.
// Usage: node browser_bench.mjs HEADLESS_TRIANGLE_PROGRAM REPETITIONS CORE
// The loads run first, on all cores (a load is a pipeline of the browser's processes); then this
// process, the browser's and the native program are pinned to CORE for the stages and the idle.
import { execFileSync, spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { startPage, openAtFirstWait, pageRecord, until, waitForWaits, waitForEnd, mainThreadMeter, browserCpuSeconds }
  from '../../tests/web/page_driver.mjs';

const [nativeProgram, repetitionsText = '9', core = '0'] = process.argv.slice(2);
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
// first, or one that Run again started (the WebAssembly compiled by then).
async function pageStage(page) {
  await page.keyboard.press('a');
  await waitForWaits(page, 2);
  const record = await pageRecord(page);
  return record.lastPresentTime - record.lastKeyTime;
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

const session = await startPage();
let native = null;
const figures = {};
try {
  const loadTimes = [];
  for (let repetition = 0; repetition <= repetitions; repetition += 1) {
    const { page, context } = await openAtFirstWait(session);
    if (repetition > 0) loadTimes.push((await pageRecord(page)).firstWaitTime);  // the first: the browser's warm-up
    await context.close();
  }

  pinTo(core);
  native = nativeStage();
  for (let warmUp = 0; warmUp < 3; warmUp += 1) await native.time();
  const nativeTimes = [];
  const firstRunTimes = [];
  const warmTimes = [];
  for (let repetition = 0; repetition < repetitions; repetition += 1) {
    // A fresh page each time: its first run, then a run again in the same page.
    const order = repetition % 2 === 0 ? ['native', 'page'] : ['page', 'native'];
    for (const side of order) {
      if (side === 'native') {
        nativeTimes.push(await native.time());
        continue;
      }
      const { page, context } = await openAtFirstWait(session);
      firstRunTimes.push(await pageStage(page));
      await runAgain(page);
      warmTimes.push(await pageStage(page));
      await context.close();
    }
  }
  figures['web-triangle-first-run-ms'] = median(firstRunTimes);
  figures['web-triangle-ms'] = median(warmTimes);
  figures['native-headless-triangle-ms'] = median(nativeTimes);
  figures['web-load-to-first-prompt-ms'] = median(loadTimes);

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
  await session.close();
}

const rows = [
  ['web-triangle-first-run-ms', 'triangle stage in Chromium, the page\'s first run: key to the pattern prompt', 'ms'],
  ['web-triangle-ms', '  the same in a run again (the WebAssembly compiled by then)', 'ms'],
  ['native-headless-triangle-ms', 'triangle stage headless, native, on the same core', 'ms'],
  ['web-load-to-first-prompt-ms', 'page load (navigation start) to the first prompt on the canvas, local server, all cores', 'ms'],
  ['web-idle-page-main-thread-percent', 'at the first prompt: the page\'s main thread, CPU over 5 s', '% of one core'],
  ['web-idle-browser-percent', '  all of Chromium\'s processes', '% of one core'],
  ['blank-page-browser-percent', '  all of Chromium\'s processes with a blank page instead', '% of one core'],
];
for (const [name, label, unit] of rows) console.log(`${label.padEnd(92)} ${figures[name].toFixed(3).padStart(10)} ${unit}`);
for (const [name, value] of Object.entries(figures)) console.log(`figure ${name} ${value}`);
const goal = (name, value, target) =>
  console.log(`goal ${name}: ${value.toFixed(2)} (target <= ${target}) ${value <= target ? 'met' : 'missed'}`);
goal('web-vs-native-triangle', figures['web-triangle-ms'] / figures['native-headless-triangle-ms'], 2);
goal('web-first-run-vs-native-triangle', figures['web-triangle-first-run-ms'] / figures['native-headless-triangle-ms'], 2);
goal('web-load-to-first-prompt-ms', figures['web-load-to-first-prompt-ms'], 300);
goal('web-idle-percent-of-a-core', figures['web-idle-page-main-thread-percent'], 1);
