// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page in Debian's Chromium: the canvas at each wait against the headless platform's picture,
// the end during the triangle, the discarded keys, the screenshot, a wrong pace, the page's
// policy, and the idle wait. Run: node --test browser_test.mjs, with build-web/ built and
// REFERENCE_PICTURES naming the folder of kestrel4-headless --wait-pictures; a differing picture
// goes to FAILED_PICTURES (build/failed-pictures/ by default).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { projectRoot, startPage, openAtFirstWait, watchedPage, until, pageRecord, mainThreadMeter, waitForWaits, waitForEnd }
  from './page_driver.mjs';

const references = process.env.REFERENCE_PICTURES;
let session;

before(async () => {
  assert.ok(references, 'REFERENCE_PICTURES must name the headless pictures');
  session = await startPage();
});
after(async () => session?.close());

const failedPictures = process.env.FAILED_PICTURES ?? resolve(projectRoot, 'build/failed-pictures');

// Nothing when the canvas (or the PNG `actual`) equals the PNG `expected`, pixel for pixel.
// Otherwise NAME-expected.png, NAME-actual.png and NAME-diff.png (differing pixels red) go into
// failedPictures (name null: a difference is expected, nothing kept), and the text names the first
// differing pixel. The images are read as blobs: the page's policy allows no data: image.
async function differences(page, name, expected, actual = null) {
  const found = await page.evaluate(async ([expectedBase64, actualBase64, keep]) => {
    async function pixelsOf(base64) {
      const image = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]));
      const canvas = new OffscreenCanvas(image.width, image.height);
      canvas.getContext('2d').drawImage(image, 0, 0);
      return canvas.getContext('2d').getImageData(0, 0, image.width, image.height);
    }
    async function pngOf(imageData) {
      const canvas = new OffscreenCanvas(imageData.width, imageData.height);
      canvas.getContext('2d').putImageData(imageData, 0, 0);
      const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
      let text = '';
      for (const byte of bytes) text += String.fromCharCode(byte);
      return btoa(text);
    }
    const want = await pixelsOf(expectedBase64);
    const screen = document.getElementById('screen');
    const got = actualBase64 ? await pixelsOf(actualBase64)
      : screen.getContext('2d').getImageData(0, 0, screen.width, screen.height);
    if (want.width !== got.width || want.height !== got.height)
      return { text: `size ${got.width}x${got.height}, expected ${want.width}x${want.height}` };
    const diff = new ImageData(want.width, want.height);
    let count = 0;
    let first = 0;
    for (let at = 0; at < want.data.length; at += 4) {
      diff.data[at + 3] = 255;
      if ([0, 1, 2, 3].every((channel) => want.data[at + channel] === got.data[at + channel])) continue;
      if (count++ === 0) first = at;
      diff.data[at] = 255;
    }
    if (count === 0) return null;
    const rgba = (data) => Array.from(data.slice(first, first + 4)).join(',');
    const pixel = first / 4;
    return {
      text: `${count} pixels differ, the first at (${pixel % want.width}, ${Math.floor(pixel / want.width)}): ` +
        `expected ${rgba(want.data)}, actual ${rgba(got.data)}`,
      images: keep ? { expected: await pngOf(want), actual: await pngOf(got), diff: await pngOf(diff) } : null,
    };
  }, [expected.toString('base64'), actual?.toString('base64') ?? null, name !== null]);
  if (!found) return null;
  if (!found.images) return `${name}: ${found.text}`;
  mkdirSync(failedPictures, { recursive: true });
  for (const [kind, base64] of Object.entries(found.images))
    writeFileSync(join(failedPictures, `${name}-${kind}.png`), Buffer.from(base64, 'base64'));
  return `${name}: ${found.text}; ${name}-expected.png, -actual.png and -diff.png are in ${failedPictures}`;
}

const reference = (n) => readFileSync(`${references}/wait-${n}.png`);

// Chromium has JSPI and runs its build; without WebAssembly.Suspending it runs Asyncify's, as
// browsers without JSPI do.
const withoutJspi = () => { delete WebAssembly.Suspending; };
const builds = [['kestrel4-jspi', null], ['kestrel4', withoutJspi]];

for (const [build, before] of builds) {
  test(`${build}: the canvas equals the headless picture at each of the three waits, and the run ends with exit code 0`, async () => {
    const { page, context, errors } = await openAtFirstWait(session, '', undefined, before);
    assert.equal((await pageRecord(page)).build, build);
    for (let wait = 1; wait <= 3; wait += 1) {
      await waitForWaits(page, wait);
      assert.equal(await differences(page, `${build}-wait-${wait}`, reference(wait)), null);
      await page.keyboard.press('a');
    }
    assert.equal(await waitForEnd(page), 'ended with exit code 0');
    assert.deepEqual(errors, [], 'no error and no violation of the page\'s policy');
    await context.close();
  });
}

test('two keys at the first prompt end the run during the triangle; the button runs it again', async () => {
  const { page, context } = await openAtFirstWait(session);
  // Both in one task: the second waits in the queue when the triangle's first poll comes.
  await page.evaluate(() => {
    for (const code of ['KeyA', 'KeyB'])
      document.dispatchEvent(new KeyboardEvent('keydown', { code, key: code.at(-1).toLowerCase(), bubbles: true }));
  });
  assert.equal(await waitForEnd(page), 'ended with exit code 0');
  assert.equal((await pageRecord(page)).waits, 1, 'the run never reached the pattern prompt');
  await page.click('#run-again');
  await until(page, () => kestrelPage.record.runs === 2 && kestrelPage.record.waits === 1);
  assert.equal(await differences(page, 'page-run-again', reference(1)), null, 'the first prompt afresh');
  await context.close();
});

test('keys that pollKey discards, and the page\'s own keys, do not end a wait', async () => {
  const { page, context } = await openAtFirstWait(session);
  const discarded = ['Alt+Escape', 'Alt+Backspace', 'Alt+Semicolon', 'Numpad5', 'Control+Pause', 'Control+ArrowUp',
    'Shift', 'Control', 'Alt+Enter', 'PrintScreen'];
  for (const key of discarded) await page.keyboard.press(key);
  await page.waitForTimeout(200);
  assert.equal(await page.textContent('#status'), 'waiting for a key');
  assert.equal(await differences(page, 'page-discarded-keys', reference(1)), null, 'still the first prompt');
  await page.keyboard.press('a');
  await waitForWaits(page, 2);
  assert.equal(await differences(page, 'page-after-discarded-keys', reference(2)), null);
  await context.close();
});

// The program's own PNG: IHDR of bit depth 4 and colour type 3 (palette), then a PLTE of 16 colours.
function isPalettePng(bytes) {
  return bytes.toString('latin1', 12, 16) === 'IHDR' && bytes[24] === 4 && bytes[25] === 3 &&
    bytes.readUInt32BE(33) === 48 && bytes.toString('latin1', 37, 41) === 'PLTE';
}

// Each as a keydown that the browser would act on: whether the page prevented it, at the focus.
async function dispatchedKeys(page, keys) {
  return page.evaluate((presses) => presses.map(([code, key, modifiers]) => {
    const event = new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true, ...modifiers });
    (document.activeElement ?? document.body).dispatchEvent(event);
    return event.defaultPrevented;
  }), keys);
}

const browserShortcuts = [
  ['F5', 'F5', {}], ['F5', 'F5', { ctrlKey: true }], ['KeyR', 'r', { ctrlKey: true }],
  ['KeyR', 'R', { ctrlKey: true, shiftKey: true }], ['KeyL', 'l', { ctrlKey: true }], ['KeyD', 'd', { altKey: true }],
  ['KeyF', 'f', { ctrlKey: true }], ['KeyP', 'p', { ctrlKey: true }], ['KeyT', 't', { ctrlKey: true }],
  ['KeyT', 'T', { ctrlKey: true, shiftKey: true }], ['KeyN', 'n', { ctrlKey: true }], ['KeyW', 'w', { ctrlKey: true }],
  ['Tab', 'Tab', { ctrlKey: true }], ['PageDown', 'PageDown', { ctrlKey: true }], ['Digit1', '1', { ctrlKey: true }],
  ['Equal', '=', { ctrlKey: true }], ['Minus', '-', { ctrlKey: true }], ['Digit0', '0', { ctrlKey: true }],
  ['F11', 'F11', {}], ['F12', 'F12', {}], ['KeyI', 'I', { ctrlKey: true, shiftKey: true }],
  ['ArrowLeft', 'ArrowLeft', { altKey: true }], ['ArrowRight', 'ArrowRight', { altKey: true }],
  ['KeyA', 'a', { metaKey: true }], ['KeyQ', 'q', { metaKey: true, shiftKey: true }],
];

test('the browser\'s own shortcuts stay the browser\'s: none is prevented, the prompt still waits', async () => {
  const { page, context } = await openAtFirstWait(session);
  const before = await pageRecord(page);
  const prevented = await dispatchedKeys(page, browserShortcuts);
  const taken = browserShortcuts.filter((_, index) => prevented[index]).map(([code, , modifiers]) =>
    `${Object.keys(modifiers).join('+')} ${code}`);
  assert.deepEqual(taken, [], 'shortcuts that the page took');
  assert.equal((await pageRecord(page)).lastKeyTime, before.lastKeyTime, 'no key reached the program');
  assert.equal(await page.textContent('#status'), 'waiting for a key');
  // A PC key beside them is the program's: Ctrl+Shift+L, then the prompt's answer.
  assert.deepEqual(await dispatchedKeys(page, [['KeyL', 'L', { ctrlKey: true, shiftKey: true }]]), [true]);
  await waitForWaits(page, 2);
  assert.equal(await differences(page, 'page-after-shortcuts', reference(2)), null);
  await context.close();
});

const focused = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);

test('Tab takes the focus to every button, where keys are the page\'s; Enter and Space press them; Escape gives the keys back', async () => {
  const { page, context } = await openAtFirstWait(session);
  assert.equal(await focused(page), 'frame', 'the picture has the focus from the start');
  const order = [];
  for (let press = 0; press < 5; press += 1) {
    await page.keyboard.press('Tab');
    order.push(await focused(page));
  }
  assert.deepEqual(order, ['fullscreen', 'screenshot', 'record', 'speed', 'share'], 'Run again is disabled during the run');
  for (let press = 0; press < 3; press += 1) await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(page), 'screenshot');
  const before = await pageRecord(page);
  await page.keyboard.press('a');
  assert.equal((await pageRecord(page)).lastKeyTime, before.lastKeyTime, 'the key did not reach the program');
  assert.match(await page.textContent('#hint'), /Escape/);
  const [shot] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Space')]);
  assert.match(shot.suggestedFilename(), /\.png$/);
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'record');
  await page.keyboard.press('Enter');
  await until(page, () => document.title.includes('REC'));
  assert.equal(await focused(page), 'record', 'a key on a button keeps the focus there');
  await page.keyboard.press('Escape');
  assert.equal(await focused(page), 'frame');
  assert.equal(await page.textContent('#status'), 'waiting for a key', 'Escape gave the focus back, not a key');
  await page.keyboard.press('a');
  await waitForWaits(page, 2);
  const [gif] = await Promise.all([page.waitForEvent('download'), page.click('#record')]);
  assert.match(gif.suggestedFilename(), /\.gif$/);
  assert.equal(await focused(page), 'frame', 'a click on a button gives the keys back to the picture');
  await page.keyboard.press('a');
  await waitForWaits(page, 3);
  await context.close();
});

test('after the end the next step is in sight: the status, the focus on Run again, and a key runs again', async () => {
  const { page, context } = await openAtFirstWait(session);
  for (let wait = 1; wait <= 3; wait += 1) {
    await waitForWaits(page, wait);
    await page.keyboard.press('a');
  }
  assert.equal(await waitForEnd(page), 'ended with exit code 0');
  assert.equal(await focused(page), 'run-again');
  assert.match(await page.textContent('#hint'), /^The run has ended: a key or Run again runs it once more/);
  // A held key's repeat runs nothing; a key does, at the first prompt afresh.
  assert.deepEqual(await page.evaluate(() => {
    document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyA', key: 'a', repeat: true, bubbles: true, cancelable: true }));
    return kestrelPage.record.runs;
  }), 1);
  assert.equal((await pageRecord(page)).runs, 1);
  await page.keyboard.press('b');
  await until(page, () => kestrelPage.record.runs === 2 && kestrelPage.record.waits === 1);
  assert.equal(await focused(page), 'frame', 'the keys are the new run\'s');
  assert.equal(await differences(page, 'page-key-runs-again', reference(1)), null);
  await page.keyboard.press('a');
  await waitForWaits(page, 2);
  await context.close();
});

test('a wrong pace says so in plain words and links to the address without it', async () => {
  const context = await session.browser.newContext();
  const { page, errors } = await watchedPage(context);
  await page.goto(`${session.base}?record=0&pace=fast`);
  await waitForEnd(page);
  assert.match(await page.textContent('#hint'), /pace that is no whole number of lines a second from 1 to 1000000/);
  const link = await page.evaluate(() => ({ focused: document.activeElement.tagName, href: document.querySelector('#hint a').href }));
  assert.deepEqual(link, { focused: 'A', href: `${session.base}?record=0` });
  await page.keyboard.press('Enter');
  await page.waitForURL(`${session.base}?record=0`);
  await waitForWaits(page, 1);
  assert.equal(await page.textContent('#status'), 'waiting for a key');
  assert.deepEqual(errors, []);
  await context.close();
});

test('opened as a file, the page says that it needs a web server and how to start one', async () => {
  const context = await session.browser.newContext();
  const page = await context.newPage();
  await page.goto(`file://${resolve(projectRoot, 'build-web/index.html')}`);
  await until(page, () => document.getElementById('status').textContent === 'cannot run from a file');
  assert.match(await page.textContent('#hint'), /needs a web server.*scripts\/web/);
  await context.close();
});

for (const [build, before] of builds) {
  test(`${build}: a program that cannot be loaded says so, where the status would say loading for ever`, async () => {
    const context = await session.browser.newContext({ serviceWorkers: 'block' });
    await context.route(`**/${build}.wasm`, (route) => route.fulfill({ status: 404, body: '' }));
    const page = await context.newPage();
    if (before) await page.addInitScript(before);
    await page.goto(session.base);
    await until(page, () => document.getElementById('status').textContent === 'stopped');
    assert.match(await page.textContent('#hint'), /could not be loaded.*reload the page/);
    await context.close();
  });
}

test('the canvas\'s text alternative names the words on the screen at each stage', async () => {
  const { page, context } = await openAtFirstWait(session, '?pace=4000');
  const label = () => page.evaluate(() => document.querySelector('#frame canvas:not([hidden])').getAttribute('aria-label'));
  const whileDrawing = (words) => until(page, (want) => document.getElementById('status').textContent === 'drawing' &&
    document.querySelector('#frame canvas:not([hidden])').getAttribute('aria-label') === want, words);
  assert.equal(await label(), "KESTREL4's screen: First, just a triangle. Hit any key to start");
  await page.keyboard.press('a');
  await whileDrawing("KESTREL4's screen");  // the prompt erased, the triangle drawn
  await waitForWaits(page, 2, 20000);
  assert.equal(await label(), "KESTREL4's screen: Now a pattern. Hit any key to start");
  await page.keyboard.press('a');
  await whileDrawing("KESTREL4's screen");  // the fans
  await waitForWaits(page, 3, 20000);
  assert.equal(await label(), "KESTREL4's screen: HIT ANY KEY TO END");
  await page.keyboard.press('a');
  await waitForEnd(page);
  // Run again, and end it during the triangle: no prompt is left on the screen.
  await page.keyboard.press('a');
  await until(page, () => kestrelPage.record.runs === 2 && kestrelPage.record.waits === 1);
  assert.equal(await label(), "KESTREL4's screen: First, just a triangle. Hit any key to start");
  await page.keyboard.press('a');
  await page.keyboard.press('b');
  await waitForEnd(page);
  assert.equal(await label(), "KESTREL4's screen");
  await context.close();
});

// Until the triangle has been presented `count` more times while the run is still drawing it:
// at full speed it comes whole at the next prompt.
async function drawsThePacedTriangle(page, count) {
  const { presents } = await pageRecord(page);
  await page.keyboard.press('a');
  await until(page, ([before, more]) => kestrelPage.record.waits === 1 &&
    document.getElementById('status').textContent === 'drawing' && kestrelPage.record.presents >= before + more,
  [presents, count]);
}

test('the speed control paces the run, writes the address, and the pace survives a reload', async () => {
  const { page, context } = await openAtFirstWait(session, '?record=0');
  assert.equal(await page.inputValue('#speed'), '');
  await page.selectOption('#speed', '2000');
  assert.equal(new URL(page.url()).search, '?record=0&pace=2000');
  assert.equal(await focused(page), 'frame', 'a choice by the pointer gives the keys back');
  await drawsThePacedTriangle(page, 5);  // 12,024 lines at 2,000 a second: 6 s
  await page.reload();
  await waitForWaits(page, 1);
  assert.equal(await page.inputValue('#speed'), '2000');
  await drawsThePacedTriangle(page, 5);
  await page.selectOption('#speed', '');
  assert.equal(new URL(page.url()).search, '?record=0');
  await waitForWaits(page, 2);
  // A valid pace of the address's own is shown; a wrong one is left to the program's refusal.
  await page.goto(`${session.base}?pace=4000`);
  await waitForWaits(page, 1);
  assert.equal(await page.inputValue('#speed'), '4000');
  await page.goto(`${session.base}?pace=4000x`);
  await waitForEnd(page);
  assert.equal(await page.inputValue('#speed'), '');
  await context.close();
});

test('Share copies the link with its pace and says so, or hands it to the share sheet', async () => {
  const context = await session.browser.newContext();
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: session.base });
  const { page, errors } = await watchedPage(context);
  await page.goto(`${session.base}?record=0&pace=20000`);
  await waitForWaits(page, 1);
  assert.equal(await page.evaluate(() => 'share' in navigator), false, 'this browser has no share sheet');
  await page.click('#share');
  await until(page, () => document.getElementById('share').textContent === 'Link copied');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), `${session.base}?pace=20000`);
  // With a share sheet (stood in for here) the link goes there.
  await page.addInitScript(() => { navigator.share = async (data) => { window.sharedData = data; }; });
  await page.reload();
  await waitForWaits(page, 1);
  await page.click('#share');
  await until(page, () => window.sharedData !== undefined);
  assert.deepEqual(await page.evaluate(() => window.sharedData), { title: 'KESTREL4', url: `${session.base}?pace=20000` });
  assert.deepEqual(errors, []);
  await context.close();
});

test('downloads are numbered on across loads, from a fresh number when the stored one is no number', async () => {
  const { page, context } = await openAtFirstWait(session);
  const screenshotName = async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('PrintScreen')]);
    return download.suggestedFilename();
  };
  assert.equal(await screenshotName(), 'kestrel4-0001.png');
  await page.reload();
  await waitForWaits(page, 1);
  assert.equal(await screenshotName(), 'kestrel4-0002.png');
  await page.evaluate(() => window.localStorage.setItem('kestrel4-last-png', '7; DROP'));
  assert.equal(await screenshotName(), 'kestrel4-0001.png');
  await context.close();
  // Where the page may keep nothing, the load's time is in the name.
  const { page: unkept, context: unkeptContext } = await openAtFirstWait(session);
  await unkept.addInitScript(() => Object.defineProperty(window, 'localStorage', {
    get() { throw new DOMException('no storage here', 'SecurityError'); } }));
  await unkept.reload();
  await waitForWaits(unkept, 1);
  const [download] = await Promise.all([unkept.waitForEvent('download'), unkept.keyboard.press('PrintScreen')]);
  assert.match(download.suggestedFilename(), /^kestrel4-[0-9]{8}-[0-9]{6}-0001\.png$/);
  await unkeptContext.close();
});

test('PrintScreen downloads the exact picture as kestrel4-0001.png, the button the next one', async () => {
  const { page, context, errors } = await openAtFirstWait(session);
  await page.keyboard.press('a');
  await waitForWaits(page, 2);
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('PrintScreen')]);
  assert.equal(download.suggestedFilename(), 'kestrel4-0001.png');
  const bytes = await readFile(await download.path());
  assert.ok(isPalettePng(bytes), 'a 4-bit palette PNG of 16 colours');
  assert.equal(await differences(page, 'page-screenshot', reference(2), bytes), null);
  const [second] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
  assert.equal(second.suggestedFilename(), 'kestrel4-0002.png');
  assert.deepEqual(await readFile(await second.path()), bytes, 'the button\'s file of the same picture');
  assert.equal(await page.textContent('#status'), 'waiting for a key', 'the keys never reached the program');
  assert.deepEqual(errors, []);
  await context.close();
});

test('without CompressionStream the screenshot is the canvas\'s own PNG of the exact picture', async () => {
  const { page, context, errors } = await openAtFirstWait(session, '', undefined, () => { delete window.CompressionStream; });
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('PrintScreen')]);
  assert.equal(download.suggestedFilename(), 'kestrel4-0001.png');
  const bytes = await readFile(await download.path());
  assert.ok(!isPalettePng(bytes), 'the canvas\'s PNG, not the program\'s');
  assert.equal(await differences(page, 'page-screenshot-canvas', reference(1), bytes), null);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a wrong pace is refused in the address\'s words, whatever its length or bytes, and Run again runs', async () => {
  const needs = "kestrel4: the address's pace needs a whole number from 1 to 1000000, not ";
  const cases = [
    ['0', "'0'"],
    ['5%00x', "'5\\x00x'"],  // a NUL ends no value early
    ['%00', "'\\x00'"],
    ['%EF%BC%91', "'\uFF11'"],  // a fullwidth digit, shown as the address's UTF-8 gives it
    ['%1B%5B31m', "'\\x1b[31m'"],
    ['1'.repeat(1_400_000), `'${'1'.repeat(32)}...'`],  // longer than the program's stack
  ];
  const context = await session.browser.newContext();
  const { page, errors } = await watchedPage(context);
  await page.goto(`${session.base}?pace=${cases[0][0]}`);
  // Run again reads the address afresh: a value longer than any server takes in a request.
  for (const [index, [pace, shown]] of cases.entries()) {
    if (index > 0) {
      await page.evaluate((query) => window.history.replaceState(null, '', query), `?pace=${pace}`);
      await page.click('#run-again');
    }
    await until(page, (runs) => kestrelPage.record.runs === runs, index + 1);
    const status = await waitForEnd(page);
    const brief = (text) => (text.length > 200 ? `${text.slice(0, 200)}...` : text);
    assert.equal(brief(status), `${needs}${shown}\nended with exit code 2`, brief(pace));
  }
  assert.deepEqual(errors, []);
  await context.close();
});

// The whole run of the first test shows that the page keeps to its policy.
test('the page carries its content security policy, the server sends it too, and it holds', async () => {
  const { page, context, errors } = await openAtFirstWait(session);
  const meta = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', 'content');
  const header = (await page.request.get(session.base)).headers()['content-security-policy'];
  assert.equal(header, `${meta}; frame-ancestors 'self'`);
  assert.deepEqual(errors, []);
  // An inline script is refused, and the tests' watch reports it.
  await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.inlineRan = true;';
    document.body.append(script);
  });
  assert.equal(await page.evaluate(() => window.inlineRan), undefined);
  assert.ok(errors.some((error) => /policy violation: script-src/.test(error)), errors.join('\n'));
  await context.close();
});

test('?pace draws the lines as paced, and a key while they are drawn ends the run', async () => {
  const { page, context } = await openAtFirstWait(session, '?pace=4000');  // the triangle in 3 s
  await page.keyboard.press('a');
  await page.waitForTimeout(500);
  assert.equal((await pageRecord(page)).waits, 1, 'still drawing the triangle');
  assert.notEqual(await differences(page, null, reference(1)), null, 'part of the triangle is on the canvas');
  await page.keyboard.press('b');
  assert.equal(await waitForEnd(page), 'ended with exit code 0');
  assert.equal((await pageRecord(page)).waits, 1);
  await context.close();
});

// CPU time, not wall time: another load on the machine does not make it larger. The browser's own
// processes (its timers, with no page at all) are scripts/bench's figure, beside a blank page's.
test('at a prompt the page sleeps: no wake-up, and its main thread under 1 % of a core', async () => {
  const { page, context } = await openAtFirstWait(session);
  await page.waitForTimeout(500);
  const before = await pageRecord(page);
  const meter = await mainThreadMeter(page);
  const start = performance.now();
  await page.waitForTimeout(5000);
  const busy = await meter.read();
  await meter.stop();
  const elapsed = (performance.now() - start) / 1000;
  const after = await pageRecord(page);
  assert.equal(after.waits, before.waits, 'nothing woke the wait');
  assert.equal(after.presents, before.presents, 'nothing was presented again');
  const percent = (100 * busy) / elapsed;
  console.log(`the page's main thread at the first prompt: ${percent.toFixed(3)} % of a core over ${elapsed.toFixed(1)} s`);
  assert.ok(percent < 1, `${percent} % of a core`);
  await context.close();
});
