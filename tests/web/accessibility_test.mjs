// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page through axe-core's rules of WCAG 2.2 A and AA and its best practices, in each state a
// visitor meets: the first prompt on a desktop and on a phone, fullscreen and back, the end, and
// the page as a guest in a frame, a small one too. Run: node --test accessibility_test.mjs, with
// build-web/ built.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { startPage, openAtFirstWait, watchedPage, until, waitForWaits, waitForEnd } from './page_driver.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const rules = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
let session;

before(async () => { session = await startPage(); });
after(async () => session?.close());

// Each violation as "rule: the elements", axe loaded into every frame so that it looks into them.
async function violations(page) {
  for (const frame of page.frames()) await frame.evaluate(axeSource);
  const result = await page.evaluate((values) => axe.run(document, { runOnly: { type: 'tag', values }, iframes: true }),
    rules);
  return result.violations.map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`);
}

for (const [name, device] of [['a desktop', undefined], ['a phone', phone]]) {
  test(`on ${name} the page breaks no rule at the first prompt, in fullscreen and out, and at the end`, async () => {
    const { page, context } = await openAtFirstWait(session, '', device);
    assert.deepEqual(await violations(page), [], 'at the first prompt');
    await page.click('#fullscreen');
    await until(page, () => document.fullscreenElement?.id === 'frame');
    assert.deepEqual(await violations(page), [], 'in fullscreen');
    await page.evaluate(() => document.exitFullscreen());
    await until(page, () => document.fullscreenElement === null);
    assert.deepEqual(await violations(page), [], 'after fullscreen');
    await page.focus('#frame');
    for (const wait of [2, 3]) {
      await page.keyboard.press('Space');
      await waitForWaits(page, wait);
    }
    await page.keyboard.press('Space');
    await waitForEnd(page);
    assert.deepEqual(await violations(page), [], 'at the end');
    await context.close();
  });
}

test('as a guest in a frame, a small one too, the page and its host break no rule', async () => {
  const context = await session.browser.newContext({ viewport: { width: 1400, height: 1100 } });
  const { page } = await watchedPage(context);
  await page.goto(`${session.base}embed.html`);
  await until(page, () => document.querySelector('iframe')?.contentDocument?.getElementById('status') != null);
  const guest = page.frames().find((frame) => frame !== page.mainFrame());
  await waitForWaits(guest, 1);
  assert.deepEqual(await violations(page), [], 'in the full frame');
  await page.evaluate(() => Object.assign(document.querySelector('iframe').style, { width: '400px', height: '250px' }));
  await until(guest, () => matchMedia('(max-height: 300px)').matches);
  assert.deepEqual(await violations(page), [], 'in a 400 × 250 frame');
  await context.close();
});
