// The WebAssembly build (the npm package in VELORN_NPM: build-wasm/npm)
// against the Linux module (VELORN_HOST: the Linux velorn beside its
// Velorn.qdx), bit for bit, in node and in Debian's Chromium (headless,
// driven by Playwright): every case of the differential corpus in every
// locale separator the module supports, the sine and cosine of the hardest
// arguments (VELORN_TRIG_BITS: velorn_trig_bits), the mesh files; and the
// package with three.js in both.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

import { meshDifferences, recordDifferences, trigDifferences, withoutVersion } from './same-bits.mjs';
import { serveStatic } from './static-server.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const host = process.env.VELORN_HOST;
const npm = process.env.VELORN_NPM;
const trigBits = process.env.VELORN_TRIG_BITS;
const corpus = path.join(root, 'tests/corpus');
const worstCases = path.join(root, 'tests/data/trig-worst-cases');

// The locales of the tests and the separator the module reads in each (a
// full stop, a comma, and U+066B, which is beyond ASCII).
const LOCALES = [['C.UTF-8', '.'], ['de_DE.UTF-8', ','], ['ps_AF.UTF-8', '\u066b']];

const sha256 = bytes => createHash('sha256').update(bytes).digest();
const hexSha = bytes => createHash('sha256').update(bytes).digest('hex');

let work, cases, trig, meshFiles, velorn;

// What the Linux module gives, taken once.
before(async () => {
  assert.ok(host && npm && trigBits, 'VELORN_HOST, VELORN_NPM and VELORN_TRIG_BITS name the builds');
  work = mkdtempSync(path.join(os.tmpdir(), 'velorn-wasm-'));
  const zeroMask = path.join(work, 'zero.mask');
  writeFileSync(zeroMask, Buffer.alloc(257 * 257));
  const dump = path.join(work, 'linux.bin');
  cases = [];
  for (const file of readdirSync(corpus).filter(f => f.endsWith('.ini')).sort()) {
    const name = file.slice(0, -4);
    const maskFile = path.join(corpus, `${name}.mask`);
    const mask = existsSync(maskFile) ? maskFile : null;
    for (const [locale, separator] of LOCALES) {
      execFileSync(host, ['dump', path.join(corpus, file), '--fill', '165', '--keep-mask', mask ?? zeroMask, '-o', dump],
                   { env: { ...process.env, LC_ALL: locale, LANG: locale }, stdio: ['ignore', 'ignore', 'inherit'] });
      cases.push({ name, separator, ini: readFileSync(path.join(corpus, file)), mask: mask && readFileSync(mask),
                   sha256: hexSha(readFileSync(dump)) });
    }
  }
  trig = execFileSync(trigBits, [worstCases], { maxBuffer: 1 << 26 });
  // The mesh files of a few rings, as velorn run writes them.
  meshFiles = [];
  const rings = {
    defaults: {},
    pentagon: { 'Aspect rate': 1, Columns: 5, Twsit: 1, Crystallized: 1 },
    hexagon: { 'Aspect rate': 2, Columns: 6, Twsit: 2, Crystallized: 0, R1: 12.5 },
    knot: { Type: 1, Count: 3, R1: 30, R2: 8 },
  };
  for (const [name, settings] of Object.entries(rings)) {
    const ini = path.join(work, `${name}.ini`);
    writeFileSync(ini, `[Setup]\n${Object.entries(settings).map(([k, v]) => `${k}=${v}`).join('\n')}\n`);
    for (const format of ['obj', 'stl', 'ply', 'glb', '3mf', 'json']) {
      const out = path.join(work, `${name}.${format}`);
      execFileSync(host, ['run', ini, '-o', out], { env: { ...process.env, LC_ALL: 'C.UTF-8' }, stdio: 'ignore' });
      meshFiles.push({ name, settings, format, sha256: hexSha(withoutVersion(format, new Uint8Array(readFileSync(out)))) });
    }
  }
  velorn = await import(pathToFileURL(path.join(npm, 'index.js')).href);
  await velorn.load();
}, { timeout: 600000 });

after(() => { if (work) rmSync(work, { recursive: true, force: true }); });

test('node: every corpus case in every locale gives the Linux module\'s record, byte for byte', async () => {
  assert.ok(cases.length >= 3 * 100);
  assert.deepEqual(await recordDifferences(velorn, cases, sha256), []);
});

test('node: the sine and cosine of the hardest arguments are the Linux module\'s', () => {
  const { checked, differences } = trigDifferences(velorn, new Uint8Array(trig));
  assert.ok(checked > 1000);
  assert.deepEqual(differences, []);
});

test('node: the mesh files are the ones velorn run writes (but for the version GLB and 3MF name)', async () => {
  assert.deepEqual(await meshDifferences(velorn, meshFiles, sha256), []);
});

test('node: execute, readSettings and writeSettings follow the module\'s rules', () => {
  const file = '[Setup]\nAspect rate=1\nR1=12,5\nColumns=4\nTwist=2\n';
  const ring = velorn.execute(file, { separator: ',' });
  assert.equal(ring.rowCount, 65);
  assert.equal(ring.columnCount, 17);
  assert.equal(ring.points.length, 65 * 17 * 3);
  // Points[0][0], the top of the tube: (0, c, a + b) with R1 12.5 read with a comma.
  assert.deepEqual([...ring.points.slice(0, 3)], [0, 0.9921875 - (12.5 / 128 + 10 / 128), 12.5 / 128 + 10 / 128]);
  assert.ok(ring.findings.some(f => f.includes('Twist') && f.includes('Twsit')));
  // Under a full stop, 12,5 does not convert and R1 keeps its default.
  assert.equal(velorn.readSettings(file).settings.R1, 20);
  assert.equal(velorn.readSettings(file, { separator: ',' }).settings.R1, 12.5);
  const written = new TextDecoder().decode(velorn.writeSettings({ R1: 12.5, Crystallized: false }, ','));
  assert.match(written, /^\[Setup\]\r?\n/);
  assert.match(written, /R1=12,5/);
  assert.match(written, /Crystallized=0/);
  assert.throws(() => velorn.writeSettings({ Twist: 1 }), /Twist/);
  // A keep mask is honoured by a polygon's points.
  const keep = new Uint8Array(257 * 257);
  keep[1] = 1;
  const kept = velorn.execute('[Setup]\nColumns=4\n', { keep });
  assert.equal(kept.keep[1], 1);
  assert.deepEqual([...kept.points.slice(3, 6)], [0, 0, 0]);
});

test('node: the TypeScript declarations name what core.js and index.js export, and no more', async () => {
  const declared = file => [...readFileSync(path.join(npm, file), 'utf8').matchAll(/^export (?:const|function|class) (\w+)/gm)]
    .map(match => match[1]);
  const core = await import(pathToFileURL(path.join(npm, 'core.js')).href);
  assert.deepEqual(declared('core.d.ts').sort(), Object.keys(core).sort());
  assert.deepEqual([...declared('core.d.ts'), ...declared('velorn.d.ts')].sort(), Object.keys(velorn).sort());
});

test('node: VelornGeometry is a three.js BufferGeometry like TorusKnotGeometry', async () => {
  const THREE = await import(pathToFileURL(path.join(root, 'node_modules/three/build/three.module.js')).href);
  const settings = { 'Aspect rate': 1, Columns: 5 };
  const geometry = new velorn.VelornGeometry(settings, 20);
  assert.ok(geometry instanceof THREE.BufferGeometry);
  assert.equal(geometry.type, 'VelornGeometry');
  assert.equal(geometry.parameters.settings.Columns, 5);
  assert.equal(geometry.parameters.creaseAngle, 20);
  for (const [name, size] of [['position', 3], ['normal', 3], ['uv', 2]]) assert.equal(geometry.getAttribute(name).itemSize, size);
  assert.ok(geometry.index.count > 0 && geometry.index.count % 3 === 0);
  const json = geometry.toJSON();
  const again = velorn.VelornGeometry.fromJSON(json);
  assert.deepEqual(again.parameters, geometry.parameters);
  assert.deepEqual(again.getAttribute('position').array, geometry.getAttribute('position').array);
  // The positions are the module's points, as 32-bit floats.
  const ring = velorn.execute(new TextDecoder().decode(velorn.writeSettings(settings)));
  const points = new Set();
  for (let k = 0; k < ring.points.length; k += 3) points.add([0, 1, 2].map(c => Math.fround(ring.points[k + c])).join());
  const positions = geometry.getAttribute('position').array;
  for (let k = 0; k < positions.length; k += 3) assert.ok(points.has([...positions.slice(k, k + 3)].join()));
});

test('Chromium: the same bits, the same files, and VelornGeometry with three.js', { timeout: 600000 }, async () => {
  const { server, base } = await serveStatic({ '/npm/': npm, '/three/': path.join(root, 'node_modules/three'),
                                              '/': path.join(root, 'tests/wasm') });
  const profile = mkdtempSync(path.join(os.tmpdir(), 'velorn-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  try {
    const page = context.pages()[0] ?? await context.newPage();
    const problems = [];
    page.on('pageerror', error => problems.push(error.message));
    await page.goto(`${base}/page.html`);
    const toArray = bytes => bytes && [...bytes];
    const result = await page.evaluate(async ({ cases, trig, meshFiles }) => {
      const velorn = await import('/npm/index.js');
      const checks = await import('/same-bits.mjs');
      const THREE = await import('three');
      await velorn.load();
      const sha256 = async bytes => crypto.subtle.digest('SHA-256', bytes);
      const geometry = new velorn.VelornGeometry({ Columns: 3 });
      return {
        records: await checks.recordDifferences(velorn, cases.map(c => ({ ...c, ini: new Uint8Array(c.ini),
          mask: c.mask && new Uint8Array(c.mask) })), sha256),
        trig: checks.trigDifferences(velorn, new Uint8Array(trig)),
        meshes: await checks.meshDifferences(velorn, meshFiles, sha256),
        three: geometry instanceof THREE.BufferGeometry && geometry.index.count > 0 &&
          new THREE.Mesh(geometry, new THREE.MeshStandardMaterial()).geometry === geometry,
      };
    }, { cases: cases.map(c => ({ ...c, ini: toArray(c.ini), mask: toArray(c.mask) })), trig: [...trig], meshFiles });
    assert.deepEqual(problems, []);
    assert.deepEqual(result.records, []);
    assert.ok(result.trig.checked > 1000);
    assert.deepEqual(result.trig.differences, []);
    assert.deepEqual(result.meshes, []);
    assert.equal(result.three, true);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
    server.close();
  }
});

test('Chromium: the static site draws, writes downloads and opens files with no velorn process', { timeout: 300000 }, async () => {
  const site = path.join(npm, '..', 'web');
  const { server, base } = await serveStatic({ '/': site });
  const profile = mkdtempSync(path.join(os.tmpdir(), 'velorn-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium', headless: true, acceptDownloads: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  try {
    const page = context.pages()[0] ?? await context.newPage();
    const problems = [];
    page.on('pageerror', error => problems.push(error.message));
    await page.goto(`${base}/?Aspect%20rate=1&Columns=5`);
    await page.waitForFunction(() => window.velornView?.last?.findings, null, { timeout: 60000 });
    const last = await page.evaluate(() => window.velornView.last);
    assert.equal(last.drawnBy, 'WebAssembly');
    assert.deepEqual(last.grid, { RowCount: 65, ColumnCount: 17 });
    assert.ok(last.vertices > 0);
    assert.match(await page.textContent('#module'), /WebAssembly/);
    // The downloads are the writers' files for what is shown.
    const shown = { 'Aspect rate': 1, Columns: 5 };
    const downloaded = async extension => {
      const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#download-${extension}`)]);
      return new Uint8Array(readFileSync(await download.path()));
    };
    for (const [extension, expected] of [['obj', velorn.writeMesh('obj', shown)], ['ini', velorn.writeSettings(shown)]])
      assert.deepEqual(await downloaded(extension), expected, extension);
    // A mesh has the normals of the crease angle the ring is drawn with.
    await page.$eval('#crease', c => { c.value = '0'; c.dispatchEvent(new Event('input', { bubbles: true })); });
    const sharp = velorn.writeMesh('obj', shown, { creaseAngle: 0 });
    assert.notDeepEqual(sharp, velorn.writeMesh('obj', shown));
    assert.deepEqual(await downloaded('obj'), sharp);
    assert.throws(() => velorn.writeMesh('obj', shown, { creaseAngle: 200 }), /crease '200' is not an angle in degrees/);
    // A settings file opened in the page is read by the module's reader there.
    const file = path.join(work, 'opened.ini');
    writeFileSync(file, '[Setup]\nColumns=6\nTwist=1\n');
    await page.setInputFiles('#file', file);
    await page.waitForFunction(() => window.velornView.last.query.includes('Columns=6') && window.velornView.last.findings,
                               null, { timeout: 60000 });
    const opened = await page.evaluate(() => window.velornView.last.findings);
    assert.ok(opened.some(f => f.includes('Twist') && f.includes('Twsit')), JSON.stringify(opened));
    assert.deepEqual(problems, []);
    // A summaries' worker that cannot load is said, not waited for.
    await page.route('**/worker.js', route => route.abort());
    await page.goto(`${base}/`);
    await page.waitForFunction(() => document.getElementById('status').textContent !== '', null, { timeout: 60000 });
    assert.match(await page.textContent('#status'), /worker/);
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
    server.close();
  }
});
