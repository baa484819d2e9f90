// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page's site as it is published and cached: the publishing order, its service worker offline
// for every file the page links to, the worker's refusal of another build's file, and the page
// in a frame of the server's embed.html. Run: node --test site_test.mjs, with build-web/ built.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { projectRoot, startPage, watchedPage, waitForWaits } from './page_driver.mjs';
import { serveFolder } from '../../platform/web/serve.mjs';

const site = resolve(projectRoot, 'build-web');
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
let session;
let folder;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'kestrel4-site-'));
  session = await startPage();
});
after(async () => {
  await session?.close();
  rmSync(folder, { recursive: true, force: true });
});

function publish(staged, published) {
  return spawnSync('cmake', [`-DSTAGED=${staged}`, `-DSITE=${published}`,
    `-DTEMPLATE=${resolve(projectRoot, 'platform/web/page/service-worker.js.in')}`,
    '-P', resolve(projectRoot, 'platform/web/publish_site.cmake')], { encoding: 'utf8' });
}

// The files that a worker's source names, with their digests.
const namedFiles = (worker) => new Map([...worker.matchAll(/\['([^']+)', '([0-9a-f]{64})'\]/g)].map((m) => [m[1], m[2]]));

test('publishing names each file by its digest, drops what the last build had, and keeps the old worker when a file cannot go in', () => {
  const staged = join(folder, 'staged');
  const published = join(folder, 'published');
  mkdirSync(staged);
  mkdirSync(published);
  const files = { 'index.html': '<!DOCTYPE html><title>new</title>', 'kestrel4.wasm': '\0asm new', 'COPYING.txt': 'GPL' };
  for (const [name, text] of Object.entries(files)) writeFileSync(join(staged, name), text);
  writeFileSync(join(published, 'kestrel4-0.9.tar.gz'), 'the last build\'s release');
  const first = publish(staged, published);
  assert.equal(first.status, 0, first.stderr);
  assert.deepEqual(readdirSync(published).sort(), [...Object.keys(files), 'service-worker.js'].sort());
  assert.deepEqual(readdirSync(staged), []);
  const worker = readFileSync(join(published, 'service-worker.js'), 'utf8');
  const expected = new Map(Object.entries(files).map(([name, text]) => [name, sha256(text)]));
  expected.set('./', sha256(files['index.html']));
  assert.deepEqual(namedFiles(worker), expected);
  assert.match(worker, /const cacheName = 'kestrel4-[0-9a-f]{16}';/);

  // A folder where a file must go: the files before it are in, but the worker is still the last one.
  for (const [name, text] of Object.entries(files)) writeFileSync(join(staged, name), `${text} again`);
  mkdirSync(join(published, 'kestrel4.wasm.blocked'));
  rmSync(join(published, 'kestrel4.wasm'));
  mkdirSync(join(published, 'kestrel4.wasm'));
  writeFileSync(join(published, 'kestrel4.wasm', 'inside'), 'a folder that is not empty');
  const second = publish(staged, published);
  assert.notEqual(second.status, 0);
  assert.match(second.stderr, /kestrel4\.wasm could not be moved/);
  assert.equal(readFileSync(join(published, 'service-worker.js'), 'utf8'), worker);
});

// Until the worker of the page's registration has installed and taken over, or failed: its state.
const installOutcome = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.register('service-worker.js');
  const worker = registration.installing ?? registration.waiting ?? registration.active;
  return new Promise((done) => {
    const settle = () => { if (['activated', 'redundant'].includes(worker.state)) done(worker.state); };
    worker.addEventListener('statechange', settle);
    settle();
  });
});

test('with the server gone, every file the page and its manifest link to comes from the cache, the footer\'s too', async () => {
  const server = await serveFolder(site);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const context = await session.browser.newContext();
  const { page, errors } = await watchedPage(context);
  await page.goto(base);
  assert.equal(await installOutcome(page), 'activated');
  const links = await page.evaluate(async () => {
    const named = [...document.querySelectorAll('[href], [src]')]
      .map((element) => new URL(element.getAttribute('href') ?? element.getAttribute('src'), document.baseURI).href);
    const manifestAddress = new URL(document.querySelector('link[rel="manifest"]').getAttribute('href'), document.baseURI);
    const manifest = await (await fetch(manifestAddress)).json();
    return [...new Set([...named, ...manifest.icons.map((icon) => new URL(icon.src, manifestAddress).href)])];
  });
  assert.ok(links.some((link) => link.endsWith('/COPYING.txt')) && links.some((link) => link.endsWith('.tar.gz')), links.join(' '));
  server.close();
  server.closeAllConnections();
  for (const link of links) {
    assert.ok(link.startsWith(base), link);
    const name = link.slice(base.length);
    const reply = await page.evaluate(async (address) => {
      try {
        const response = await fetch(address);
        return { status: response.status, bytes: [...new Uint8Array(await response.arrayBuffer())] };
      } catch (error) {
        return { status: String(error) };
      }
    }, link);
    assert.equal(reply.status, 200, name);
    assert.equal(sha256(Uint8Array.from(reply.bytes)), sha256(readFileSync(join(site, name))), name);
  }
  assert.deepEqual(errors, []);
  // As the footer's link opens it (the browser then asks for a favicon.ico, which no page names).
  await page.goto(`${base}COPYING.txt`);
  assert.match(await page.textContent('body'), /GNU GENERAL PUBLIC LICENSE/);
  await context.close();
});

test('a worker refuses a file that is not its build\'s and installs when it is tried again with the right one', async () => {
  const copy = join(folder, 'site-being-published');
  cpSync(site, copy, { recursive: true });
  writeFileSync(join(copy, 'COPYING.txt'), 'the licence of another build');
  const server = await serveFolder(copy);
  const context = await session.browser.newContext();
  const { page } = await watchedPage(context);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  assert.equal(await installOutcome(page), 'redundant');
  assert.deepEqual(await page.evaluate(() => caches.keys()), []);
  cpSync(join(site, 'COPYING.txt'), join(copy, 'COPYING.txt'));
  assert.equal(await installOutcome(page), 'activated');
  const names = await page.evaluate(() => caches.keys());
  assert.equal(names.length, 1);
  const licence = await page.evaluate(async (name) => (await (await caches.open(name)).match('COPYING.txt')).text(), names[0]);
  assert.equal(licence, readFileSync(join(site, 'COPYING.txt'), 'utf8'));
  await context.close();
  server.close();
});

test('the server\'s embed.html runs the page in a frame of its own origin', async () => {
  const context = await session.browser.newContext({ viewport: { width: 1400, height: 1100 } });
  const { page, errors } = await watchedPage(context);
  await page.goto(`${session.base}embed.html`);
  const frame = await (await page.waitForSelector('iframe')).contentFrame();
  await waitForWaits(frame, 1);
  assert.equal(await frame.textContent('#status'), 'waiting for a key');
  assert.equal(frame.url(), session.base);
  assert.deepEqual(errors, []);
  await context.close();
});
