// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page on every screen in Debian's Chromium: a whole run by taps on a phone, the bar within
// the narrowest phones, the prompt's glyph columns at scales under 1, and a run offline after one
// visit. Run: node --test screens_test.mjs, with build-web/ built.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { projectRoot, startPage, openAtFirstWait, watchedPage, until, pageRecord, waitForWaits, waitForEnd }
  from './page_driver.mjs';
import { serveFolder } from '../../platform/web/serve.mjs';

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
let session;

before(async () => { session = await startPage(); });
after(async () => session?.close());

const label = (page) => page.evaluate(() => document.querySelector('#frame canvas:not([hidden])').getAttribute('aria-label'));

test('a phone runs the whole program by taps: the picture, its surround, and in fullscreen', async () => {
  const { page, context, errors } = await openAtFirstWait(session, '', phone);
  assert.match(await page.textContent('#hint'), /^Tap or press a key/);
  assert.equal(await page.textContent('#status'), 'waiting for a key');
  assert.equal(await label(page), "KESTREL4's screen: First, just a triangle. Hit any key to start");
  await page.tap('#frame canvas:not([hidden])');
  await waitForWaits(page, 2);
  assert.equal(await label(page), "KESTREL4's screen: Now a pattern. Hit any key to start");
  const box = await page.locator('#frame').boundingBox();
  await page.touchscreen.tap(box.x + 5, box.y + 5);  // the black above the picture
  await waitForWaits(page, 3);
  assert.equal(await label(page), "KESTREL4's screen: HIT ANY KEY TO END");
  await page.tap('#fullscreen');
  await until(page, () => document.fullscreenElement?.id === 'frame');
  await page.touchscreen.tap(5, 5);
  assert.equal(await waitForEnd(page), 'ended with exit code 0');
  // The end leaves fullscreen: the status and Run again are in sight, and a tap runs again.
  await until(page, () => document.fullscreenElement === null);
  assert.match(await page.textContent('#hint'), /^The run has ended: a tap on the picture, a key or Run again/);
  assert.ok(await page.isVisible('#status'));
  const runAgain = await page.locator('#run-again').boundingBox();
  assert.ok(runAgain && runAgain.y + runAgain.height <= phone.viewport.height, JSON.stringify(runAgain));
  await page.tap('#frame canvas:not([hidden])');
  await until(page, () => kestrelPage.record.runs === 2 && kestrelPage.record.waits === 1);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a run ended by keys in fullscreen leaves it, the focus on Run again and the picture inside its frame', async () => {
  const { page, context, errors } = await openAtFirstWait(session, '', { viewport: { width: 1366, height: 768 } });
  for (const wait of [1, 2]) {
    await waitForWaits(page, wait);
    await page.keyboard.press('a');
  }
  await waitForWaits(page, 3);
  await page.keyboard.press('Alt+Enter');
  await until(page, () => document.fullscreenElement?.id === 'frame');
  await page.keyboard.press('a');
  assert.equal(await waitForEnd(page), 'ended with exit code 0');
  await until(page, () => document.fullscreenElement === null && document.activeElement?.id === 'run-again');
  // Run again shrinks the bar's hint, and the frame grows: the picture follows its frame.
  await page.keyboard.press('Enter');
  await until(page, () => kestrelPage.record.runs === 2 && kestrelPage.record.waits === 1);
  await until(page, () => {
    const frame = document.getElementById('frame').getBoundingClientRect();
    const shown = document.querySelector('#frame canvas:not([hidden])').getBoundingClientRect();
    return shown.top >= frame.top && shown.bottom <= frame.bottom && shown.left >= frame.left &&
      shown.right <= frame.right;
  });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a tap while the triangle is drawn ends the run; a mouse click answers no prompt', async () => {
  const paced = await openAtFirstWait(session, '?pace=4000', phone);
  await paced.page.tap('#frame');
  await until(paced.page, () => document.getElementById('status').textContent === 'drawing');
  await paced.page.tap('#frame');
  assert.equal(await waitForEnd(paced.page), 'ended with exit code 0');
  assert.equal((await pageRecord(paced.page)).waits, 1);
  await paced.context.close();
  const desktop = await openAtFirstWait(session);
  await desktop.page.click('#frame canvas:not([hidden])');
  await desktop.page.waitForTimeout(200);
  assert.equal((await pageRecord(desktop.page)).waits, 1);
  assert.equal(await desktop.page.textContent('#status'), 'waiting for a key');
  await desktop.context.close();
});

// A scripted pad: navigator.getGamepads gives window.testPad (null: none connected) until
// `forbidden`, when it throws as a permission policy makes it.
async function withScriptedPad(page, forbidden = false) {
  await page.addInitScript((forbid) => {
    window.testPad = null;
    navigator.getGamepads = () => {
      if (forbid) throw new DOMException('gamepads are not allowed here', 'SecurityError');
      return [window.testPad];
    };
  }, forbidden);
}

const connectPad = (page) => page.evaluate(() => {
  window.testPad = { index: 0, connected: true, buttons: Array.from({ length: 16 }, () => ({ pressed: false, value: 0 })) };
  window.dispatchEvent(new Event('gamepadconnected'));
});
const setPadButton = (page, button, pressed) => page.evaluate(([index, down]) => {
  window.testPad.buttons[index] = { pressed: down, value: down ? 1 : 0 };
}, [button, pressed]);
// Two frames, so that the once-a-frame poll has seen the last change.
const twoFrames = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

test('a gamepad\'s button answers a prompt as the space bar; the pad is polled only while connected', async () => {
  const context = await session.browser.newContext({ viewport: { width: 1400, height: 1100 } });
  const { page, errors } = await watchedPage(context);
  await withScriptedPad(page);
  await page.goto(session.base);
  await waitForWaits(page, 1);
  assert.equal((await pageRecord(page)).padPolls, 0, 'no pad, no poll');
  await connectPad(page);
  await setPadButton(page, 0, true);
  await waitForWaits(page, 2);
  await twoFrames(page);
  assert.equal((await pageRecord(page)).waits, 2, 'a button held is one press');
  await setPadButton(page, 0, false);
  await twoFrames(page);
  await setPadButton(page, 7, true);  // another button: Start, say
  await waitForWaits(page, 3);
  await page.evaluate(() => { window.testPad = null; window.dispatchEvent(new Event('gamepaddisconnected')); });
  await twoFrames(page);
  const polls = (await pageRecord(page)).padPolls;
  await twoFrames(page);
  assert.equal((await pageRecord(page)).padPolls, polls, 'the polling ended with the pad');
  assert.deepEqual(errors, []);
  await context.close();

  // Where a permission policy forbids gamepads nothing breaks, and the keys still answer.
  const forbiddenContext = await session.browser.newContext();
  const forbidden = await watchedPage(forbiddenContext);
  await withScriptedPad(forbidden.page, true);
  await forbidden.page.goto(session.base);
  await waitForWaits(forbidden.page, 1);
  await connectPad(forbidden.page);
  await twoFrames(forbidden.page);
  await forbidden.page.keyboard.press('a');
  await waitForWaits(forbidden.page, 2);
  assert.deepEqual(forbidden.errors, []);
  await forbiddenContext.close();
});

test('from 320 px up nothing scrolls sideways, every button is inside and at least 24x24', async () => {
  for (const viewport of [{ width: 320, height: 568 }, { width: 390, height: 844 }, { width: 844, height: 390 }]) {
    const { page, context } = await openAtFirstWait(session, '', { ...phone, viewport });
    const layout = await page.evaluate(() => {
      const rect = (element) => element.getBoundingClientRect().toJSON();
      return {
        scrollWidth: document.documentElement.scrollWidth,
        width: window.innerWidth,
        height: window.innerHeight,
        buttons: [...document.querySelectorAll('button')].map((button) => ({ id: button.id, ...rect(button) })),
        hint: rect(document.getElementById('hint')),
        picture: rect(document.querySelector('#frame canvas:not([hidden])')),
        frame: { width: document.getElementById('frame').clientWidth, height: document.getElementById('frame').clientHeight },
      };
    });
    const name = `${viewport.width}x${viewport.height}`;
    assert.ok(layout.scrollWidth <= layout.width, `${name}: ${layout.scrollWidth} px wide`);
    for (const button of layout.buttons) {
      assert.ok(button.left >= 0 && button.right <= layout.width && button.top >= 0 && button.bottom <= layout.height,
        `${name}: ${button.id} at ${JSON.stringify(button)}`);
      assert.ok(button.width >= 24 && button.height >= 24, `${name}: ${button.id} ${button.width}x${button.height}`);
    }
    assert.ok(layout.hint.width >= 140, `${name}: the hint is ${layout.hint.width} px wide`);
    const filled = Math.max(layout.picture.width / layout.frame.width, layout.picture.height / layout.frame.height);
    assert.ok(filled > 0.99, `${name}: the picture fills ${filled} of its area`);
    await context.close();
  }
});

// A page of this origin that holds the page in an iframe of `width`×`height` CSS pixels (the
// server lets the pages of its own origin frame it).
async function openEmbedded(device, width, height) {
  const context = await session.browser.newContext({ ...device, serviceWorkers: 'block' });
  await context.route(`${session.base}embedding.html`, (route) => route.fulfill({ contentType: 'text/html',
    body: '<!DOCTYPE html><title>Embedding</title><link rel="icon" href="favicon.png">' +
      `<iframe src="./" width="${width}" height="${height}" title="KESTREL4" allow="fullscreen"></iframe>` }));
  const { page, errors } = await watchedPage(context);
  await page.goto(`${session.base}embedding.html`);
  const inner = page.frames().find((frame) => frame !== page.mainFrame());
  await until(inner, () => typeof kestrelPage !== 'undefined' && kestrelPage.record.waits >= 1);
  return { page, inner, context, errors };
}

const innerWaits = (inner, n) => until(inner, (count) => kestrelPage.record.waits >= count, n);

test('embedded in an iframe: a whole run by a click and keys, and one by taps', async () => {
  const desktop = await openEmbedded({ viewport: { width: 1000, height: 800 } }, 640, 520);
  await desktop.page.keyboard.press('a');  // the embedding page has the keys until a click
  assert.equal(await desktop.inner.evaluate(() => kestrelPage.record.waits), 1);
  assert.match(await desktop.inner.textContent('#hint'), /^Click the picture to give it the keys/);
  await desktop.inner.click('#frame');
  assert.match(await desktop.inner.textContent('#hint'), /^Press a key/);
  for (let wait = 1; wait <= 3; wait += 1) {
    await innerWaits(desktop.inner, wait);
    await desktop.page.keyboard.press('a');
  }
  assert.equal(await waitForEnd(desktop.inner), 'ended with exit code 0');
  assert.deepEqual(desktop.errors, []);
  await desktop.context.close();

  const phoneEmbedded = await openEmbedded(phone, 360, 400);
  for (let wait = 1; wait <= 3; wait += 1) {
    await innerWaits(phoneEmbedded.inner, wait);
    await phoneEmbedded.inner.tap('#frame');
  }
  assert.equal(await waitForEnd(phoneEmbedded.inner), 'ended with exit code 0');
  await phoneEmbedded.context.close();
});

test('embedded in a small iframe nothing overflows, and every button is inside', async () => {
  for (const [width, height] of [[320, 240], [400, 300], [640, 480]]) {
    const { inner, context } = await openEmbedded({ viewport: { width: 1000, height: 800 } }, width, height);
    const layout = await inner.evaluate(() => ({
      scrollWidth: document.documentElement.scrollWidth,
      scrollHeight: document.documentElement.scrollHeight,
      width: window.innerWidth,
      height: window.innerHeight,
      buttons: [...document.querySelectorAll('button')].map((button) => ({ id: button.id, ...button.getBoundingClientRect().toJSON() })),
      picture: document.querySelector('#frame canvas:not([hidden])').getBoundingClientRect().toJSON(),
    }));
    const name = `${width}x${height}`;
    assert.ok(layout.scrollWidth <= layout.width && layout.scrollHeight <= layout.height,
      `${name}: the page is ${layout.scrollWidth}x${layout.scrollHeight}`);
    for (const button of layout.buttons)
      assert.ok(button.right <= layout.width && button.bottom <= layout.height, `${name}: ${button.id} at ${JSON.stringify(button)}`);
    assert.ok(layout.picture.height >= height / 3, `${name}: the picture is ${layout.picture.width}x${layout.picture.height}`);
    await context.close();
  }
});

// The layout shift from the page's start to its first prompt shown, with the picture presented
// and one more frame drawn. Every shift counts: no input comes before, and Chromium's touch
// emulation marks a phone's shifts as after input, which CLS would leave out.
async function layoutShiftToFirstPrompt(device) {
  const context = await session.browser.newContext(device);
  const { page, errors } = await watchedPage(context);
  await page.addInitScript(() => {
    window.layoutShift = 0;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.layoutShift += entry.value;
    }).observe({ type: 'layout-shift', buffered: true });
  });
  // A phone's slower processor, as a mobile audit takes it: a paint may come before the script.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await page.goto(session.base);
  await waitForWaits(page, 1);
  const shift = await page.evaluate(() => new Promise((resolve) =>
    requestAnimationFrame(() => requestAnimationFrame(() => resolve(window.layoutShift)))));
  assert.deepEqual(errors, []);
  await context.close();
  return shift;
}

test('the page has its layout before the program runs: no layout shift to speak of', async () => {
  for (const [name, device] of [['phone', phone], ['desktop', { viewport: { width: 1366, height: 768 } }]]) {
    const shift = await layoutShiftToFirstPrompt(device);
    console.log(`layout shift to the first prompt, ${name}: ${shift.toFixed(4)}`);
    assert.ok(shift < 0.05, `${name}: layout shift ${shift}`);
  }
});

test('the page describes itself: its description, one main landmark, a heading, a maskable icon', async () => {
  const { page, context } = await openAtFirstWait(session);
  const found = await page.evaluate(async () => ({
    description: document.querySelector('meta[name="description"]')?.content ?? '',
    mains: document.querySelectorAll('main').length,
    heading: document.querySelector('main h1')?.textContent,
    pictureInMain: document.querySelector('main #frame') !== null,
    manifest: await (await fetch(document.querySelector('link[rel="manifest"]').href)).json(),
  }));
  assert.match(found.description, /triangle/);
  assert.equal(found.mains, 1);
  assert.equal(found.heading, 'KESTREL4');
  assert.ok(found.pictureInMain);
  const maskable = found.manifest.icons.find((icon) => icon.purpose === 'maskable');
  assert.ok(maskable, 'a maskable icon');
  const icon = await page.request.get(session.base + maskable.src);
  assert.equal(icon.status(), 200);
  assert.equal(icon.headers()['content-type'], 'image/png');
  await context.close();
});

// The window's rule, run by the page on the same table as desktop_test's: each size's scale.
const wholeScaleRows = readFileSync(resolve(projectRoot, 'tests/whole_scale_sizes.tsv'), 'utf8').split('\n')
  .filter((line) => line !== '' && !line.startsWith('#'))
  .map((line) => { const [width, height, scale, why] = line.split('\t'); return { width: Number(width), height: Number(height), scale, why }; });

test('the page takes the window\'s whole scale on the shared table of sizes, and shows it', async () => {
  const { page, context } = await openAtFirstWait(session, '', { viewport: { width: 1400, height: 1200 } });
  assert.ok(wholeScaleRows.length > 0);
  for (const row of wholeScaleRows) {
    const scale = await page.evaluate(([width, height]) => kestrelPage.scaleWithin(width, height), [row.width, row.height]);
    const fit = Math.min(row.width / 640, row.height / 480);
    assert.equal(row.scale === 'fit' ? scale === fit : scale === Number(row.scale), true,
      `${row.width}x${row.height} (${row.why}): ${scale}`);
  }
  // A tall tab: the width's fit is 2.19, and the canvas itself is shown at 2, sharp.
  const shown = await page.evaluate(() => {
    const canvas = document.querySelector('#frame canvas:not([hidden])');
    return { id: canvas.id, width: canvas.getBoundingClientRect().width };
  });
  assert.deepEqual(shown, { id: 'screen', width: 1280 });
  await context.close();
});

// The inked pixels of the prompt's glyphs that leave no ink where the shown picture holds them:
// a column or row that the scale drops shows here.
async function lostGlyphPixels(page) {
  const shown = page.locator('#frame canvas:not([hidden])');
  const image = (await shown.screenshot()).toString('base64');
  return page.evaluate(async (base64) => {
    const source = document.getElementById('screen');
    const picture = source.getContext('2d').getImageData(0, 0, source.width, source.height);
    const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))]));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    canvas.getContext('2d').drawImage(bitmap, 0, 0);
    const seen = canvas.getContext('2d').getImageData(0, 0, bitmap.width, bitmap.height);
    const scale = seen.width / picture.width;
    const brightness = (image, x, y) => Math.max(...image.data.slice((y * image.width + x) * 4, (y * image.width + x) * 4 + 3));
    const lost = [];
    for (let y = 11 * 16; y < 13 * 16; y += 1) {  // the prompt's two text rows
      for (let x = 0; x < picture.width; x += 1) {
        if (brightness(picture, x, y) === 0) continue;
        let kept = false;
        for (let sy = Math.floor(y * scale); sy < Math.min(seen.height, Math.ceil((y + 1) * scale)) && !kept; sy += 1)
          for (let sx = Math.floor(x * scale); sx < Math.min(seen.width, Math.ceil((x + 1) * scale)) && !kept; sx += 1)
            kept = brightness(seen, sx, sy) > 8;  // a trace, where a dropped one leaves black
        if (!kept) lost.push(`(${x}, ${y})`);
      }
    }
    return { scale, lost };
  }, image);
}

test('under one device pixel per picture pixel the prompt keeps every glyph column', async () => {
  for (const viewport of [{ width: 600, height: 560 }, { width: 390, height: 844 }]) {
    const { page, context } = await openAtFirstWait(session, '', { viewport, deviceScaleFactor: 1 });
    const { scale, lost } = await lostGlyphPixels(page);
    assert.ok(scale < 1, `scale ${scale}`);
    assert.equal(lost.length, 0, `${viewport.width}x${viewport.height} at ${scale}: ${lost.slice(0, 8).join(' ')}`);
    await context.close();
  }
});

test('after one visit the page loads and runs with the server gone', async () => {
  const server = await serveFolder(resolve(projectRoot, 'build-web'));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const context = await session.browser.newContext({ viewport: { width: 1400, height: 1100 } });
  const { page, errors } = await watchedPage(context);
  await page.goto(base);
  await until(page, () => navigator.serviceWorker.controller !== null);
  const names = await page.evaluate(() => caches.keys());
  assert.equal(names.length, 1);
  assert.match(names[0], /^kestrel4-[0-9a-f]{16}$/);
  server.close();
  server.closeAllConnections();
  await page.goto(`${base}?pace=100000`);
  for (let wait = 1; wait <= 3; wait += 1) {
    await waitForWaits(page, wait);
    await page.keyboard.press('a');
  }
  assert.equal(await waitForEnd(page), 'ended with exit code 0');
  assert.deepEqual(errors, []);
  await context.close();
});
