// Copyright (C) 2026 The KESTREL4 developers
// SPDX-License-Identifier: GPL-2.0-or-later

// A static server for the page's folder on 127.0.0.1, for scripts/web and the browser tests: any
// static server does, as the page needs no special header. Usage: node serve.mjs DIR [PORT]
// Every request is hostile until checked: a path that is no valid escape is 400, anything that
// does not resolve to a file inside the folder (links followed) is 404, and no request can end
// the process.
import { createServer } from 'node:http';
import { readFile, realpath } from 'node:fs/promises';
import { realpathSync } from 'node:fs';
import { extname, isAbsolute, relative, resolve, sep } from 'node:path';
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
// framed or sniffed.
const safeHeaders = {
  'Content-Security-Policy': "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; " +
    "style-src 'self' 'unsafe-inline'; img-src 'self' blob:; connect-src 'self'; object-src 'none'; " +
    "base-uri 'none'; frame-ancestors 'none'",
  'X-Content-Type-Options': 'nosniff',
  'X-Frame-Options': 'DENY',
  'Referrer-Policy': 'no-referrer',
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Resource-Policy': 'same-origin',
  'Cache-Control': 'no-store',
};

class Refusal extends Error {
  constructor(status) {
    super(String(status));
    this.status = status;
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

async function answer(base, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') throw new Refusal(405);
  const file = await fileOf(base, decodedPath(request.url));
  let body;
  try {
    body = await readFile(file);
  } catch {
    throw new Refusal(404);  // a folder, or gone meanwhile
  }
  response.writeHead(200, { ...safeHeaders, 'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream',
    'Content-Length': body.length });
  response.end(request.method === 'HEAD' ? undefined : body);
}

// Serves the files under `root`; resolves to the server once it listens (port 0: any free port).
export function serveFolder(root, port = 0, host = '127.0.0.1') {
  const base = realpathSync(resolve(root));
  const server = createServer((request, response) => {
    answer(base, request, response).catch((error) => {
      if (response.headersSent) {
        response.destroy();
        return;
      }
      response.writeHead(error instanceof Refusal ? error.status : 500, safeHeaders).end();
    });
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => done(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, port = '8000'] = process.argv.slice(2);
  if (!root || !/^[0-9]{1,5}$/.test(port) || Number(port) > 65535) {
    console.error('usage: node serve.mjs DIR [PORT]  (PORT: 0 to 65535)');
    process.exit(2);
  }
  const server = await serveFolder(root, Number(port));
  console.log(`KESTREL4 is served on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops it)`);
}
