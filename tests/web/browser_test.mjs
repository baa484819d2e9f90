// The page in Debian's Chromium: the canvas at each wait against the headless platform's picture,
// the end during the triangle, the discarded keys, the screenshot, and the idle wait.
// Run: node --test browser_test.mjs, with build-web/ built and REFERENCE_PICTURES naming the
// folder of kestrel4-headless --wait-pictures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import { startPage, openAtFirstWait, pageRecord, mainThreadMeter, waitForWaits, waitForEnd } from './page_driver.mjs';

const references = process.env.REFERENCE_PICTURES;
let session;

before(async () => {
  assert.ok(references, 'REFERENCE_PICTURES must name the headless pictures');
  session = await startPage();
});
after(async () => session?.close());

// The first pixel where the canvas differs from a PNG (a URL, or bytes as a data URL), or null.
async function firstDifference(page, expectedUrl, actualUrl = null) {
  return page.evaluate(async ([expected, actual]) => {
    async function pixelsOf(url) {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return { width: image.width, height: image.height, data: context.getImageData(0, 0, image.width, image.height).data };
    }
    const want = await pixelsOf(expected);
    const screen = document.getElementById('screen');
    const got = actual ? await pixelsOf(actual)
      : { width: screen.width, height: screen.height,
          data: screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data };
    if (want.width !== got.width || want.height !== got.height)
      return `size ${got.width}x${got.height}, expected ${want.width}x${want.height}`;
    for (let at = 0; at < want.data.length; at += 4) {
      for (let channel = 0; channel < 4; channel += 1) {
        if (want.data[at + channel] !== got.data[at + channel]) {
          const pixel = at / 4;
          const rgba = (d) => Array.from(d.slice(at, at + 4)).join(',');
          return `(${pixel % want.width}, ${Math.floor(pixel / want.width)}): ${rgba(got.data)}, expected ${rgba(want.data)}`;
        }
      }
    }
    return null;
  }, [expectedUrl, actualUrl]);
}

const reference = (n) => `data:image/png;base64,${readFileSync(`${references}/wait-${n}.png`).toString('base64')}`;

test('the canvas equals the headless picture at each of the three waits, and the run ends with exit code 0', async () => {
  const { page, context, errors } = await openAtFirstWait(session);
  for (let wait = 1; wait <= 3; wait += 1) {
    await waitForWaits(page, wait);
    assert.equal(await firstDifference(page, reference(wait)), null, `wait ${wait}`);
    await page.keyboard.press('a');
  }
  assert.equal(await waitForEnd(page), 'ended, exit code 0');
  assert.deepEqual(errors, []);
  await context.close();
});

test('two keys at the first prompt end the run during the triangle; the button runs it again', async () => {
  const { page, context } = await openAtFirstWait(session);
  // Both in one task: the second waits in the queue when the triangle's first poll comes.
  await page.evaluate(() => {
    for (const code of ['KeyA', 'KeyB'])
      document.dispatchEvent(new KeyboardEvent('keydown', { code, key: code.at(-1).toLowerCase(), bubbles: true }));
  });
  assert.equal(await waitForEnd(page), 'ended, exit code 0');
  assert.equal((await pageRecord(page)).waits, 1, 'the run never reached the pattern prompt');
  await page.click('#run-again');
  await page.waitForFunction(() => kestrelPage.record.runs === 2 && kestrelPage.record.waits === 1, null, { polling: 10 });
  assert.equal(await firstDifference(page, reference(1)), null, 'run again: the first prompt afresh');
  await context.close();
});

test('keys that pollKey discards, and the page\'s own keys, do not end a wait', async () => {
  const { page, context } = await openAtFirstWait(session);
  const discarded = ['Alt+Escape', 'Alt+Backspace', 'Alt+Semicolon', 'Numpad5', 'Control+Pause', 'Control+ArrowUp',
    'Shift', 'Control', 'Alt+Enter', 'PrintScreen'];
  for (const key of discarded) await page.keyboard.press(key);
  await page.waitForTimeout(200);
  assert.equal(await page.textContent('#status'), 'running');
  assert.equal(await firstDifference(page, reference(1)), null, 'still the first prompt');
  await page.keyboard.press('a');
  await waitForWaits(page, 2);
  assert.equal(await firstDifference(page, reference(2)), null);
  await context.close();
});

test('PrintScreen downloads the exact picture as kestrel4-0001.png, the button the next one', async () => {
  const { page, context } = await openAtFirstWait(session);
  await page.keyboard.press('a');
  await waitForWaits(page, 2);
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('PrintScreen')]);
  assert.equal(download.suggestedFilename(), 'kestrel4-0001.png');
  const bytes = await readFile(await download.path());
  assert.equal(await firstDifference(page, reference(2), `data:image/png;base64,${bytes.toString('base64')}`), null);
  const [second] = await Promise.all([page.waitForEvent('download'), page.click('#screenshot')]);
  assert.equal(second.suggestedFilename(), 'kestrel4-0002.png');
  assert.equal(await page.textContent('#status'), 'running', 'the keys never reached the program');
  await context.close();
});

test('a wrong pace is refused with the command line\'s error', async () => {
  const context = await session.browser.newContext();
  const page = await context.newPage();
  await page.goto(`${session.base}?pace=0`);
  const status = await waitForEnd(page);
  assert.match(status, /--pace.*\n?ended, exit code 2$/s);
  await context.close();
});

test('?pace draws the lines as paced, and a key while they are drawn ends the run', async () => {
  const { page, context } = await openAtFirstWait(session, '?pace=4000');  // the triangle in 3 s
  await page.keyboard.press('a');
  await page.waitForTimeout(500);
  assert.equal((await pageRecord(page)).waits, 1, 'still drawing the triangle');
  assert.notEqual(await firstDifference(page, reference(1)), null, 'part of the triangle is on the canvas');
  await page.keyboard.press('b');
  assert.equal(await waitForEnd(page), 'ended, exit code 0');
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
