// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A static server for the page's folder on 127.0.0.1, for scripts/web and the browser tests: any
// static server does, as the page needs no special header. Usage: node serve.mjs DIR [PORT]
// Every request is hostile until checked: a path that is no valid escape is 400, anything that
// does not resolve to a regular file inside the folder (links followed) is 404, and no request
// can end the process. Files are streamed, so memory grows with the connections, not the files.
import { createServer } from 'node:http';
import { open, realpath } from 'node:fs/promises';
import { constants, realpathSync } from 'node:fs';
import { extname, isAbsolute, relative, resolve, sep } from 'node:path';
import { pipeline } from 'node:stream/promises';
import { fileURLToPath } from 'node:url';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.gz': 'application/gzip',
  '.webmanifest': 'application/manifest+json',
};

// The page's own policy (index.html carries it as a <meta>: a page test keeps the two alike), with
// frame-ancestors, which only a header can set, and the other headers that keep a page from being
// sniffed or framed by another site: a page of this origin may frame it (embed.html).
const safeHeaders = {
  'Content-Security-Policy': "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; " +
    "style-src 'self' 'unsafe-inline'; img-src 'self' blob:; connect-src 'self'; object-src 'none'; " +
    "base-uri 'none'; frame-ancestors 'self'",
  'X-Content-Type-Options': 'nosniff',
  'X-Frame-Options': 'SAMEORIGIN',
  'Referrer-Policy': 'no-referrer',
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Resource-Policy': 'same-origin',
  'Cache-Control': 'no-store',
};

// The page in a frame of a page of its own origin, so that a test can drive it as a guest. It is
// the server's, not the site's: the site holds the page alone.
const embedPath = '/embed.html';
const embedPage = `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>KESTREL4 in a frame</title>
<link rel="icon" type="image/png" href="favicon.png">
<style>html, body { margin: 0; height: 100%; background: #333; } iframe { display: block; width: 90%; height: 90%; margin: 2% auto; border: 0; }</style>
</head>
<body><iframe src="./" title="KESTREL4" allow="fullscreen"></iframe></body>
</html>
`;

// A chunk of a file in flight; with the socket's own buffer, about what each connection holds.
const streamChunkBytes = 16 * 1024;

class Refusal extends Error {
  constructor(status, headers = {}) {
    super(String(status));
    this.status = status;
    this.headers = headers;
  }
}

// The request's path, decoded: 400 for an escape that is not UTF-8 or that names a NUL.
function decodedPath(url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    throw new Refusal(400);
  }
  if (path.includes('\0')) throw new Refusal(400);
  return path.endsWith('/') ? `${path}index.html` : path;
}

function inside(folder, file) {
  const path = relative(folder, file);
  return path !== '' && path !== '..' && !path.startsWith(`..${sep}`) && !isAbsolute(path);
}

// The file that `path` names under `base` once every link is followed; 404 outside it.
async function fileOf(base, path) {
  const named = resolve(base, `.${path}`);
  if (!inside(base, named)) throw new Refusal(404);
  let file;
  try {
    file = await realpath(named);
  } catch {
    throw new Refusal(404);
  }
  if (!inside(base, file)) throw new Refusal(404);
  return file;
}

// The open file and its size, or 404 for anything but a regular file. Opening without blocking
// and checking what was opened: a FIFO's plain open waits for a writer, and four such waits took
// every thread of Node's file system pool, so that the server answered nothing more.
async function openRegularFile(file) {
  let handle;
  try {
    handle = await open(file, constants.O_RDONLY | constants.O_NONBLOCK);
  } catch {
    throw new Refusal(404);  // gone meanwhile, or not readable
  }
  const stats = await handle.stat().catch(() => null);
  if (!stats?.isFile()) {
    await handle.close();
    throw new Refusal(404);
  }
  return { handle, size: stats.size };
}

function send(request, response, type, body) {
  response.writeHead(200, { ...safeHeaders, 'Content-Type': type, 'Content-Length': Buffer.byteLength(body) });
  response.end(request.method === 'HEAD' ? undefined : body);
}

async function answer(base, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') throw new Refusal(405, { Allow: 'GET, HEAD' });
  const path = decodedPath(request.url);
  if (path === embedPath) {
    send(request, response, contentTypes['.html'], embedPage);
    return;
  }
  const file = await fileOf(base, path);
  const { handle, size } = await openRegularFile(file);
  response.writeHead(200, { ...safeHeaders, 'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream',
    'Content-Length': size });
  if (request.method === 'HEAD' || size === 0) {
    await handle.close();
    response.end();
    return;
  }
  // The bytes that Content-Length promised, however the file changes meanwhile; the stream closes
  // the file at its end or when the client goes.
  await pipeline(handle.createReadStream({ start: 0, end: size - 1, highWaterMark: streamChunkBytes }), response);
}

// A client may send requests before the answers to the ones before come back (pipelining), but
// each answer then waits in memory, its file open, until those before it are sent: one that sent
// many and read nothing held hundreds of megabytes. One with more than this many unanswered loses
// its connection; a browser sends one at a time.
const unansweredRequestsPerConnection = 32;
const unanswered = new WeakMap();  // socket -> its requests not yet answered

// Whether the connection may have this request answered: false once it has too many waiting.
function takesAnotherRequest(request, response) {
  const { socket } = request;
  const waiting = (unanswered.get(socket) ?? 0) + 1;
  unanswered.set(socket, waiting);
  response.once('close', () => unanswered.set(socket, unanswered.get(socket) - 1));
  if (waiting <= unansweredRequestsPerConnection) return true;
  socket.destroy();
  return false;
}

// Serves the files under `root`; resolves to the server once it listens (port 0: any free port).
export function serveFolder(root, port = 0, host = '127.0.0.1') {
  const base = realpathSync(resolve(root));
  const server = createServer((request, response) => {
    if (!takesAnotherRequest(request, response)) return;
    answer(base, request, response).catch((error) => {
      if (response.headersSent) {
        response.destroy();
        return;
      }
      const refusal = error instanceof Refusal ? error : new Refusal(500);
      response.writeHead(refusal.status, { ...safeHeaders, ...refusal.headers }).end();
    });
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done(server));
  });
}

// An argument as the messages show it: its control bytes escaped, as \x1b.
const shown = (text) => `'${text.replace(/[\x00-\x1f\x7f]/g, (c) => `\\x${c.charCodeAt(0).toString(16).padStart(2, '0')}`)}'`;

// Why the server could not start, in one line.
function startFailure(error, root, host, port) {
  if (error.syscall !== 'listen') return `cannot serve the folder ${shown(root)} (${error.code ?? error.message})`;
  if (error.code === 'EADDRINUSE') return `port ${port} on ${host} is in use: choose another (scripts/web --port N)`;
  if (error.code === 'EACCES') return `port ${port} on ${host} is not open to this user: choose one above 1023`;
  return error.message;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, port = '8000', ...rest] = process.argv.slice(2);
  const usage = 'usage: node serve.mjs DIR [PORT]  (PORT: 0 to 65535; 0: any free one)';
  const wrong = !root || rest.length > 0 ? usage
    : !/^[0-9]{1,5}$/.test(port) || Number(port) > 65535 ? `the port is 0 to 65535, not ${shown(port)}` : null;
  if (wrong) {
    console.error(`serve.mjs: ${wrong}`);
    process.exit(2);
  }
  const host = '127.0.0.1';
  try {
    const server = await serveFolder(root, Number(port), host);
    console.log(`KESTREL4 is served on http://${host}:${server.address().port}/ (Ctrl+C stops it)`);
  } catch (error) {
    console.error(`serve.mjs: ${startFailure(error, root, host, Number(port))}`);
    process.exit(1);
  }
}
