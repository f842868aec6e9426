// A plain static file server for the tests, as any web host is: each path
// prefix maps to a folder, files are sent as they are with their media
// type, nothing is generated; like many hosts, it sends FILE.gz in FILE's
// place to a browser that takes gzip, when the folder has one. Resolves to
// the server and its address.
import http from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.wasm': 'application/wasm', '.ini': 'text/plain',
  '.svg': 'image/svg+xml', '.png': 'image/png',
};

export function serveStatic(routes) {
  const server = http.createServer(async (request, response) => {
    try {
      const url = new URL(request.url, 'http://localhost');
      const name = decodeURIComponent(url.pathname);
      const prefix = Object.keys(routes).filter(p => name.startsWith(p)).sort((a, b) => b.length - a.length)[0];
      if (prefix === undefined || name.includes('..')) throw Object.assign(new Error('not found'), { code: 'ENOENT' });
      let file = path.join(routes[prefix], name.slice(prefix.length));
      if ((await stat(file)).isDirectory()) file = path.join(file, 'index.html');
      const headers = { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream', 'Vary': 'Accept-Encoding' };
      let body;
      if (/\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
        body = await readFile(`${file}.gz`).catch(() => null);
        if (body) headers['Content-Encoding'] = 'gzip';
      }
      body ??= await readFile(file);
      response.writeHead(200, headers);
      response.end(body);
    } catch (error) {
      response.writeHead(error.code === 'ENOENT' ? 404 : 500, { 'Content-Type': 'text/plain' });
      response.end(String(error.message));
    }
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () =>
    resolve({ server, base: `http://127.0.0.1:${server.address().port}` })));
}
