// The viewer's page in headless Chromium, measured, not judged: the median
// time from a change of R1 to the frame that shows it (change-to-screen), on
// every grid, for the circle and a polygon; and with --lighthouse, the
// Lighthouse performance score on a phone. The page is the static site (the
// WebAssembly build's web/ folder, default build/wasm/web), served by a
// plain static server.
//   node bench/web.mjs [SITE] [--changes N] [--lighthouse]
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { serveStatic } from '../tests/wasm/static-server.mjs';

const root = fileURLToPath(new URL('..', import.meta.url));
const args = process.argv.slice(2);
const option = name => { const k = args.indexOf(name); return k < 0 ? null : args.splice(k, 2)[1]; };
const changes = Number(option('--changes') ?? 41);
const lighthouse = args.includes('--lighthouse') && args.splice(args.indexOf('--lighthouse'), 1);
const site = path.resolve(args[0] ?? path.join(root, 'build/wasm/web'));

const { server, base } = await serveStatic({ '/': site });
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const page = await browser.newPage({ viewport: { width: 1200, height: 760 } });
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

console.log('change-to-screen, median of', changes, 'changes of R1 (ms):');
for (const aspect of [0, 1, 2]) {
  for (const columns of [0, 5]) {
    await page.goto(`${base}/?Aspect%20rate=${aspect}&Columns=${columns}`);
    await page.waitForFunction(() => window.velornView?.draws > 0);
    const times = [];
    for (let k = 0; k < changes; ++k) {
      times.push(await page.evaluate(value => new Promise(resolve => {
        document.addEventListener('velorn-drawn', event => resolve(event.detail.ms), { once: true });
        const field = document.getElementById('setting-R1');
        field.focus();
        field.value = String(value);
        field.dispatchEvent(new Event('input'));
        // A typed value is applied on Enter.
        field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      }), 15 + (k % 20) * 0.5));
    }
    await page.waitForFunction(() => window.velornView.last.grid);
    const grid = await page.evaluate(() => window.velornView.last.grid);
    console.log(`  Aspect rate ${aspect} (${grid ? `${grid.RowCount} x ${grid.ColumnCount}` : '?'}), Columns ${columns}: ` +
                `${median(times).toFixed(1)} (fastest ${Math.min(...times).toFixed(1)}, slowest ${Math.max(...times).toFixed(1)})`);
  }
}
await browser.close();

if (lighthouse) {
  const run = spawnSync(path.join(root, 'node_modules/.bin/lighthouse'), [
    `${base}/`, '--only-categories=performance', '--form-factor=mobile', '--output=json', '--quiet',
    '--chrome-flags=--headless=new --no-sandbox --disable-gpu --disable-dev-shm-usage', '--output-path=stdout'],
    { env: { ...process.env, CHROME_PATH: '/usr/bin/chromium' }, maxBuffer: 1 << 28 });
  if (run.status !== 0) {
    console.log('lighthouse failed:', run.stderr.toString().slice(-2000));
  } else {
    const report = JSON.parse(run.stdout.toString());
    const audit = name => report.audits[name]?.displayValue;
    console.log(`Lighthouse performance (mobile): ${Math.round(report.categories.performance.score * 100)}; ` +
                `first contentful paint ${audit('first-contentful-paint')}, largest ${audit('largest-contentful-paint')}, ` +
                `total blocking time ${audit('total-blocking-time')}, speed index ${audit('speed-index')}`);
  }
}
server.close();
