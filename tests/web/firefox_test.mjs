// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page in Debian's Firefox ESR, headless, driven through its own Marionette port (Playwright's
// Firefox is a patched build of its own): the canvas equals the headless picture at each of the
// three waits, the key at the first one coming after the warm-up, and the run ends with exit code
// 0. Marionette's scripts see the page's document, not its script's bindings: the waits are told
// by the canvas's text alternative. Run: node --test firefox_test.mjs, with build-web/ built and
// REFERENCE_PICTURES naming the folder of kestrel4-headless --wait-pictures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { projectRoot } from './page_driver.mjs';
import { serveFolder } from '../../platform/web/serve.mjs';

const references = process.env.REFERENCE_PICTURES;

// Marionette's framing: "LENGTH:JSON", commands [0, id, name, parameters], answers
// [1, id, error, result]; the first message is the server's greeting.
async function marionette(port) {
  const socket = connect(port, '127.0.0.1');
  socket.setEncoding('utf8');
  let buffer = '';
  let greeted;
  const greeting = new Promise((resolve) => { greeted = resolve; });
  const pending = new Map();
  let nextId = 1;
  socket.on('data', (data) => {
    buffer += data;
    for (;;) {
      const colon = buffer.indexOf(':');
      const length = Number(buffer.slice(0, colon));
      if (colon < 0 || buffer.length < colon + 1 + length) return;
      const message = JSON.parse(buffer.slice(colon + 1, colon + 1 + length));
      buffer = buffer.slice(colon + 1 + length);
      if (!Array.isArray(message)) {
        greeted();
        continue;
      }
      const [, id, error, result] = message;
      const { resolve, reject } = pending.get(id);
      pending.delete(id);
      if (error) reject(new Error(`${error.error}: ${error.message}`));
      else resolve(result);
    }
  });
  await greeting;
  return {
    send(name, parameters = {}) {
      return new Promise((resolve, reject) => {
        const id = nextId++;
        pending.set(id, { resolve, reject });
        const text = JSON.stringify([0, id, name, parameters]);
        socket.write(`${Buffer.byteLength(text)}:${text}`);
      });
    },
    close: () => socket.destroy(),
  };
}

let server = null;

before(async () => {
  assert.ok(references, 'REFERENCE_PICTURES must name the headless pictures');
  execFileSync('sh', ['-c', 'command -v firefox-esr'], { stdio: 'ignore' });  // Debian: apt-get install firefox-esr
  server = await serveFolder(resolve(projectRoot, 'build-web'));
});

after(() => server?.close());

// A Firefox with a profile of its own (`prefs`: more lines of its user.js), whose Marionette takes
// any free port and names it in a file; its session's driver, and close() to end it.
async function startFirefox(prefs) {
  const profile = mkdtempSync(join(tmpdir(), 'kestrel4-firefox-'));
  writeFileSync(join(profile, 'user.js'), `user_pref("marionette.port", 0);\n${prefs}`);
  const firefox = spawn('firefox-esr', ['--headless', '--marionette', '--no-remote', '--profile', profile], { stdio: 'ignore' });
  let driver = null;
  const close = async () => {
    if (driver) {
      await driver.send('WebDriver:DeleteSession').catch(() => {});
      driver.close();
    }
    const exited = new Promise((done) => firefox.once('exit', done));
    firefox.kill();
    await exited;
    rmSync(profile, { recursive: true, force: true });
  };
  try {
    const portFile = join(profile, 'MarionetteActivePort');
    const end = performance.now() + 30000;
    while (!(existsSync(portFile) && readFileSync(portFile, 'utf8').trim())) {
      if (performance.now() > end) throw new Error('Firefox opened no Marionette port within 30 s');
      await new Promise((done) => setTimeout(done, 50));
    }
    driver = await marionette(Number(readFileSync(portFile, 'utf8')));
    await driver.send('WebDriver:NewSession', { capabilities: {} });
  } catch (error) {
    await close();
    throw error;
  }
  return { driver, close };
}

// The script's value in the page; a returned promise is awaited.
const evaluate = async (driver, script, args = []) =>
  (await driver.send('WebDriver:ExecuteScript', { script, args })).value;

async function until(driver, script, args = [], timeout = 10000) {
  const end = performance.now() + timeout;
  while (!(await evaluate(driver, script, args))) {
    if (performance.now() > end) throw new Error(`timed out after ${timeout} ms: ${script}`);
    await new Promise((done) => setTimeout(done, 10));
  }
}

// The canvas against the PNG (base64), pixel for pixel: null, or the count and the first.
const canvasDifference = `
  const image = await createImageBitmap(new Blob([Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0))]));
  const reference = new OffscreenCanvas(image.width, image.height).getContext('2d');
  reference.drawImage(image, 0, 0);
  const want = reference.getImageData(0, 0, image.width, image.height);
  const screen = document.getElementById('screen');
  if (screen.width !== want.width || screen.height !== want.height) return 'size ' + screen.width + 'x' + screen.height;
  const got = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height);
  let count = 0, first = -1;
  for (let at = 0; at < want.data.length; at += 1)
    if (want.data[at] !== got.data[at]) { if (first < 0) first = at >> 2; count += 1; }
  return count === 0 ? null : count + ' bytes differ, the first at (' + (first % want.width) + ', ' + Math.floor(first / want.width) + ')';`;

const label = "document.getElementById('screen').getAttribute('aria-label')";
const prompts = ['First, just a triangle', 'Now a pattern', 'HIT ANY KEY TO END'];

// Firefox ESR has JSPI and runs its build; with JSPI off it runs Asyncify's, as browsers without
// it do. The build is told by the program's script that the page loaded.
const builds = [['kestrel4-jspi', ''], ['kestrel4', 'user_pref("javascript.options.wasm_js_promise_integration", false);\n']];

for (const [build, prefs] of builds) {
  test(`Firefox runs ${build}: the headless picture at each wait, after the warm-up too, and exit code 0`, async () => {
    const { driver, close } = await startFirefox(prefs);
    try {
      await driver.send('WebDriver:Navigate', { url: `http://127.0.0.1:${server.address().port}/` });
      // The worker is registered just before the warm-up runs, in the same task.
      await until(driver, 'return navigator.serviceWorker.getRegistration().then((found) => found !== undefined)');
      const program = "return [...document.scripts].map((script) => new URL(script.src).pathname).join(' ')";
      assert.equal(await evaluate(driver, program), `/kestrel4-page.js /${build}.js`);
      for (let wait = 1; wait <= 3; wait += 1) {
        await until(driver, `return (${label} ?? '').includes(arguments[0])`, [prompts[wait - 1]]);
        const picture = readFileSync(`${references}/wait-${wait}.png`).toString('base64');
        assert.equal(await evaluate(driver, `return (async () => { ${canvasDifference} })()`, [picture]), null,
          `wait ${wait}`);
        await driver.send('WebDriver:PerformActions', { actions: [{ type: 'key', id: 'keyboard',
          actions: [{ type: 'keyDown', value: 'a' }, { type: 'keyUp', value: 'a' }] }] });
      }
      await until(driver, "return /ended with exit code/.test(document.getElementById('status').textContent)");
      assert.equal(await evaluate(driver, "return document.getElementById('status').textContent"), 'ended with exit code 0');
    } finally {
      await close();
    }
  });
}
