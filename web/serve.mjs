// A small static server for the page: the files of web/ and, from the
// emscripten build, the engine module (mavik.js, mavik.wasm). It listens on
// the loopback address only.
//
//   node web/serve.mjs [--port 8080] [--module-dir build-web/web]
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const pageDir = path.dirname(fileURLToPath(import.meta.url));
const moduleFiles = new Set(['mavik.js', 'mavik.wasm']);
const types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

function resolve(moduleDir, urlPath) {
  let name;
  try {
    name = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (name === '/') name = '/index.html';
  const base = path.basename(name);
  if (moduleFiles.has(base) && name === `/${base}`) return path.join(moduleDir, base);
  const file = path.resolve(pageDir, '.' + name);
  // Only the page's own files, never anything above web/.
  if (!file.startsWith(pageDir + path.sep) || !types[path.extname(file)]) return null;
  return file;
}

// Starts the server; resolves with it once it listens (port 0: any free port).
export function startServer({ port = 8080, moduleDir, host = '127.0.0.1' }) {
  const server = http.createServer((request, response) => {
    const file = resolve(moduleDir, request.url);
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
      return;
    }
    if (!file) {
      response.writeHead(404).end('not found');
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end('not found');
        return;
      }
      // Cross-origin isolated, so that the page may share memory with its
      // workers: the analysis's stop is a flag the searching worker reads.
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)],
        'Cache-Control': 'no-cache',
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
      });
      response.end(request.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, host, () => done(server));
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const { values } = parseArgs({
    options: {
      port: { type: 'string', default: '8080' },
      'module-dir': { type: 'string', default: path.join(pageDir, '..', 'build-web', 'web') },
    },
  });
  const moduleDir = path.resolve(values['module-dir']);
  if (!fs.existsSync(path.join(moduleDir, 'mavik.wasm'))) {
    console.error(`no engine module in ${moduleDir}: build it first (web/serve.sh does)`);
    process.exit(1);
  }
  const server = await startServer({ port: Number(values.port), moduleDir });
  console.log(`mavik: open http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
