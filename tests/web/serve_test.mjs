// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page's server against hostile requests: a site folder beside a secret one whose name starts
// with the site's (as build-web-cmake/ sits beside build-web/), and a link out of the site.
// Run: node --test serve_test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveFolder } from '../../platform/web/serve.mjs';

const secret = 'the secret beside the site';
let folder;
let server;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'kestrel4-serve-'));
  mkdirSync(join(folder, 'site'));
  mkdirSync(join(folder, 'site-cmake'));
  writeFileSync(join(folder, 'site', 'index.html'), '<!DOCTYPE html><title>site</title>');
  writeFileSync(join(folder, 'site-cmake', 'secret.txt'), secret);
  symlinkSync(join(folder, 'site-cmake'), join(folder, 'site', 'out'));
  server = await serveFolder(join(folder, 'site'));
});
after(() => {
  server?.close();
  rmSync(folder, { recursive: true, force: true });
});

// One request with its request line exactly as given (no client tidies it): the status and body.
function request(target, method = 'GET') {
  return new Promise((done, fail) => {
    const socket = connect(server.address().port, '127.0.0.1');
    let reply = '';
    socket.setEncoding('latin1');
    socket.on('data', (chunk) => { reply += chunk; });
    socket.on('error', fail);
    socket.setTimeout(5000, () => fail(new Error(`no answer to ${target}`)));
    socket.on('end', () => {
      const [head, ...body] = reply.split('\r\n\r\n');
      done({ status: Number(head.split(' ')[1]), head, body: body.join('\r\n\r\n') });
    });
    socket.write(`${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`, 'latin1');
  });
}

test('hostile paths: a bad escape is 400, anything outside the site 404, and the server carries on', async () => {
  const cases = [
    ['/%E0%A4%A', 400],                               // a cut UTF-8 escape
    ['/%', 400],
    ['/%zz', 400],
    ['/%C0%AE%C0%AE/site-cmake/secret.txt', 400],     // overlong dots
    ['/index.html%00.png', 400],                      // a NUL
    ['/..%2fsite-cmake%2fsecret.txt', 404],           // the sibling whose name starts with the site's
    ['/%2e%2e%2fsite-cmake%2fsecret.txt', 404],
    ['/../site-cmake/secret.txt', 404],
    ['/..%2f..%2f..%2f..%2fetc%2fpasswd', 404],
    ['/%2fetc%2fpasswd', 404],
    ['/..%5csite-cmake%5csecret.txt', 404],           // a backslash is a name's character here
    ['/out/secret.txt', 404],                         // a link out of the site
    ['/out/', 404],
    ['http://127.0.0.1/..%2fsite-cmake%2fsecret.txt', 404],
    ['*', 404],
    ['/missing.js', 404],
  ];
  for (const [target, status] of cases) {
    const reply = await request(target);
    assert.equal(reply.status, status, target);
    assert.ok(!reply.body.includes(secret), target);
  }
  assert.equal((await request('/', 'POST')).status, 405);
  assert.equal((await request('/')).status, 200, 'still serving');
});

test('a file of the site comes with its type and the page\'s safe headers', async () => {
  for (const [target, method, body] of [['/', 'GET', '<!DOCTYPE html><title>site</title>'], ['/index.html', 'HEAD', '']]) {
    const reply = await request(target, method);
    assert.equal(reply.status, 200, target);
    assert.equal(reply.body, body, target);
    assert.match(reply.head, /\r\ncontent-type: text\/html; charset=utf-8\r\n/i);
    assert.match(reply.head, /\r\ncontent-security-policy: default-src 'self';[^\r]*frame-ancestors 'none'\r\n/i);
    assert.match(reply.head, /\r\nx-content-type-options: nosniff\r\n/i);
    assert.match(reply.head, /\r\nx-frame-options: DENY\r\n/i);
  }
});
