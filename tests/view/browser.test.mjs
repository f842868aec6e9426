// `velorn view` in a real browser: Debian's Chromium, headless, driven by
// Playwright. VELORN_HOST names the built velorn (velorn.exe with
// VELORN_WINE_RUN naming the script that runs it under Wine).
// VELORN_VIEW_SCREENSHOTS, when set, names the folder to save the README's
// pictures of the page to, at a desktop and a phone width.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import validator from 'gltf-validator';

const host = process.env.VELORN_HOST;
const wine = process.env.VELORN_WINE_RUN;
const example = fileURLToPath(new URL('../../examples/ring.ini', import.meta.url));  // Type 1, Count 3

// A file name as the host sees it: under Wine, through the drive that maps
// the Unix root (a bare "/" would read as an option there).
const hostPath = file => (wine ? `Z:${file.replaceAll('/', '\\')}` : file);

// Starts `velorn view`; resolves when it prints its address.
function startServer(args, env = {}) {
  const [command, prefix] = wine ? [wine, [host]] : [host, []];
  const child = spawn(command, [...prefix, 'view', '--port', '0', ...args], { env: { ...process.env, ...env } });
  let output = '';
  const exited = new Promise(resolve => child.on('exit', (code, signal) => resolve({ code, signal, output })));
  const url = new Promise((resolve, reject) => {
    child.stdout.on('data', data => {
      output += data;
      const match = /http:\/\/\S+\//.exec(output);
      if (match) resolve(match[0]);
    });
    child.stderr.on('data', data => { output += data; });
    exited.then(() => reject(new Error(`velorn view ended: ${output}`)));
  });
  return { child, url, exited, said: () => output };
}

function runHost(args) {
  return wine ? execFileSync(wine, [host, ...args]) : execFileSync(host, args);
}

let server, base, context, page, profile;
const problems = [];

before(async () => {
  server = startServer([hostPath(example)]);
  base = await server.url;
  profile = mkdtempSync(path.join(os.tmpdir(), 'velorn-chromium-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1200, height: 760 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  // No step has a deadline of its own: a busy or sanitized machine is slow,
  // not wrong. CTest's timeout for the whole file, scaled to the build mode,
  // is what stops a hang.
  context.setDefaultTimeout(0);
  page = context.pages()[0] ?? await context.newPage();
  page.on('console', message => { if (message.type() === 'error') problems.push(message.text()); });
  page.on('pageerror', error => problems.push(error.message));
  page.on('requestfailed', request => problems.push(`${request.url()}: ${request.failure()?.errorText}`));
});

after(async () => {
  if (server && !base) console.log(`velorn view gave no address; it said: ${JSON.stringify(server.said())}`);
  await context?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
  server?.child.kill();
});

// Opens the page at query and waits until it has drawn.
async function open(query = '') {
  await page.goto(`${base}${query}`);
  await page.waitForFunction(() => window.velornView?.draws > 0);
  return page.evaluate(() => window.velornView.last);
}

// Runs act, then waits for the page to draw the settings the address then holds.
async function afterChange(act) {
  const drawn = page.evaluate(() => new Promise(resolve =>
    document.addEventListener('velorn-drawn', event => resolve(event.detail), { once: true })));
  await act();
  return drawn;
}

// The share of the canvas's pixels that are not its background, from a
// screenshot the browser itself decodes.
async function ringCoverage() {
  const png = (await page.locator('#ring').screenshot()).toString('base64');
  const background = await page.evaluate(() => window.velornView.background());
  return page.evaluate(async ({ png, background }) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, image.width, image.height);
    let differing = 0;
    for (let k = 0; k < data.length; k += 4)
      if (Math.abs(data[k] - background[0]) + Math.abs(data[k + 1] - background[1]) + Math.abs(data[k + 2] - background[2]) > 24)
        differing += 1;
    return differing / (data.length / 4);
  }, { png, background });
}

test('the page draws the ring of the starting file without console errors', async () => {
  const drawn = await open();
  assert.equal(await page.inputValue('input[type=text][data-key="Type"]'), '1');
  assert.equal(await page.inputValue('input[type=text][data-key="Count"]'), '3');
  assert.deepEqual(drawn.grid, { RowCount: 33, ColumnCount: 33 });
  assert.equal(drawn.points, 32 * 32);
  assert.equal(await page.textContent('#points'), String(32 * 32));
  const coverage = await ringCoverage();
  assert.ok(coverage > 0.05 && coverage < 0.9, `the ring covers ${(coverage * 100).toFixed(1)}% of the canvas`);
  assert.match(page.url(), /\?Type=1&Aspect%20rate=0&Count=3&R1=24&R2=12&Columns=0&Twsit=0&Crystallized=1$/);
  assert.deepEqual(problems, []);
});

test('Columns 5 draws five corners a row, and the address keeps it', async () => {
  await open();
  const before = await page.evaluate(() => window.velornView.last.vertices);
  const drawn = await afterChange(() => page.selectOption('select[data-key="Columns"]', '5'));
  assert.equal(drawn.points, 32 * 5);             // crystallized: a row is its five corners
  assert.equal(drawn.triangles, 32 * 5 * 2);
  assert.notEqual(drawn.vertices, before);
  assert.equal(await page.textContent('#points'), '160');
  assert.match(page.url(), /Columns=5/);
  assert.ok(await ringCoverage() > 0.05);
  assert.deepEqual(problems, []);
});

test('an address with settings reproduces the view', async () => {
  const drawn = await open('?Columns=5&Twsit=2&Aspect%20rate=1');
  assert.deepEqual(drawn.grid, { RowCount: 65, ColumnCount: 17 });
  assert.equal(drawn.points, 64 * 5);
  assert.equal(await page.inputValue('select[data-key="Columns"]'), '5');
  assert.equal(await page.inputValue('input[type=text][data-key="Twsit"]'), '2');
  assert.equal(await page.inputValue('select[data-key="Aspect rate"]'), '1');
  assert.match(await page.textContent('#grid'), /65 × 17/);
  assert.deepEqual(problems, []);
});

const field = key => `input[type=text][data-key="${key}"]`;
// Types text into key's field in place of what it holds and presses Enter.
async function enter(key, text) {
  await page.fill(field(key), text);
  await page.press(field(key), 'Enter');
}
const why = key => page.textContent(`#setting-${key.replace(/\W+/g, '-')}-why`);
const findings = () => page.$$eval('#findings li', items => items.map(item => item.textContent));
const box = selector => page.locator(selector).boundingBox();

// The page at a desktop and a phone width: the ring gets the room, the
// controls sit beside or below it and can be hidden, nothing runs off the
// side.
test('the ring gets most of the screen at 1400 by 900 and at 400 by 800', async () => {
  try {
    for (const [width, height, name] of [[1400, 900, 'desktop'], [400, 800, 'phone']]) {
      await page.setViewportSize({ width, height });
      await open('?Columns=5&Twsit=2&Aspect%20rate=1');
      const ring = await box('#ring');
      const panel = await box('#panel');
      assert.ok(ring.width >= (width > 800 ? 900 : 300), `${name}: the canvas is ${ring.width} px wide`);
      assert.ok(ring.height >= 300, `${name}: the canvas is ${ring.height} px high`);
      if (width > 800) assert.ok(panel.x >= ring.x + ring.width - 1, `${name}: the controls are beside the ring`);
      else assert.ok(panel.y >= ring.y + ring.height - 1, `${name}: the controls are below the ring`);
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= width, `${name}: nothing runs off the side`);
      assert.ok(await ringCoverage() > 0.05, name);
      if (process.env.VELORN_VIEW_SCREENSHOTS)
        await page.screenshot({ path: path.join(process.env.VELORN_VIEW_SCREENSHOTS, `view-${name}.png`) });

      await page.click('#toggle');
      assert.equal(await page.isVisible('#panel'), false);
      assert.equal(await page.getAttribute('#toggle', 'aria-expanded'), 'false');
      await page.click('#toggle');
      assert.equal(await page.isVisible('#panel'), true);
    }
  } finally {
    await page.setViewportSize({ width: 1200, height: 760 });
  }
  assert.deepEqual(problems, []);
});

test('a number typed with a comma is the number meant; anything else says why and puts back the value', async () => {
  await open('?R1=24');
  let drawn = await afterChange(() => enter('R1', '24,5'));
  assert.match(drawn.query, /&R1=24\.5&/);
  assert.match(page.url(), /&R1=24\.5&/);
  assert.equal(await why('R1'), '');
  assert.equal(await page.inputValue(field('R1')), '24.5');

  const draws = await page.evaluate(() => window.velornView.draws);
  const entries = await page.evaluate(() => history.length);
  for (const [key, text, reason, was] of [['R1', 'abc', /not a number/, '24.5'], ['R1', '1,500', /could be 1500 or 1\.5/, '24.5'],
                                          ['Count', '4.5', /not a whole number/, '3'], ['Count', '24,5', /not a whole number/, '3']]) {
    await enter(key, text);
    assert.match(await why(key), reason, text);
    assert.match(await why(key), new RegExp(`“${text.replace('.', '\\.')}” is not taken: .*; ${key} stays ${was}$`), text);
    assert.equal(await page.inputValue(field(key)), was, 'the value from before the typing is back');
    assert.equal(await page.getAttribute(field(key), 'aria-invalid'), 'false', text);
  }
  assert.equal(await page.evaluate(() => window.velornView.draws), draws);
  assert.equal(await page.evaluate(() => history.length), entries);
  assert.match(page.url(), /&Count=3&R1=24\.5&/);

  drawn = await afterChange(() => enter('R1', '30'));
  assert.match(drawn.query, /&R1=30&/);
  assert.equal(await why('R1'), '');
  assert.match(await page.textContent('#separator'), /“\.”/);
  assert.deepEqual(problems, []);
});

// Resolves with the first drawing whose query matches pattern.
function drawnMatching(pattern) {
  return page.evaluate(source => new Promise(resolve => {
    const wanted = new RegExp(source);
    const listen = event => {
      if (!wanted.test(event.detail.query)) return;
      document.removeEventListener('velorn-drawn', listen);
      resolve(event.detail);
    };
    document.addEventListener('velorn-drawn', listen);
  }), pattern.source);
}

// What is drawn while a person types: nothing a keystroke at a time, the
// value once Enter is pressed, the field is left or the typing rests.
test('typing is drawn on Enter, on leaving and after a pause, never a keystroke at a time: 1,500 is never drawn as 1.5', async () => {
  await open('?R1=24');
  await page.evaluate(() => {
    window.drawnQueries = [];
    document.addEventListener('velorn-drawn', event => window.drawnQueries.push(event.detail.query));
  });
  const entries = await page.evaluate(() => history.length);
  await page.click(field('R1'), { clickCount: 3 });
  await page.keyboard.type('1,500');
  await page.keyboard.press('Tab');
  assert.match(await why('R1'), /^“1,500” is not taken: .*could be 1500 or 1\.5.*; R1 stays 24$/);
  assert.equal(await page.inputValue(field('R1')), '24');

  // A rest in the typing applies it, once. (On a busy machine a rest may
  // come after the first digit too, before the second.)
  await page.click(field('R2'), { clickCount: 3 });
  let drawn = drawnMatching(/&R2=15&/);
  await page.keyboard.type('15');
  await drawn;
  await page.keyboard.press('Enter');
  await page.click(field('Count'), { clickCount: 3 });
  drawn = drawnMatching(/&Count=1000000000&/);
  await page.keyboard.type('1e9');
  await drawn;
  assert.equal(await why('Count'), '“1e9” is taken as 1000000000');
  // The rows cannot follow so many windings: a finding, as velorn check says.
  assert.match(await page.textContent('#findings-region'),
               /the core winds 1999999999 times around the base circle, more than 32 rows can follow: the ring is drawn as with -1 winding/);
  await page.keyboard.press('Enter');
  const queries = await page.evaluate(() => window.drawnQueries);
  // "1,5" and "1,50" could still become "1,500": no rest applies them.
  assert.ok(!queries.some(q => /&R1=1\.5&/.test(q)), queries.join('\n'));
  assert.equal(queries.filter(q => /&Count=3&R1=24&R2=15&/.test(q)).length, 1, queries.join('\n'));
  assert.equal(await page.evaluate(() => history.length), entries + 2, 'one entry for R2, one for Count');
  assert.deepEqual(problems, []);
});

test('arrows, Shift and the wheel step a field; a run of steps is one history entry; each control resets on its own', async () => {
  await open('?R1=24&Count=3');
  const entries = () => page.evaluate(() => history.length);
  const start = await entries();
  await page.focus(field('Count'));
  let drawn = drawnMatching(/&Count=14&/);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Shift+ArrowUp');
  await drawn;
  assert.equal(await page.inputValue(field('Count')), '14');
  drawn = drawnMatching(/&Count=13&/);
  await page.mouse.move(...Object.values(await page.locator(field('Count')).boundingBox()).slice(0, 2).map(v => v + 5));
  await page.mouse.wheel(0, 100);
  await drawn;
  assert.equal(await entries(), start + 1, 'the steps are one entry');

  // Twenty presses on the R1 slider: one entry, one Back.
  await page.focus('input[type=range][data-key="R1"]');
  drawn = drawnMatching(/&R1=34&/);
  for (let k = 0; k < 20; ++k) await page.keyboard.press('ArrowRight');
  await drawn;
  assert.equal(await entries(), start + 2);
  drawn = drawnMatching(/&R1=24&/);
  await page.goBack();
  assert.match((await drawn).query, /&Count=13&R1=24&/);

  // R1's own reset puts back R1 alone.
  await afterChange(() => page.click('button.reset[data-key="Count"]'));
  drawn = await afterChange(() => page.click('button.reset[data-key="R1"]'));
  assert.match(drawn.query, /&Count=2&R1=20&/);
  assert.match(drawn.query, /^Type=1&/, 'the other keys keep their values');
  assert.deepEqual(problems, []);
});

// A phone held upright: whichever control is being edited, the ring keeps
// at least a third of the screen; hidden controls give it the screen; the
// downloads are in reach at every width.
test('at 360 by 740 the ring stays in view while each control is edited; Hide controls gives it the screen', async () => {
  try {
    await page.setViewportSize({ width: 360, height: 740 });
    await open('?Type=5');
    const controls = await page.$$('#panel input:not([type=file]), #panel select, #panel button, #panel a');
    assert.ok(controls.length >= 20, `${controls.length} controls`);
    for (const control of controls) {
      const name = await control.evaluate(c => c.id || c.dataset.key + ' ' + (c.type || c.tagName));
      // Scrolled as a person scrolls to it, to the middle of the screen, and as focus does.
      for (const reach of [c => c.scrollIntoView({ block: 'center' }), c => { window.scrollTo(0, 0); c.focus(); }]) {
        await control.evaluate(reach);
        const { ring, shown, seen } = await control.evaluate(c => {
          const box = document.getElementById('ring').getBoundingClientRect();
          const own = c.getBoundingClientRect();
          const middle = document.elementFromPoint(own.left + own.width / 2, own.top + own.height / 2);
          return { ring: Math.max(0, Math.min(box.bottom, innerHeight) - Math.max(box.top, 0)) / innerHeight,
                   shown: own.top >= 0 && own.bottom <= innerHeight, seen: middle === c || c.contains(middle) || middle?.htmlFor === c.id };
        });
        assert.ok(ring >= 1 / 3, `${name}: the ring has ${(ring * 100).toFixed(0)}% of the screen`);
        assert.ok(shown && seen, `${name}: the control itself is in view, not under the ring`);
      }
    }
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.click('#toggle');
    const ring = await box('#ring');
    const bar = await box('#bar');
    assert.ok(ring.y >= bar.y + bar.height - 1 && ring.y + ring.height >= 740 - 1, `the ring runs ${ring.y} to ${ring.y + ring.height}`);
    assert.equal(await page.evaluate(() => document.documentElement.scrollHeight), 740, 'nothing left to scroll to');
    assert.ok(await ringCoverage() > 0.05);
    await page.click('#toggle');

    for (const [width, height] of [[1440, 900], [768, 1024]]) {
      await page.setViewportSize({ width, height });
      const links = await page.$$eval('#downloads a', (as, h) => as.map(a => {
        const r = a.getBoundingClientRect();
        return r.top >= 0 && r.bottom <= h;
      }), height);
      assert.ok(links.length > 3 && links.every(Boolean), `${width} by ${height}: the download links are on screen`);
    }
  } finally {
    await page.setViewportSize({ width: 1200, height: 760 });
  }
  assert.deepEqual(problems, []);
});

// A phone's touch screen (a browser of its own, with touch): a swipe over
// the ring scrolls the page; after a tap on the ring one finger turns it,
// and a touch anywhere else gives the page its scrolling back.
test('on a touch screen a swipe over the ring scrolls the page until a tap on the ring starts orbiting', async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
                                          args: ['--headless', '--no-sandbox', '--disable-gpu'] });
  try {
    const phone = await browser.newPage({ viewport: { width: 360, height: 740 }, hasTouch: true, isMobile: true });
    await phone.goto(`${base}?Columns=5`);
    await phone.waitForFunction(() => window.velornView?.draws > 0, null, { timeout: 30000 });
    const cdp = await phone.context().newCDPSession(phone);
    const ring = await phone.locator('#ring').boundingBox();
    const [x, y] = [ring.x + ring.width / 2, ring.y + ring.height * 0.75];
    // One finger drawn 200 px up the screen.
    const swipe = async () => {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      for (let k = 1; k <= 10; ++k)
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y: y - 20 * k }] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    const camera = () => phone.evaluate(() => window.velornView.camera());
    const before = await camera();
    // Until the page stops, its fling included.
    const stopped = phone.evaluate(() => new Promise(resolve => addEventListener('scrollend', resolve, { once: true })));
    await swipe();
    await stopped;
    assert.ok(await phone.evaluate(() => scrollY) > 50, 'the swipe scrolled the page');
    assert.deepEqual(await camera(), before, 'and did not turn the ring');

    await phone.evaluate(() => window.scrollTo(0, 0));
    await phone.touchscreen.tap(x, y);
    assert.equal(await phone.evaluate(() => window.velornView.orbiting), true);
    assert.equal(await phone.$eval('#ring', c => getComputedStyle(c).touchAction), 'none');
    await swipe();
    await phone.waitForFunction(start => window.velornView.camera().some((v, k) => v !== start[k]), before, { timeout: 30000 });
    assert.equal(await phone.evaluate(() => scrollY), 0, 'orbiting turns the ring and does not scroll');

    const panel = await phone.locator('#panel .hint').first().boundingBox();
    await phone.touchscreen.tap(panel.x + 10, panel.y + 5);
    assert.equal(await phone.evaluate(() => window.velornView.orbiting), false);
    assert.equal(await phone.$eval('#ring', c => getComputedStyle(c).touchAction), 'pan-y');
  } finally {
    await browser.close();
  }
});

// Every control a finger or a pointer must hit is at least 24 by 24 px.
test('every target is at least 24 by 24 px, on a phone and a desktop', async () => {
  try {
    for (const [width, height] of [[360, 740], [1200, 760]]) {
      await page.setViewportSize({ width, height });
      await open();
      const small = await page.$$eval('button, input:not([type=file]), select, a[href]', items => items
        .filter(item => item.checkVisibility())
        .map(item => [item.id || `${item.dataset.key} ${item.type}`, item.getBoundingClientRect()])
        .filter(([, r]) => r.width < 24 || r.height < 24)
        .map(([name, r]) => `${name}: ${r.width.toFixed(0)} by ${r.height.toFixed(0)}`));
      assert.deepEqual(small, [], `${width} px`);
    }
  } finally {
    await page.setViewportSize({ width: 1200, height: 760 });
  }
});

test('the page follows the system into a dark theme and back', async () => {
  try {
    for (const scheme of ['dark', 'light']) {
      await page.emulateMedia({ colorScheme: scheme });
      await open();
      const [background, text] = await page.evaluate(() => [window.velornView.background(), getComputedStyle(document.body).color]);
      const light = background.reduce((a, b) => a + b) / 3;
      assert.ok(scheme === 'dark' ? light < 80 : light > 180, `${scheme}: the ring's background is ${background}`);
      const ink = text.match(/\d+/g).slice(0, 3).map(Number).reduce((a, b) => a + b) / 3;
      assert.ok(Math.abs(ink - light) > 120, `${scheme}: text ${text} on ${background}`);
      assert.ok(await ringCoverage() > 0.05, scheme);
    }
  } finally {
    await page.emulateMedia({ colorScheme: null });
  }
});

// The findings are a polite live region that changes only when they do; their
// number is on the ring; the crossing triangles are drawn over it.
test('findings are said when they change, counted on the ring, and the crossing triangles highlighted', async () => {
  let drawn = await open('?Type=5&Crystallized=2');
  const region = await page.$eval('#findings-region', r => [r.getAttribute('aria-live'), r.getAttribute('aria-atomic')]);
  assert.deepEqual(region, ['polite', 'true']);
  assert.equal(await page.$('#findings li') !== null, true);
  const said = await page.textContent('#findings-region');
  assert.match(said, /the tube passes through itself: \d+ of \d+ triangles/);
  assert.match(said, /the address: Crystallized '2' is taken as 1 \(on\): 0 switches it off, any other integer on/);
  assert.doesNotMatch(await page.textContent('main'), /\d ms\b/, 'no timings over the ring');
  assert.equal(await page.getAttribute('#status', 'role'), 'status');
  assert.equal(await page.textContent('#finding-count'), `${drawn.findings.length} findings`);
  assert.ok(await page.isVisible('#finding-count'));
  const crossing = (await (await fetch(new URL('/view.json?Type=5', base))).json()).crossingTriangles.length;
  assert.ok(crossing > 0);
  assert.equal(await page.evaluate(() => window.velornView.highlighted), crossing);
  await page.click('#crossing');
  assert.equal(await page.evaluate(() => window.velornView.highlighted), 0);
  await page.click('#crossing');

  // A change that leaves the findings as they were does not touch the region.
  await page.evaluate(() => {
    window.regionChanges = 0;
    new MutationObserver(records => { window.regionChanges += records.length; })
      .observe(document.getElementById('findings-region'), { subtree: true, childList: true, characterData: true });
  });
  drawn = await afterChange(() => enter('Twsit', '1'));  // the address's finding goes with the address
  assert.doesNotMatch(await page.textContent('#findings-region'), /the address/);
  await page.evaluate(() => { window.regionChanges = 0; });
  drawn = await afterChange(() => enter('Twsit', '2'));
  assert.equal(await page.evaluate(() => window.regionChanges), 0);
  drawn = await afterChange(() => enter('Type', '1'));
  assert.ok(await page.evaluate(() => window.regionChanges) > 0);
  assert.doesNotMatch(await page.textContent('#findings-region'), /passes through itself/);
  assert.equal(await page.evaluate(() => window.velornView.highlighted), 0);
  assert.deepEqual(problems, []);
});

test('the crease angle and the edges show what the surface is made of', async () => {
  await open();
  const first = await page.evaluate(() => window.velornView.last);
  assert.equal(first.crease, 30);
  assert.equal(await page.getAttribute('#crease', 'max'), '180');
  await page.check('#edges');
  assert.ok(await page.evaluate(() => window.velornView.edges) >= first.triangles);
  // A crease of 0 gives every triangle its own normals: three corners each.
  const drawn = drawnMatching(/./);
  await page.$eval('#crease', c => { c.value = '0'; c.dispatchEvent(new Event('input', { bubbles: true })); });
  const flat = await drawn;
  assert.equal(flat.crease, 0);
  // The meshes to download have the normals drawn; the settings file takes no crease.
  assert.match(await page.getAttribute('#download-obj', 'href'), /^\/mesh\.obj\?.*&crease=0$/);
  assert.doesNotMatch(await page.getAttribute('#download-ini', 'href'), /crease/);
  assert.ok(first.vertices < flat.vertices, `${first.vertices} vertices, ${flat.vertices} with sharp edges`);
  assert.ok(await page.evaluate(() => window.velornView.edges) >= flat.triangles);
  await page.uncheck('#edges');
  assert.equal(await page.evaluate(() => window.velornView.edges), 0);
  assert.equal((await fetch(new URL('/mesh.glb?crease=200', base))).status, 400);
  assert.deepEqual(problems, []);
});

// The same page with the module in WebAssembly: the ring drawn first, the
// summary after it from the worker, with the same findings and refusals.
test('with the module in WebAssembly: findings said and highlighted, the crease, a refused file, typing', async () => {
  const summarized = () => page.evaluate(() => new Promise(resolve =>
    document.addEventListener('velorn-summary', event => resolve(event.detail), { once: true })));
  await page.goto(`${base}?module=wasm&Type=5&Crystallized=2`);
  await page.waitForFunction(() => window.velornView?.last?.findings, null, { timeout: 30000 });
  const summary = await page.evaluate(() => window.velornView.last);
  assert.equal(summary.drawnBy, 'WebAssembly');
  // The address keeps asking for WebAssembly.
  assert.match(page.url(), /Type=5&.*&module=wasm$/);
  const said = await page.textContent('#findings-region');
  assert.match(said, /the tube passes through itself/);
  assert.match(said, /the address: Crystallized '2' is taken as 1 \(on\)/);
  assert.equal(await page.textContent('#finding-count'), `${summary.findings.length} findings`);
  assert.ok(await page.evaluate(() => window.velornView.highlighted) > 0);

  const ready = summarized();
  await page.$eval('#crease', c => { c.value = '0'; c.dispatchEvent(new Event('input', { bubbles: true })); });
  const flat = await ready;
  assert.ok(flat.crease === 0 && flat.vertices > summary.vertices, `${summary.vertices} vertices, ${flat.vertices} at 0°`);

  const said422 = page.waitForFunction(() => document.getElementById('status').textContent.startsWith('noise.bin'));
  await page.setInputFiles('#file', { name: 'noise.bin', mimeType: 'application/octet-stream', buffer: Buffer.from([0x41, 0, 0x3d, 0xff]) });
  await said422;
  assert.match(await page.textContent('#status'), /is not opened: .*not a settings file: it holds NUL bytes.*the ring is as it was$/);

  const entries = await page.evaluate(() => history.length);
  await enter('R1', '1,500');
  assert.match(await why('R1'), /could be 1500 or 1\.5.*; R1 stays 20$/, 'the default: the page is no view of a file');
  assert.equal(await page.evaluate(() => history.length), entries);
  assert.deepEqual(problems, []);
});

test('a link with mistakes still opens the page with the good keys applied and the mistakes as findings', async () => {
  const drawn = await open('?Twist=3&Columns=5&R1=abc&Count=2&Count=4');
  assert.equal(await page.locator('#settings .setting').count(), 8);
  assert.equal(await page.inputValue('select[data-key="Columns"]'), '5');
  assert.equal(await page.inputValue(field('Count')), '2');
  assert.equal(await page.inputValue(field('R1')), '24');
  assert.equal(drawn.points, 32 * 5);
  const listed = await findings();
  assert.ok(listed.includes('the address: Twist is not a key; did you mean Twsit?'), listed.join('\n'));
  assert.ok(listed.some(f => /R1 'abc' is not a number/.test(f)), listed.join('\n'));
  assert.ok(listed.some(f => /Count is given twice/.test(f)), listed.join('\n'));
  assert.equal((await fetch(new URL('/view.json?Twist=3', base))).status, 400);
  assert.deepEqual(problems, []);
});

test('a ring without triangles is a finding, as the status says', async () => {
  const drawn = await open('?R2=0');
  assert.equal(drawn.triangles, 0);
  const status = await page.textContent('#status');
  assert.match(status, /^nothing to draw: R2 is 0/);
  assert.ok((await findings()).includes(status.replace('nothing to draw: ', '')));
  assert.deepEqual(problems, [], 'the page does not ask for a mesh that cannot be had');
});

test('reset, Back and Forward step through settings; the ring stays framed', async () => {
  await open();
  const start = page.url();
  await afterChange(() => page.selectOption('select[data-key="Columns"]', '5'));
  const five = page.url();
  assert.match(five, /Columns=5/);

  let drawn = await afterChange(() => page.goBack());
  assert.equal(page.url(), start);
  assert.equal(await page.inputValue('select[data-key="Columns"]'), '0');
  assert.equal(drawn.points, 32 * 32);
  drawn = await afterChange(() => page.goForward());
  assert.equal(page.url(), five);
  assert.equal(drawn.points, 32 * 5);

  // A change that takes the ring out of view frames it again.
  const { fits, camera } = await page.evaluate(() => ({ fits: window.velornView.fits, camera: window.velornView.camera() }));
  await afterChange(() => enter('R1', '3000'));
  const { fits: refits, camera: moved } = await page.evaluate(() => ({ fits: window.velornView.fits, camera: window.velornView.camera() }));
  assert.equal(refits, fits + 1);
  assert.ok(Math.hypot(...moved.slice(0, 3)) > 30 * Math.hypot(...camera.slice(0, 3)), 'the camera steps back');
  assert.ok(await ringCoverage() > 0.001, 'the thin ring is in view');

  drawn = await afterChange(() => page.click('#reset'));
  const defaults = (await (await fetch(new URL('/view.json', base))).json()).keys;
  for (const { key, default: value } of defaults)
    assert.ok(page.url().includes(`${encodeURIComponent(key)}=${value}`), `${key} back to ${value}`);
  assert.equal(await page.inputValue(field('R1')), String(defaults.find(k => k.key === 'R1').default));
  await afterChange(() => page.goBack());
  assert.match(page.url(), /R1=3000/);
  assert.deepEqual(problems, []);
});

test('the arrow keys orbit the ring and F frames it', async () => {
  await open();
  const camera = () => page.evaluate(() => window.velornView.camera());
  const before = await camera();
  await page.focus('#ring');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowUp');
  const turned = await camera();
  assert.notDeepEqual(turned, before);
  const distance = p => Math.hypot(p[0] - p[3], p[1] - p[4], p[2] - p[5]);
  assert.ok(Math.abs(distance(turned) - distance(before)) < 1e-9 * distance(before), 'orbiting keeps the distance');
  const fits = await page.evaluate(() => window.velornView.fits);
  await page.keyboard.press('f');
  const framed = await camera();
  assert.equal(await page.evaluate(() => window.velornView.fits), fits + 1);
  await page.keyboard.press('-');
  assert.ok(distance(await camera()) > distance(framed) * 1.1, 'minus zooms out');
  await page.click('#fit');
  assert.ok(Math.abs(distance(await camera()) - distance(framed)) < 1e-9 * distance(framed), 'Fit frames as F did');
  assert.match(await page.textContent('#hint'), /arrow keys: orbit/);
});

test('a settings file opened through the picker or dropped is read by the module, its problems shown', async () => {
  await open();
  const file = '[Setup]\r\nColumns=6\r\nTwist=2\r\nCount=5\r\nR1=abc\r\n';
  let drawn = await afterChange(() => page.setInputFiles('#file', { name: 'ring.ini', mimeType: 'text/plain', buffer: Buffer.from(file) }));
  assert.equal(await page.inputValue('select[data-key="Columns"]'), '6');
  assert.equal(await page.inputValue(field('Count')), '5');
  assert.equal(await page.inputValue(field('Type')), '0', 'what the file leaves out takes its default');
  assert.match(page.url(), /Columns=6/);
  assert.equal(drawn.points, 32 * 6);
  const listed = await findings();
  assert.ok(listed.includes('the file: Twist is not read; did you mean Twsit?'), listed.join('\n'));
  assert.ok(listed.some(f => /^the file: R1 "abc" is/.test(f)), listed.join('\n'));

  const dropped = await page.evaluateHandle(text => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'dropped.ini'));
    return data;
  }, '[Setup]\nColumns=4\n');
  drawn = await afterChange(() => page.dispatchEvent('#viewport', 'drop', { dataTransfer: dropped }));
  assert.equal(await page.inputValue('select[data-key="Columns"]'), '4');
  assert.equal(drawn.points, 32 * 4);
  await afterChange(() => page.goBack());
  assert.equal(await page.inputValue('select[data-key="Columns"]'), '6');
  assert.deepEqual(problems, []);
});

test('a file that is no settings file is refused with the reason, and the ring is left as it was', async () => {
  const drawn = await open('?Columns=5');
  const url = page.url();
  const draws = await page.evaluate(() => window.velornView.draws);
  for (const [name, bytes, reason] of [['noise.bin', Buffer.from([0x5b, 0x53, 0, 0xff, 0x13, 0x80, 0, 0x41, 0x0a, 0x3d]), /NUL bytes/],
                                        ['other.ini', Buffer.from('[Display]\nColumns=6\n'), /no "Setup" section/]]) {
    const said = page.waitForFunction(n => document.getElementById('status').textContent.startsWith(n), name);
    await page.setInputFiles('#file', { name, mimeType: 'application/octet-stream', buffer: bytes });
    await said;
    const status = await page.textContent('#status');
    assert.match(status, reason, status);
    assert.match(status, /not a settings file.*the ring is as it was$/, status);
    assert.equal(page.url(), url);
    assert.equal(await page.inputValue('select[data-key="Columns"]'), '5');
    assert.equal(await page.evaluate(() => window.velornView.draws), draws);
    assert.equal(await page.evaluate(() => window.velornView.last.vertices), drawn.vertices);
  }
  // The browser notes each refusal (a 422) in the console.
  assert.equal(problems.splice(0).filter(p => !/status of 422/.test(p)).length, 0);
});

test('the download links give the files of the settings shown', async () => {
  const drawn = await open('?Columns=6&Crystallized=0&R2=15.5');
  const link = async id => page.getAttribute(`#download-${id}`, 'href');
  const get = async id => {
    const response = await fetch(new URL(await link(id), base));
    assert.equal(response.status, 200, id);
    return Buffer.from(await response.arrayBuffer());
  };

  const ini = (await get('ini')).toString();
  assert.match(ini, /^\[Setup\]\r\n/);
  for (const line of ['Type=1', 'Count=3', 'Columns=6', 'Crystallized=0', 'R2=15.5']) assert.ok(ini.includes(`${line}\r\n`), line);

  // The GLB is valid glTF, and it is what the page draws.
  const glb = await get('glb');
  const report = await validator.validateBytes(new Uint8Array(glb));
  assert.equal(report.issues.numErrors, 0, JSON.stringify(report.issues.messages.slice(0, 3)));
  const json = JSON.parse(glb.subarray(20, 20 + glb.readUInt32LE(12)).toString());
  const positions = json.accessors[json.meshes[0].primitives[0].attributes.POSITION];
  assert.equal(positions.count, drawn.vertices);
  assert.equal(json.asset.extras.settings.Columns, 6);

  const stl = await get('stl');
  assert.equal(stl.readUInt32LE(80), drawn.triangles);
  // A link for each format of the server's table, the 3MF among them.
  const summary = await (await fetch(new URL('/view.json', base))).json();
  const ids = await page.$$eval('#downloads a', links => links.map(a => a.id));
  assert.deepEqual(ids, ['download-ini', ...summary.formats.map(f => `download-${f.extension}`)]);
  assert.equal((await get('3mf')).subarray(0, 4).toString('latin1'), 'PK\x03\x04');
  assert.equal(stl.length, 84 + 50 * drawn.triangles);

  // The same settings file through the test host gives the same OBJ: the
  // server runs the real module.
  const obj = await get('obj');
  const work = mkdtempSync(path.join(os.tmpdir(), 'velorn-view-test-'));
  try {
    writeFileSync(path.join(work, 'settings.ini'), ini);
    runHost(['run', hostPath(path.join(work, 'settings.ini')), '-o', hostPath(path.join(work, 'ring.obj'))]);
    assert.ok(obj.equals(readFileSync(path.join(work, 'ring.obj'))), 'OBJ differs from velorn run');
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
  assert.equal(obj.toString().split('\n').filter(l => l.startsWith('v ')).length, drawn.points);
  assert.equal(obj.toString().split('\n').filter(l => l.startsWith('f ')).length, drawn.triangles);
});

// A request written by hand, for what fetch will not send.
function raw(text) {
  const { hostname, port } = new URL(base);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname.replace(/^\[|\]$/g, ''), () => socket.end(text));
    let answer = '';
    socket.on('data', data => { answer += data; });
    socket.on('end', () => resolve(answer));
    socket.on('error', reject);
  });
}

test('bad requests get a 4xx with a reason, and the server goes on', async () => {
  const cases = [
    ['/nothing', 404],
    ['/view.json?Columns=abc', 400],
    ['/view.json?R1=1e999', 400],
    ['/mesh.obj?Twist=2', 400],
    ['/mesh.stl?Count=2147483648', 400],
    ['/settings.ini?Columns=5&Columns=6', 400],
    ['/view.json?R2=%zz', 400],
    ['/mesh.glb?R2=0', 422],  // a tube without thickness has no triangles
    [`/?${'R1=1&'.repeat(600)}`, 414],
    [`/mesh.obj?R1=${'9'.repeat(10000)}`, 414],
  ];
  for (const [target, status] of cases) {
    const response = await fetch(new URL(target, base));
    assert.equal(response.status, status, target.slice(0, 40));
    assert.ok((await response.text()).length > 10, target.slice(0, 40));
  }
  assert.equal((await fetch(base, { method: 'POST', body: 'x' })).status, 405);
  const post = (body, type = 'application/octet-stream') =>
    fetch(new URL('/open.json', base), { method: 'POST', body, headers: { 'Content-Type': type } });
  assert.equal((await post('[Setup]\nColumns=5\n', 'text/plain')).status, 415);
  assert.equal((await post('x'.repeat(64 * 1024 + 1))).status, 413);
  assert.equal((await post('[Setup]\nColumns=5\n')).status, 200);
  assert.match(await raw('GARBAGE\r\n\r\n'), /^HTTP\/1\.1 400/);
  assert.match(await raw('GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n'), /^HTTP\/1\.1 4\d\d/);
  assert.match(await raw(`GET / HTTP/1.1\r\nHost: ${new URL(base).host}\r\nX-Big: ${'x'.repeat(9000)}\r\n\r\n`),
               /^HTTP\/1\.1 431/);
  assert.equal((await fetch(new URL('/view.json', base))).status, 200);
});

// A local service only: requests for another host (DNS rebinding) are
// refused with a reason, and every answer carries the guarding headers.
test('answers only its own host, with guarding headers on every answer', async () => {
  const own = new URL(base).host;
  for (const host of ['evil.example', `evil.example:${new URL(base).port}`, `localhost.evil.example:${new URL(base).port}`]) {
    const answer = await raw(`GET /view.json HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`);
    assert.match(answer, /^HTTP\/1\.1 421/, host);
    assert.doesNotMatch(answer, /"settings"/, host);
  }
  assert.match(await raw(`GET /view.json HTTP/1.1\r\nHost: ${own}\r\nConnection: close\r\n\r\n`), /^HTTP\/1\.1 200/);
  for (const target of ['/', '/view.js', '/view.json', '/nothing']) {
    const response = await fetch(new URL(target, base));
    assert.equal(response.headers.get('x-content-type-options'), 'nosniff', target);
    assert.match(response.headers.get('content-security-policy'), /frame-ancestors 'none'/, target);
    assert.match(response.headers.get('cache-control'), /^no-(store|cache)$/, target);
  }
});

// Milliseconds from a change of a control to the new mesh on screen. Printed
// for each grid, never judged here.
test('redraw times for each grid', async () => {
  await open();
  const grids = { 0: '33 × 33', 1: '65 × 17', 2: '129 × 9' };
  for (const [aspect, name] of Object.entries(grids)) {
    await afterChange(() => page.selectOption('select[data-key="Aspect rate"]', aspect));
    const times = [];
    for (let k = 0; k < 15; ++k) {
      const drawn = await afterChange(() => enter('R2', String(8 + (k % 8))));
      times.push(drawn.ms);
    }
    times.sort((a, b) => a - b);
    console.log(`redraw, Aspect rate ${aspect} (${name}): median ${times[7].toFixed(1)} ms, ` +
                `fastest ${times[0].toFixed(1)} ms, slowest ${times[14].toFixed(1)} ms over 15 changes`);
  }
  assert.deepEqual(problems, []);
});

test('the server listens on loopback unless --bind says otherwise, and then says so',
     { skip: wine ? 'the same code as on Linux; a second server under Wine is slow to stop' : false }, async () => {
  assert.match(base, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  const open = startServer(['--bind', '0.0.0.0']);
  try {
    const url = await open.url;
    assert.match(url, /^http:\/\/0\.0\.0\.0:\d+\/$/);
    assert.equal((await fetch(url.replace('0.0.0.0', '127.0.0.1') + 'view.json')).status, 200);
  } finally {
    open.child.kill();
  }
  const { output } = await open.exited;
  assert.match(output, /listening on http:\/\/0\.0\.0\.0:\d+\/, which other machines can reach/);
});

test('a change after velorn view has stopped says so', { skip: wine ? 'a second server under Wine is slow to stop' : false },
     async () => {
  const own = startServer([]);
  try {
    await page.goto(await own.url);
    await page.waitForFunction(() => window.velornView?.draws > 0);
  } finally {
    own.child.kill();
  }
  await own.exited;
  await page.fill('input[type=text][data-key="R2"]', '7');
  await page.press('input[type=text][data-key="R2"]', 'Enter');
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  assert.match(await page.textContent('#status'), /velorn view does not answer/);
  problems.splice(0);  // the failed requests
});

test('a signal to stop removes its files', { skip: wine ? 'no POSIX signals under Wine' : false }, async () => {
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP', 'SIGQUIT']) {
    const tmp = mkdtempSync(path.join(os.tmpdir(), 'velorn-view-tmp-'));
    try {
      const own = startServer([], { TMPDIR: tmp });
      const url = await own.url;
      assert.equal((await fetch(new URL('/mesh.obj?Columns=4', url))).status, 200);
      assert.equal(readdirSync(tmp).length, 1, signal);  // its private folder
      own.child.kill(signal);
      const { code } = await own.exited;
      assert.equal(code, 0, signal);
      assert.deepEqual(readdirSync(tmp), [], signal);
    } finally {
      rmSync(tmp, { recursive: true, force: true });
    }
  }
});

// Few descriptors (a low `ulimit -n`) and many idle connections: the server
// holds as many as its descriptors allow, lets the oldest idle ones go for
// new clients, serves at once and never spins. Loopback only.
test('a shortage of descriptors sheds idle connections and never spins',
     { skip: wine ? 'descriptor limits are a POSIX matter'
                  : process.env.VELORN_SANITIZED ? "Boost.System's error categories trip the sanitizer's vptr check"
                  : false }, async () => {
  const child = spawn('bash', ['-c', 'ulimit -n 40 && exec "$0" view --port 0', host]);
  let output = '';
  child.stdout.on('data', data => { output += data; });
  child.stderr.on('data', data => { output += data; });
  const exited = new Promise(resolve => child.on('exit', resolve));
  try {
    while (!/http:\/\/\S+\//.test(output)) await new Promise(resolve => setTimeout(resolve, 20));
    const url = new URL(/http:\/\/\S+\//.exec(output)[0]);
    const idle = [];
    for (let k = 0; k < 80; ++k) {
      idle.push(await new Promise((resolve, reject) => {
        const socket = net.connect(Number(url.port), url.hostname, () => resolve(socket));
        socket.on('error', reject);
      }));
    }
    // A new client is served while the idle ones are still open.
    assert.equal((await fetch(new URL('/view.json', url))).status, 200, output);
    const cpu = () => readFileSync(`/proc/${child.pid}/stat`, 'utf8').split(') ')[1].split(' ')
                          .slice(11, 13).reduce((sum, ticks) => sum + Number(ticks), 0);
    const before = cpu();
    await new Promise(resolve => setTimeout(resolve, 2000));
    const ticks = cpu() - before;
    assert.ok(ticks < 100, `${ticks} clock ticks of CPU in 2 s of idle connections: the server spins`);
    assert.doesNotMatch(output, /cannot take a connection/, 'the cap stays within the descriptors');
    for (const socket of idle) socket.destroy();
    // It serves again once it has taken the closed connections off its
    // queue, after its pause: asked until it does, however slow the machine.
    let response;
    while (!response) {
      response = await fetch(new URL('/view.json', url)).catch(() => undefined);
      if (!response) await new Promise(resolve => setTimeout(resolve, 200));
    }
    assert.equal(response?.status, 200, output);
  } finally {
    child.kill();
    await exited;
  }
});
