// The viewer page: one control for each key of the settings file, the ring
// the module makes from them in 3D, and what the host says about it. The
// keys, their kinds, defaults, ranges and help come with the summary; every
// change is a history entry, and draws the ring of the new settings. Where
// the ring and the summary come from (the module in WebAssembly in this page,
// or the native module `velorn view` loaded) is source.js's business.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

import { nativeSource, servedByVelornView, wasmSource } from './source.js';

let source = null;      // where rings come from (source.js)

const form = document.getElementById('settings');
const statusLine = document.getElementById('status');
let KEYS = [];          // from the server: { key, rule, default, help, range, slider, values, other }
let maxFileBytes = 0;   // the largest settings file the server opens
const current = {};     // key -> the value shown and drawn
const inputs = {};      // key -> the controls that show it
// For tests: what was drawn last, counts of drawings and framings, the
// camera's position and target, the canvas's background, and the overlays.
const view = { draws: 0, fits: 0, last: null, orbiting: false, highlighted: 0, edges: 0,
               camera: () => [...camera.position.toArray(), ...controls.target.toArray()],
               background: () => { const hex = scene.background.getHex(); return [hex >> 16, (hex >> 8) & 255, hex & 255]; } };
window.velornView = view;

// ---- Numbers as people type them ---------------------------------------

// This browser's decimal and grouping separators.
const localeParts = new Intl.NumberFormat().formatToParts(12345.5);
const LOCALE_DECIMAL = localeParts.find(p => p.type === 'decimal')?.value ?? '.';
const LOCALE_GROUP = localeParts.find(p => p.type === 'group')?.value ?? ',';
const SEPARATORS = [...new Set(['.', ',', LOCALE_DECIMAL])];
const quoted = text => `“${text}”`;
const escapeRegExp = text => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// The value text stands for as a value of key's kind, or why it stands for
// none. A point, a comma or this locale's separator is the decimal separator;
// a separator that could also group thousands here ("1,500" in English,
// "1.500" in German) is refused rather than guessed.
function readNumber(text, key) {
  const t = text.trim().replace(/^\u2212/, '-');
  if (t === '') return { why: 'empty' };
  const separators = SEPARATORS.map(escapeRegExp).join('|');
  const match = new RegExp(`^([+-]?)(\\d*)(?:(${separators})(\\d*))?(?:[eE]([+-]?\\d+))?$`).exec(t);
  if (!match || (match[2] === '' && (match[4] ?? '') === '')) {
    if (/\d/.test(t) && /^[+-]?[\d.,'’\s\u00a0\u202f\u066b\u066c]+$/.test(t))
      return { why: 'not a number: write it without blanks or thousands separators, with one decimal separator' };
    return { why: 'not a number' };
  }
  const [, sign, whole, separator, fraction = '', exponent] = match;
  // "1,500" where a comma groups thousands: one group of one to three digits
  // before it, three after.
  if (separator && separator !== LOCALE_DECIMAL && separator === LOCALE_GROUP && /^[1-9]\d{0,2}$/.test(whole) &&
      fraction.length === 3 && exponent === undefined)
    return { why: `it could be ${Number(sign + whole + fraction)} or ${Number(`${sign}${whole}.${fraction}`)}: ` +
                  `write ${Number(sign + whole + fraction)} or ${Number(`${sign}${whole}.${fraction}`)}` };
  const value = Number(`${sign}${whole || '0'}.${fraction || '0'}${exponent !== undefined ? `e${exponent}` : ''}`);
  if (key.rule === 'number') {
    if (!Number.isFinite(value)) return { why: 'out of range of a double' };
    return { value: Object.is(value, -0) && !sign ? 0 : value };
  }
  if (!Number.isInteger(value)) return { why: 'not a whole number' };
  const [min, max] = key.range ?? [-2147483648, 2147483647];
  if (value < min || value > max) return { why: `out of range: whole numbers run from ${min} to ${max}` };
  return { value: value === 0 ? 0 : value };
}

// ---- The controls -------------------------------------------------------

const ID = key => `setting-${key.replace(/\W+/g, '-')}`;

function queryOf(values) {
  return KEYS.map(k => `${encodeURIComponent(k.key)}=${encodeURIComponent(String(values[k.key]))}`).join('&');
}

function ensureOption(select, key, value) {
  if ([...select.options].some(o => o.value === String(value))) return;
  const option = document.createElement('option');
  option.value = String(value);
  option.textContent = key.other ? `${value}: as ${key.other}` : String(value);
  select.append(option);
}

// Shows the current value of key in its controls; a field being typed in
// keeps its text unless force.
function show(key, force = false) {
  const value = current[key.key];
  for (const input of inputs[key.key]) {
    if (input.type === 'checkbox') input.checked = value !== 0;
    else if (input.tagName === 'SELECT') { ensureOption(input, key, value); input.value = String(value); }
    else if (input.type === 'range') input.value = String(value);
    else if (input.classList.contains('reset')) continue;
    else if (force || input !== document.activeElement) { input.value = String(value); setWhy(input, ''); }
  }
}

// Says why beneath a field: what it holds is invalid, or what it held was
// refused (and the value before it is back), or, neither, how it was read.
function setWhy(input, why, { invalid = Boolean(why), refused = invalid } = {}) {
  const note = document.getElementById(input.getAttribute('aria-describedby'));
  note.textContent = why;
  note.classList.toggle('taken', !refused);
  input.setAttribute('aria-invalid', String(invalid));
}

// How long typing rests before what it wrote is applied.
const TYPING_PAUSE_MS = 800;

// Whether text could be the start of a longer number rather than one on its
// own: it ends in a sign, a separator or an exponent's letter, or it could
// still grow into thousands grouped as this locale groups them ("1,5" on the
// way to "1,500"). A pause applies none of these; Enter and leaving do.
function unfinished(text) {
  const t = text.trim();
  if (/(^[+\-\u2212]?$)|[.,eE+\-]$/.test(t) || t.endsWith(LOCALE_DECIMAL)) return true;
  return LOCALE_GROUP !== LOCALE_DECIMAL && new RegExp(`^[+\\-\u2212]?[1-9]\\d{0,2}${escapeRegExp(LOCALE_GROUP)}\\d{1,2}$`).test(t);
}

// The value a step of a field's arrows (or the wheel) moves by: its
// slider's step, or 1.
const stepOf = key => (key.slider?.step > 0 ? key.slider.step : 1);

// key's value moved by steps steps from value, kept in its range.
function stepped(key, value, steps) {
  let next = value + steps * stepOf(key);
  if (key.range) next = Math.min(Math.max(next, key.range[0]), key.range[1]);
  return Number.isFinite(next) ? next : value;
}

// A text field for a number: what is typed is applied on Enter, on leaving
// the field, or after a pause, never a keystroke at a time; what cannot be
// read puts back the value from before the typing began and says why.
// ArrowUp and ArrowDown (with Shift, ten times), PageUp and PageDown (ten)
// and the wheel over the focused field step it.
function numberField(key) {
  const field = document.createElement('input');
  field.type = 'text';
  field.inputMode = 'decimal';
  field.id = ID(key.key);
  field.spellcheck = false;
  field.autocomplete = 'off';
  field.enterKeyHint = 'done';
  const why = document.createElement('small');
  why.className = 'why';
  why.id = `${field.id}-why`;
  why.setAttribute('aria-live', 'polite');
  field.setAttribute('aria-describedby', why.id);

  let before = null;  // the value when the typing began, null while not typing
  let pause = 0;
  const commit = finished => {
    clearTimeout(pause);
    if (before === null) return;
    const text = field.value.trim();
    const read = readNumber(field.value, key);
    if ('why' in read) {
      if (!finished) { setWhy(field, `${quoted(text)} is not taken: ${read.why}`); return; }
      const was = before;
      before = null;
      if (current[key.key] !== was) change(key, was, field);
      field.value = String(was);
      setWhy(field, `${quoted(text)} is not taken: ${read.why}; ${key.key} stays ${was}`, { invalid: false, refused: true });
      return;
    }
    if (finished) before = null;
    const plain = String(read.value);
    // A number written with an exponent ("1e9") says what it was taken as.
    setWhy(field, /e/i.test(text) ? `${quoted(text)} is taken as ${plain}` : '', { invalid: false, refused: false });
    if (read.value !== current[key.key]) change(key, read.value, field);
    if (finished && field === document.activeElement && !field.matches('[aria-invalid=true]')) field.value = plain;
  };
  field.addEventListener('input', () => {
    if (before === null) before = current[key.key];
    setWhy(field, '');
    clearTimeout(pause);
    if (!unfinished(field.value)) pause = setTimeout(() => commit(false), TYPING_PAUSE_MS);
  });
  field.addEventListener('keydown', event => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      commit(true);
      endRun();
      return;
    }
    const steps = { ArrowUp: 1, ArrowDown: -1, PageUp: 10, PageDown: -10 }[event.key];
    if (steps === undefined) return;
    event.preventDefault();
    stepField(steps * (event.shiftKey && Math.abs(steps) === 1 ? 10 : 1));
  });
  const stepFrom = () => {
    // Typing not yet applied is where the step starts, when it reads.
    const read = readNumber(field.value, key);
    clearTimeout(pause);
    before = null;
    return 'why' in read ? current[key.key] : read.value;
  };
  const stepField = steps => {
    const value = stepped(key, stepFrom(), steps);
    field.value = String(value);
    setWhy(field, '');
    if (value !== current[key.key]) change(key, value, field);
  };
  field.addEventListener('wheel', event => {
    if (field !== document.activeElement || event.deltaY === 0) return;
    event.preventDefault();
    stepField((event.deltaY < 0 ? 1 : -1) * (event.shiftKey ? 10 : 1));
  }, { passive: false });
  field.addEventListener('blur', () => commit(true));
  return [field, why];
}

// A button that puts one key back to its default.
function resetButton(key) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'reset';
  button.textContent = '↺';
  button.title = `Reset ${key.key} to its default, ${key.default}`;
  button.setAttribute('aria-label', button.title);
  button.addEventListener('click', () => change(key, key.default));
  return button;
}

function buildControls() {
  form.replaceChildren();
  for (const key of KEYS) {
    const row = document.createElement('div');
    row.className = 'setting';
    const label = document.createElement('label');
    label.htmlFor = ID(key.key);
    const name = document.createElement('code');
    name.textContent = key.key;
    const help = document.createElement('span');
    help.textContent = key.help ?? '';
    label.append(name, help);
    row.append(label);
    inputs[key.key] = [];
    const add = input => { input.dataset.key = key.key; inputs[key.key].push(input); row.append(input); return input; };
    add(resetButton(key));

    if (key.rule === 'boolean') {
      const box = add(document.createElement('input'));
      box.type = 'checkbox';
      box.id = ID(key.key);
      box.addEventListener('change', () => change(key, box.checked ? 1 : 0));
    } else if (key.values) {
      const select = add(document.createElement('select'));
      select.id = ID(key.key);
      for (const [value, meaning] of key.values) {
        const option = document.createElement('option');
        option.value = String(value);
        option.textContent = `${value}: ${meaning}`;
        select.append(option);
      }
      // Arrow keys on a closed list step it: a run of them is one history
      // entry; each pick from the open list is one of its own.
      select.addEventListener('change', () => change(key, Number(select.value), select));
      select.addEventListener('pointerdown', endRun);
    } else {
      if (key.slider) {
        const range = add(document.createElement('input'));
        range.type = 'range';
        range.min = String(key.slider.min);
        range.max = String(key.slider.max);
        range.step = String(key.slider.step || 'any');
        range.setAttribute('aria-label', `${key.key} slider`);
        // A drag, or a run of arrow presses, is one history entry.
        range.addEventListener('input', () => change(key, Number(range.value), range));
        range.addEventListener('pointerdown', endRun);
      }
      const [field, why] = numberField(key);
      add(field);
      row.append(why);
    }
    form.append(row);
  }
}

function showNumbersHint(separator) {
  const others = SEPARATORS.filter(s => s !== '.').map(quoted).join(' or ');
  document.getElementById('numbers').textContent =
    `Numbers take a point or ${others} as the decimal separator.`;
  document.getElementById('separator').textContent =
    `Settings files in this locale write decimals with ${quoted(separator)}: the module reads numbers with the ` +
    `decimal separator of the locale it runs in.`;
}

// ---- The scene ----------------------------------------------------------

// The scene, in glTF's axes: the mesh's node turns the ring's axis (Z) to Y.
const canvas = document.getElementById('ring');
const renderer = new THREE.WebGLRenderer({ canvas, antialias: true });
renderer.setPixelRatio(window.devicePixelRatio);
const scene = new THREE.Scene();
// The page's background under the ring, light or dark as the system asks.
const darkScheme = matchMedia('(prefers-color-scheme: dark)');
function paintBackground() {
  scene.background = new THREE.Color(getComputedStyle(document.documentElement).getPropertyValue('--canvas').trim());
  render();
}
const camera = new THREE.PerspectiveCamera(40, 1, 0.01, 100);
const HOME = new THREE.Vector3(0, 1.7, 2.6).normalize();
camera.position.copy(HOME).multiplyScalar(3.1);
scene.add(camera);
scene.add(new THREE.HemisphereLight(0xffffff, 0x303440, 1.4));
const light = new THREE.DirectionalLight(0xffffff, 2.2);
light.position.set(1, 2, 1);
camera.add(light);
// Drawn in the GLB's own material (the ring's gold), from both sides.
const material = new THREE.MeshStandardMaterial({ side: THREE.DoubleSide });
const ring = new THREE.Mesh(new THREE.BufferGeometry(), material);
scene.add(ring);
// What the surface is made of: its triangles' edges, and the triangles
// that cross another, drawn over it when asked for.
const edges = new THREE.LineSegments(new THREE.BufferGeometry(),
                                     new THREE.LineBasicMaterial({ color: 0x202428, transparent: true, opacity: 0.55 }));
const crossing = new THREE.Mesh(new THREE.BufferGeometry(), new THREE.MeshBasicMaterial({
  color: 0xe0245e, side: THREE.DoubleSide, transparent: true, opacity: 0.7,
  polygonOffset: true, polygonOffsetFactor: -1, polygonOffsetUnits: -1 }));
ring.add(edges, crossing);
const edgesBox = document.getElementById('edges');
const crossingBox = document.getElementById('crossing');
let crossingFaces = [];

// The overlays for the ring's geometry as it is now.
function buildOverlays() {
  edges.geometry.dispose();
  edges.geometry = edgesBox.checked && ring.geometry.getAttribute('position')
    ? new THREE.WireframeGeometry(ring.geometry) : new THREE.BufferGeometry();
  crossing.geometry.dispose();
  crossing.geometry = new THREE.BufferGeometry();
  const positions = ring.geometry.getAttribute('position');
  if (crossingBox.checked && positions && crossingFaces.length > 0) {
    const index = ring.geometry.getIndex();
    const corners = new Float32Array(crossingFaces.length * 9);
    crossingFaces.forEach((face, k) => {
      for (let c = 0; c < 3; ++c) {
        const vertex = index ? index.getX(3 * face + c) : 3 * face + c;
        corners.set([positions.getX(vertex), positions.getY(vertex), positions.getZ(vertex)], 9 * k + 3 * c);
      }
    });
    crossing.geometry.setAttribute('position', new THREE.BufferAttribute(corners, 3));
  }
  view.highlighted = crossing.geometry.getAttribute('position')?.count / 3 || 0;
  view.edges = edges.geometry.getAttribute('position')?.count / 2 || 0;
}
for (const box of [edgesBox, crossingBox]) box.addEventListener('change', () => { buildOverlays(); render(); });

const controls = new OrbitControls(camera, canvas);
controls.target.set(0, 0, 0);
controls.update();

function render() { renderer.render(scene, camera); }
controls.addEventListener('change', render);
paintBackground();
darkScheme.addEventListener('change', paintBackground);

// On a touch screen one finger scrolls the page over the ring, so that a
// phone's screen, mostly ring, still scrolls to the controls; a tap on the
// ring starts orbiting with one finger, a tap anywhere else ends it. Two
// fingers always zoom and pan.
const ONE_FINGER_ORBIT = controls.touches.ONE;
function orbitByTouch(on) {
  controls.touches.ONE = on ? ONE_FINGER_ORBIT : null;
  canvas.classList.toggle('orbiting', on);
  canvas.style.touchAction = on ? 'none' : 'pan-y';
  view.orbiting = on;
}
let tap = null;
canvas.addEventListener('pointerdown', event => {
  if (event.pointerType === 'touch' && event.isPrimary) tap = { x: event.clientX, y: event.clientY };
});
canvas.addEventListener('pointercancel', () => { tap = null; });
canvas.addEventListener('pointerup', event => {
  if (tap && Math.hypot(event.clientX - tap.x, event.clientY - tap.y) < 10 && !view.orbiting) orbitByTouch(true);
  tap = null;
});
document.addEventListener('pointerdown', event => { if (view.orbiting && event.target !== canvas) orbitByTouch(false); });
orbitByTouch(false);
new ResizeObserver(() => {
  const { clientWidth: w, clientHeight: h } = canvas.parentElement;
  if (w === 0 || h === 0) return;
  renderer.setSize(w, h, false);
  camera.aspect = w / h;
  camera.updateProjectionMatrix();
  render();
}).observe(canvas.parentElement);

// The ring's bounding sphere in the scene, or null when it has no points.
function ringSphere() {
  if (!ring.geometry.getAttribute('position')) return null;
  ring.geometry.computeBoundingSphere();
  ring.updateMatrixWorld(true);
  const sphere = ring.geometry.boundingSphere.clone().applyMatrix4(ring.matrixWorld);
  return Number.isFinite(sphere.radius) && Number.isFinite(sphere.center.x) ? sphere : null;
}

// Frames the ring from the direction the camera looks from: the nearest
// distance at which every point is in view, with a little room.
function fit() {
  const sphere = ringSphere();
  if (!sphere) return;
  const positions = ring.geometry.getAttribute('position');
  const box = new THREE.Box3().setFromBufferAttribute(positions).applyMatrix4(ring.matrixWorld);
  const center = box.getCenter(new THREE.Vector3());
  const back = camera.position.clone().sub(controls.target);
  if (!(back.lengthSq() > 0) || !Number.isFinite(back.lengthSq())) back.copy(HOME);
  back.normalize();
  const up = camera.up.clone().projectOnPlane(back).normalize();
  if (up.lengthSq() === 0) up.set(0, 0, -1);
  const right = new THREE.Vector3().crossVectors(up, back);
  const tanVertical = Math.tan(THREE.MathUtils.degToRad(camera.fov) / 2);
  const tanHorizontal = tanVertical * camera.aspect;
  const point = new THREE.Vector3();
  let distance = 0;
  for (let k = 0; k < positions.count; ++k) {
    point.fromBufferAttribute(positions, k).applyMatrix4(ring.matrixWorld).sub(center);
    const toward = point.dot(back);
    distance = Math.max(distance, toward + Math.abs(point.dot(right)) / tanHorizontal,
                        toward + Math.abs(point.dot(up)) / tanVertical);
  }
  distance = Math.max(distance * 1.12, sphere.radius * 1e-3, 1e-6);
  controls.target.copy(center);
  camera.position.copy(center).addScaledVector(back, distance);
  camera.near = distance / 100;
  camera.far = distance * 100;
  camera.updateProjectionMatrix();
  controls.update();
  view.fits += 1;
  render();
}

// Whether the ring is framed well enough to leave the camera alone: its
// centre in view, and neither a speck nor far larger than the view.
function framed() {
  const sphere = ringSphere();
  if (!sphere) return true;
  camera.updateMatrixWorld();
  const frustum = new THREE.Frustum().setFromProjectionMatrix(
    new THREE.Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse));
  const distance = camera.position.distanceTo(sphere.center);
  const share = sphere.radius / (distance * Math.tan(THREE.MathUtils.degToRad(camera.fov) / 2));
  return frustum.containsPoint(sphere.center) && share > 0.05 && share < 4 && sphere.radius < camera.far / 4;
}

// Keyboard orbit and zoom on the canvas.
function orbit(azimuth, polar, zoom = 1) {
  const offset = camera.position.clone().sub(controls.target);
  const spherical = new THREE.Spherical().setFromVector3(offset);
  spherical.theta += azimuth;
  spherical.phi = THREE.MathUtils.clamp(spherical.phi + polar, 0.01, Math.PI - 0.01);
  spherical.radius *= zoom;
  camera.position.copy(controls.target).add(new THREE.Vector3().setFromSpherical(spherical));
  controls.update();
  render();
}
const STEP = THREE.MathUtils.degToRad(7.5);
canvas.addEventListener('keydown', event => {
  const moves = { ArrowLeft: [-STEP, 0], ArrowRight: [STEP, 0], ArrowUp: [0, -STEP], ArrowDown: [0, STEP],
                  '+': [0, 0, 0.85], '=': [0, 0, 0.85], '-': [0, 0, 1 / 0.85] };
  const move = moves[event.key];
  if (!move || event.altKey || event.ctrlKey || event.metaKey) return;
  event.preventDefault();
  orbit(...move);
});
// F fits wherever the focus is, except while typing.
document.addEventListener('keydown', event => {
  if ((event.key === 'f' || event.key === 'F') && !event.altKey && !event.ctrlKey && !event.metaKey &&
      !event.target.closest('input[type=text], select, textarea')) {
    event.preventDefault();
    fit();
  }
});
document.getElementById('fit').addEventListener('click', fit);

// ---- Drawing ------------------------------------------------------------

function showSummary(summary) {
  document.getElementById('module').textContent = `module ${summary.module}, drawn by ${drawnBy(summary)}`;
  if (summary.material) applyMaterial(summary.material);
  document.getElementById('grid').textContent = `${summary.grid.RowCount} × ${summary.grid.ColumnCount} (RowCount × ColumnCount)`;
  document.getElementById('points').textContent = String(summary.points);
  document.getElementById('triangles').textContent = String(summary.triangles);
  showFindings(summary.findings.map(finding => (typeof finding === 'string' ? finding : finding.message)));
  crossingFaces = summary.crossingTriangles ?? [];
  document.getElementById('crossing-count').textContent = `(${crossingFaces.length})`;
  showDownloads(summary);
}

// The settings file, then a link for each format the server writes; the
// meshes with the crease angle the ring is drawn with.
let downloadsOf = null;
function showDownloads(summary) {
  downloadsOf = summary;
  const downloads = document.getElementById('downloads');
  const ini = document.getElementById('download-ini');
  setDownload(ini, summary.settingsFile, summary.query);
  const links = [ini];
  for (const format of summary.formats) {
    const link = document.getElementById(`download-${format.extension}`) ?? document.createElement('a');
    link.id = `download-${format.extension}`;
    link.download = '';
    link.title = format.name;
    link.textContent = format.extension.toUpperCase();
    setDownload(link, format, summary.query);
    links.push(link);
  }
  downloads.replaceChildren(...links);
}

const drawnBy = summary => summary.drawnBy === 'WebAssembly' ? 'WebAssembly in this page' : `the native module of velorn view`;

function applyMaterial({ color, metalness, roughness }) {
  material.color.setHex(color).convertSRGBToLinear();
  material.metalness = metalness;
  material.roughness = roughness;
}

// A download: the server's address, or a file the page writes when clicked.
function setDownload(link, download, query) {
  const creaseAngle = Number(crease.value);
  const href = source.href(download, query, { creaseAngle });
  link.href = href ?? '#';
  link.download = download.fileName;
  link.onclick = href ? null : async event => {
    event.preventDefault();
    try {
      const { name, blob } = await source.file(download, query, { creaseAngle });
      const url = URL.createObjectURL(blob);
      const save = document.createElement('a');
      save.href = url;
      save.download = name;
      save.click();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    } catch (error) { fail(error); }
  };
}

// The findings, in a polite live region that changes only when they do, so
// that a screen reader says them once; their number on the ring.
let shownFindings = null;
function showFindings(findings) {
  const count = document.getElementById('finding-count');
  count.hidden = findings.length === 0;
  count.textContent = findings.length === 1 ? '1 finding' : `${findings.length} findings`;
  count.title = findings.join('\n');
  const said = JSON.stringify(findings);
  if (said === shownFindings) return;
  shownFindings = said;
  const list = document.getElementById('findings');
  const items = findings.map(finding => {
    const item = document.createElement('li');
    item.textContent = finding;
    return item;
  });
  if (items.length === 0) {
    const item = document.createElement('li');
    item.className = 'none';
    item.textContent = 'none: the file says what it means';
    items.push(item);
  }
  list.replaceChildren(...items);
}
document.getElementById('finding-count').addEventListener('click', event => {
  event.preventDefault();
  showPanel(true);
  const heading = document.getElementById('findings-heading');
  heading.scrollIntoView({ block: 'nearest' });
  heading.focus();
});

// The crease angle the mesh's normals are made with, as velorn run's --crease.
const crease = document.getElementById('crease');
const creaseValue = document.getElementById('crease-value');
function showCrease() { creaseValue.textContent = `${crease.value}°`; }
crease.addEventListener('input', () => {
  showCrease();
  if (downloadsOf) showDownloads(downloadsOf);
  draw(queryOf(current), performance.now());
});

// One drawing at a time; changes that come meanwhile collapse into the last.
let drawing = false;
let next = null;

// Draws the settings query names; summary, when given, is theirs already.
// The native source's ring waits for its summary (which says whether there
// is a mesh, and whose execution the mesh's request finds); the one in this
// page is drawn first, and its summary shown when the worker has it.
async function draw(query, started, summary = null) {
  if (drawing) { next = { query, started, summary }; return; }
  drawing = true;
  try {
    const facts = summary ?? (source.kind === 'native' ? await source.summary(query) : null);
    const { geometry, matrix, material: own, problem } = facts?.nothingToDraw
      ? { geometry: new THREE.BufferGeometry(), problem: facts.nothingToDraw } : await source.shape(query, { creaseAngle: Number(crease.value), mesh: facts?.formats.find(format => format.drawn) });
    const old = ring.geometry;
    ring.geometry = geometry;
    // The node's turn to glTF's up; not its scale to metres, so that the
    // ring keeps the module's units.
    if (matrix) matrix.decompose(ring.position, ring.quaternion, ring.scale), ring.scale.set(1, 1, 1);
    if (own) {
      material.color.copy(own.color);
      material.metalness = own.metalness;
      material.roughness = own.roughness;
    }
    old.dispose();
    if (view.draws === 0 || !framed()) fit();
    render();
    await new Promise(resolve => requestAnimationFrame(resolve));
    const ms = performance.now() - started;
    view.draws += 1;
    view.last = { query, ms, drawnBy: source.kind, vertices: geometry.getAttribute('position')?.count ?? 0,
                  crease: Number(crease.value) };
    // Said only when it changes: how long a drawing took is never said.
    const state = problem ? `nothing to draw: ${problem}` : '';
    statusLine.className = problem ? 'error' : '';
    if (statusLine.textContent !== state) statusLine.textContent = state;
    const summarized = facts => {
      if (!facts || view.last.query !== query) return;
      showSummary(facts);
      buildOverlays();
      render();
      Object.assign(view.last, { points: facts.points, triangles: facts.triangles, grid: facts.grid, findings: facts.findings });
      if (facts.nothingToDraw && !problem) {
        statusLine.className = 'error';
        statusLine.textContent = `nothing to draw: ${facts.nothingToDraw}`;
      }
      document.dispatchEvent(new CustomEvent('velorn-summary', { detail: view.last }));
    };
    if (facts) {
      summarized(facts);
    } else {
      // The edges now; the crossing triangles with the summary.
      crossingFaces = [];
      buildOverlays();
      render();
      source.summary(query).then(summarized, fail);
    }
    document.dispatchEvent(new CustomEvent('velorn-drawn', { detail: view.last }));
  } catch (error) {
    statusLine.className = 'error';
    statusLine.textContent = String(error.message ?? error);
  } finally {
    drawing = false;
    if (next) { const { query: q, started: s, summary: f } = next; next = null; draw(q, s, f); }
  }
}

// A run of changes from one control (a slider's drag or arrow presses, a
// field's typing and steps) is one history entry: the first change adds it,
// the others replace it. The run ends when the control loses the focus, on
// Enter, on a new drag, and with any change from elsewhere.
let run = null;
function endRun() { run = null; }
document.addEventListener('focusout', event => { if (event.target === run) endRun(); });

function record(query, control) {
  if (control && control === run) history.replaceState(null, '', addressOf(query));
  else history.pushState(null, '', addressOf(query));
  run = control ?? null;
}

// Shows and draws the settings values, a new history entry unless replace.
function showSettings(values, { replace = false, summary = null } = {}) {
  const started = performance.now();
  Object.assign(current, values);
  for (const key of KEYS) show(key, true);
  const query = queryOf(current);
  endRun();
  if (replace) history.replaceState(null, '', addressOf(query));
  else history.pushState(null, '', addressOf(query));
  draw(query, started, summary);
}

// One key's new value, from control (for runs of changes).
function change(key, value, control = null) {
  const started = performance.now();
  current[key.key] = value;
  show(key);
  const query = queryOf(current);
  record(query, control);
  draw(query, started);
}

function fail(error) {
  statusLine.className = 'error';
  statusLine.textContent = String(error.message ?? error);
}

// Back and Forward: the settings the address then holds.
window.addEventListener('popstate', async () => {
  try {
    const summary = await source.summary(settingsOfAddress().toString());
    if (summary) showSettings(summary.settings, { replace: true, summary });
  } catch (error) { fail(error); }
});

document.getElementById('reset').addEventListener('click', () =>
  showSettings(Object.fromEntries(KEYS.map(k => [k.key, k.default]))));

// ---- The panel ----------------------------------------------------------

// What scrolls into view (a focused control) stays clear of the downloads
// held at the foot of the screen.
new ResizeObserver(([entry]) => document.documentElement.style.setProperty('--foot', `${entry.borderBoxSize[0].blockSize}px`))
  .observe(document.getElementById('download-row'));

const toggle = document.getElementById('toggle');
function showPanel(shown) {
  document.body.classList.toggle('panel-hidden', !shown);
  toggle.setAttribute('aria-expanded', String(shown));
  toggle.textContent = shown ? 'Hide controls' : 'Show controls';
}
toggle.addEventListener('click', () => showPanel(toggle.getAttribute('aria-expanded') !== 'true'));

// ---- Opening a settings file -------------------------------------------

// The module's own reader reads the file (in this page, or in velorn view),
// and the summary of the settings it holds has its problems among the findings.
async function openFile(file) {
  try {
    if (maxFileBytes && file.size > maxFileBytes)
      throw new Error(`${file.name} is ${file.size} bytes long; a settings file takes at most ${maxFileBytes}`);
    // What the module's reader refuses (no settings file) leaves the ring as it was.
    const summary = await source.open(new Uint8Array(await file.arrayBuffer())).catch(error => {
      throw new Error(`${file.name} is not opened: ${error.message ?? error}; the ring is as it was`);
    });
    if (summary) showSettings(summary.settings, { summary });
  } catch (error) { fail(error); }
}

const picker = document.getElementById('file');
document.getElementById('open').addEventListener('click', () => picker.click());
picker.addEventListener('change', () => {
  if (picker.files.length > 0) openFile(picker.files[0]);
  picker.value = '';
});

const dropZone = document.getElementById('drop');
const carriesFiles = event => [...(event.dataTransfer?.types ?? [])].includes('Files');
document.addEventListener('dragover', event => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  dropZone.hidden = false;
});
document.addEventListener('dragleave', event => { if (event.relatedTarget === null) dropZone.hidden = true; });
document.addEventListener('drop', event => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  dropZone.hidden = true;
  if (event.dataTransfer.files.length > 0) openFile(event.dataTransfer.files[0]);
});

// ---- The start ----------------------------------------------------------

// The address names the settings, and may ask for the module in WebAssembly
// (module=wasm), which every address it makes keeps.
const wasmAsked = new URLSearchParams(location.search).get('module') === 'wasm';
const addressOf = query => `?${query}${wasmAsked ? '&module=wasm' : ''}`;
function settingsOfAddress() {
  const params = new URLSearchParams(location.search);
  params.delete('module');
  return params;
}

// The settings to start with (velorn view's file on its command line, or the
// defaults) with the address's query on top; what the address gets wrong is
// among the findings. Under velorn view the module it loaded draws unless the
// address asks for WebAssembly, which draws everywhere else and starts from
// the defaults, as the page does without velorn view.
async function start() {
  try {
    source = servedByVelornView() && !wasmAsked ? nativeSource() : await wasmSource();
    window.velornView.source = source.kind;
    const summary = await source.summary(settingsOfAddress().toString());
    KEYS = summary.keys;
    maxFileBytes = summary.maxOpenedFileBytes ?? 0;
    buildControls();
    crease.max = String(summary.crease.max);
    crease.value = String(summary.crease.default);
    showCrease();
    showNumbersHint(summary.decimalSeparator ?? '.');
    showSettings(summary.settings, { replace: true, summary });
  } catch (error) { fail(error); }
}

start();
