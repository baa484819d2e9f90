// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page's server against hostile requests: a site folder beside a secret one whose name starts
// with the site's (as build-web-cmake/ sits beside build-web/), a link out of the site, a FIFO
// and a folder in it. Run: node --test serve_test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveFolder } from '../../platform/web/serve.mjs';

const secret = 'the secret beside the site';
// Larger than a chunk of the server's stream, and no text: every byte must arrive in order.
const tarball = randomBytes(300 * 1024 + 7);
let folder;
let server;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'kestrel4-serve-'));
  mkdirSync(join(folder, 'site'));
  mkdirSync(join(folder, 'site-cmake'));
  writeFileSync(join(folder, 'site', 'index.html'), '<!DOCTYPE html><title>site</title>');
  writeFileSync(join(folder, 'site-cmake', 'secret.txt'), secret);
  symlinkSync(join(folder, 'site-cmake'), join(folder, 'site', 'out'));
  writeFileSync(join(folder, 'site', 'kestrel4-1.0.tar.gz'), tarball);
  execFileSync('mkfifo', [join(folder, 'site', 'pipe')]);
  mkdirSync(join(folder, 'site', 'folder'));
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
    ['/folder', 404],
    ['/folder/', 404],
  ];
  for (const [target, status] of cases) {
    const reply = await request(target);
    assert.equal(reply.status, status, target);
    assert.ok(!reply.body.includes(secret), target);
  }
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS']) {
    const refused = await request('/', method);
    assert.equal(refused.status, 405, method);
    assert.match(refused.head, /\r\nallow: GET, HEAD\r\n/i, method);
  }
  assert.equal((await request('/')).status, 200, 'still serving');
});

// A FIFO's plain open waits for a writer, and a few such waits once held every thread that Node
// reads files with: more requests than it has threads, then one for a file.
test('a FIFO is no file: 404 at once, however often, and the server goes on serving', async () => {
  const replies = await Promise.all(Array.from({ length: 12 }, () => request('/pipe')));
  assert.deepEqual(replies.map((reply) => reply.status), Array(12).fill(404));
  assert.equal((await request('/index.html')).status, 200);
});

// Each pipelined answer waited in memory, its file open, until those before it were sent: four
// clients that sent requests without end and read nothing held 1.3 GB, and new clients were reset.
test('a client that pipelines requests without reading loses its connection, and the server goes on', async () => {
  const socket = connect(server.address().port, '127.0.0.1');
  const closed = new Promise((done, fail) => {
    socket.on('close', done);
    socket.setTimeout(10000, () => {
      socket.destroy();
      fail(new Error('the connection stayed open'));
    });
  });
  socket.on('error', () => {});  // the reset of a connection closed with requests unread
  socket.write('GET /kestrel4-1.0.tar.gz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'.repeat(1000), 'latin1');
  await closed;
  assert.equal((await request('/index.html')).status, 200);
});

test('a file of the site comes whole, with its type and the page\'s safe headers', async () => {
  const page = '<!DOCTYPE html><title>site</title>';
  const binary = tarball.toString('latin1');
  for (const [target, method, type, body, length] of [
    ['/', 'GET', 'text/html; charset=utf-8', page, page.length],
    ['/index.html', 'HEAD', 'text/html; charset=utf-8', '', page.length],
    ['/kestrel4-1.0.tar.gz', 'GET', 'application/gzip', binary, tarball.length],
    ['/kestrel4-1.0.tar.gz', 'HEAD', 'application/gzip', '', tarball.length],
  ]) {
    const reply = await request(target, method);
    const name = `${method} ${target}`;
    assert.equal(reply.status, 200, name);
    assert.ok(reply.body === body, `${name}: ${reply.body.length} bytes, not the ${body.length} expected`);
    assert.match(reply.head, new RegExp(`\r\ncontent-length: ${length}\r\n`, 'i'), name);
    assert.match(reply.head, new RegExp(`\r\ncontent-type: ${type.replace('/', '\\/')}\r\n`, 'i'), name);
    // Framed by a page of its own origin alone.
    assert.match(reply.head, /\r\ncontent-security-policy: default-src 'self';[^\r]*frame-ancestors 'self'\r\n/i);
    assert.match(reply.head, /\r\nx-content-type-options: nosniff\r\n/i);
    assert.match(reply.head, /\r\nx-frame-options: SAMEORIGIN\r\n/i);
  }
});

test('the server\'s own embed.html frames the page at its own origin', async () => {
  const reply = await request('/embed.html');
  assert.equal(reply.status, 200);
  assert.match(reply.head, /\r\ncontent-type: text\/html; charset=utf-8\r\n/i);
  assert.match(reply.body, /<iframe src="\.\/"/);
});

test('the command names a busy port or a wrong one in one line, no stack', async () => {
  const serve = fileURLToPath(new URL('../../platform/web/serve.mjs', import.meta.url));
  const site = join(folder, 'site');
  for (const [port, status, message] of [
    [String(server.address().port), 1, /^serve\.mjs: port [0-9]+ on 127\.0\.0\.1 is in use: choose another/],
    ['65536', 2, /^serve\.mjs: the port is 0 to 65535, not '65536'\n$/],
    ['80\x1b', 2, /^serve\.mjs: the port is 0 to 65535, not '80\\x1b'\n$/],
  ]) {
    const run = spawnSync(process.execPath, [serve, site, port], { encoding: 'utf8', timeout: 20000 });
    assert.equal(run.status, status, port);
    assert.equal(run.stderr.split('\n').filter((line) => line !== '').length, 1, run.stderr);
    assert.match(run.stderr, message);
  }
});

test('scripts/web refuses a wrong argument in one line and its usage, before it builds', () => {
  const script = fileURLToPath(new URL('../../scripts/web', import.meta.url));
  for (const [args, message] of [
    [['--port', '65536'], "the port is 0 to 65535, not '65536'"],
    [['--port', '8o00'], "the port is 0 to 65535, not '8o00'"],
    [['--port'], '--port needs a number'],
    [['--port', '8000', '--bogus\x1b'], "unknown argument '--bogus\\x1b'"],
  ]) {
    const run = spawnSync(script, args, { encoding: 'utf8', timeout: 20000 });
    const [error, usage, ...rest] = run.stderr.split('\n');
    assert.equal(run.status, 2, args.join(' '));
    assert.equal(error, `scripts/web: ${message}`);
    assert.match(usage, /^usage: scripts\/web .*--port N/);
    assert.deepEqual(rest, ['']);
  }
});
