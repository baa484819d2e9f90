// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// The page's server under many requests at once for its largest file: the server's peak resident
// memory (VmHWM) and what it keeps afterwards (VmRSS), with every reply checked whole.
// Usage: node serve_memory.mjs SITE FILE [CONNECTIONS]   e.g. build-web kestrel4-1.0.tar.gz 2000
import { spawn } from 'node:child_process';
import { statSync, readFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const [site, file, connectionsText = '2000'] = process.argv.slice(2);
const connections = Number(connectionsText);
const size = statSync(join(site, file)).size;
const serve = fileURLToPath(new URL('../../platform/web/serve.mjs', import.meta.url));

const server = spawn(process.execPath, [serve, site, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const [firstLine] = await createInterface({ input: server.stdout })[Symbol.asyncIterator]().next()
  .then(({ value }) => [value]);
const port = Number(/:([0-9]+)\//.exec(firstLine)[1]);
const memory = (field) => Number(new RegExp(`${field}:\\s+([0-9]+) kB`).exec(readFileSync(`/proc/${server.pid}/status`, 'utf8'))[1]);
const before = memory('VmRSS');

// One request; resolves to the bytes of the body received.
function fetchWhole() {
  return new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1');
    let head = '';
    let body = -1;
    socket.on('data', (chunk) => {
      if (body >= 0) {
        body += chunk.length;
        return;
      }
      head += chunk.toString('latin1');
      const end = head.indexOf('\r\n\r\n');
      if (end >= 0) body = head.length - end - 4;
    });
    socket.on('error', fail);
    socket.on('end', () => done(body));
    socket.write(`GET /${file} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
  });
}

const started = performance.now();
const bodies = await Promise.all(Array.from({ length: connections }, fetchWhole));
const seconds = (performance.now() - started) / 1000;
const whole = bodies.filter((bytes) => bytes === size).length;
console.log(`figure serve_replies_whole ${whole} of ${connections} (${size} bytes each, ${seconds.toFixed(1)} s)`);
console.log(`figure serve_rss_before_mb ${(before / 1024).toFixed(1)}`);
console.log(`figure serve_peak_rss_mb ${(memory('VmHWM') / 1024).toFixed(1)}`);
console.log(`figure serve_rss_after_mb ${(memory('VmRSS') / 1024).toFixed(1)}`);
server.kill();
process.exitCode = whole === connections ? 0 : 1;
