// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page's recording in Debian's Chromium, decoded by Pillow (tests/web/gif_frames.py):
// ?record=1 at full speed gives the frames of the headless program's own recording, and the Record
// button, pressed during a paced run (with a key in the same turn) and again, gives a whole GIF of
// the 16 colours that starts on the picture shown at the press, with no delay under 2 cs; the
// warm-up at the first prompt changes none of it. Run: node --test recording_test.mjs, with
// build-web/ built and REFERENCE_RECORDING naming the file of kestrel4-headless --record (no pace).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { resolve } from 'node:path';
import { projectRoot, startPage, openAtFirstWait, pageRecord, until, waitForWaits, waitForEnd } from './page_driver.mjs';

const reference = process.env.REFERENCE_RECORDING;
let session;

before(async () => {
  assert.ok(reference, 'REFERENCE_RECORDING must name the headless recording');
  session = await startPage();
});
after(async () => session?.close());

// Debian's python3, whose Pillow is python3-pil.
const decode = (path) =>
  JSON.parse(execFileSync('/usr/bin/python3', [resolve(projectRoot, 'tests/web/gif_frames.py'), path], { encoding: 'utf8' }));

const palette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

function assertValidRecording(decoded) {
  assert.deepEqual(decoded.palette, palette, 'one table of the 16 colours');
  assert.equal(decoded.loop, 0, 'loops for ever');
  decoded.frames.forEach((frame, number) => {
    assert.deepEqual(frame.size, [640, 480], `frame ${number}: the picture's size`);
    assert.ok(frame.delay >= 20, `frame ${number}: a delay of ${frame.delay} ms`);
  });
}

// A wait held this long before its key, so that its frame is told from the drawing's by its delay.
const heldWaitMs = 400;

// Holds each of the three waits for heldWaitMs before its key; the last key ends the run and
// downloads the recording.
async function holdEachWaitToTheEnd(page) {
  for (let wait = 1; wait <= 3; wait += 1) {
    await waitForWaits(page, wait);
    await page.waitForTimeout(heldWaitMs);
    if (wait < 3) await page.keyboard.press('a');
  }
  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('a')]);
  return download;
}

test('?record=1 at full speed gives the headless recording\'s frames, downloaded at the end', async () => {
  const { page, context, errors } = await openAtFirstWait(session, '?record=1');
  assert.match(await page.title(), /\u25CF REC/, 'the mark in the title while recording');
  const download = await holdEachWaitToTheEnd(page);
  assert.equal(await waitForEnd(page), 'ended with exit code 0');
  assert.equal(download.suggestedFilename(), 'kestrel4-0001.gif');
  assert.equal(await page.title(), 'KESTREL4', 'the mark gone with the recording');
  const decoded = decode(await download.path());
  assertValidRecording(decoded);
  // The page's clock is real, the headless program's virtual: their delays differ. A frame held
  // less than the waits is one that the browser's turn showed during a long drawing (a loaded
  // machine), where the headless program's lines take no time.
  const waits = decoded.frames.filter((frame) => frame.delay >= heldWaitMs);
  assert.ok(decoded.frames.every((frame) => waits.includes(frame) || frame.delay < heldWaitMs));
  assert.deepEqual(waits.map((frame) => frame.indices), decode(reference).frames.map((frame) => frame.indices));
  assert.deepEqual(errors, [], 'no error and no violation of the page\'s policy');
  await context.close();
});

test('Record during a paced run and again downloads the drawing from the prompt on, the mark meanwhile', async () => {
  const { page, context, errors } = await openAtFirstWait(session, '?pace=20000');
  const downloads = [];
  page.on('download', (download) => downloads.push(download));
  assert.equal(await page.getAttribute('#record', 'aria-pressed'), 'false');
  // The click and the key in one turn of the page: the triangle's first lines come within 2 cs of
  // the start, and the prompt shown at the click must still be the file's first frame.
  await page.evaluate(() => {
    document.getElementById('record').click();
    document.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyA', key: 'a', bubbles: true }));
  });
  assert.match(await page.title(), /\u25CF REC/);
  assert.equal(await page.getAttribute('#record', 'aria-pressed'), 'true');
  await waitForWaits(page, 2);
  await page.waitForTimeout(heldWaitMs);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#record')]);
  assert.equal(download.suggestedFilename(), 'kestrel4-0001.gif');
  assert.equal(await page.title(), 'KESTREL4');
  const decoded = decode(await download.path());
  assertValidRecording(decoded);
  const headless = decode(reference).frames.map((frame) => frame.indices);
  const frames = decoded.frames.map((frame) => frame.indices);
  assert.equal(frames[0], headless[0], 'the first prompt, shown when Record was pressed');
  assert.equal(frames.at(-1), headless[1], 'the pattern prompt, shown when it was pressed again');
  // 12,024 lines at 20,000 a second: 0.6 s of drawing, in frames of at least 2 cs.
  assert.ok(frames.length > 10, `${frames.length} frames`);
  for (let wait = 2; wait <= 3; wait += 1) {
    await waitForWaits(page, wait);
    await page.keyboard.press('a');
  }
  assert.equal(await waitForEnd(page), 'ended with exit code 0');
  assert.equal(downloads.length, 1, 'nothing more to download at the end');
  assert.equal(await page.isDisabled('#record'), true, 'no recording outside a run');
  assert.deepEqual(errors, [], 'no error and no violation of the page\'s policy');
  await context.close();
});

test('the warm-up at the first prompt shows and changes nothing: Record after it gives the headless frames', async () => {
  const { page, context, errors } = await openAtFirstWait(session);
  await until(page, () => kestrelPage.record.warmUps === 1);
  // Record takes the program's picture as the canvas's: after the warm-up, still the prompt.
  await page.click('#record');
  const download = await holdEachWaitToTheEnd(page);
  assert.equal(await waitForEnd(page), 'ended with exit code 0');
  const decoded = decode(await download.path());
  assertValidRecording(decoded);
  const waits = decoded.frames.filter((frame) => frame.delay >= heldWaitMs);
  assert.deepEqual(waits.map((frame) => frame.indices), decode(reference).frames.map((frame) => frame.indices));
  assert.equal((await pageRecord(page)).warmUps, 1, 'once a page');
  assert.deepEqual(errors, [], 'no error and no violation of the page\'s policy');
  await context.close();
});
