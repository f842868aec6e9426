// The viewer page: one control for each key of the settings file, the ring
// the loaded module makes from them in 3D, and what the host says about it.
// Every change asks the server for the mesh of the new settings and draws it.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

const INT32 = { min: -2147483648, max: 2147483647 };

// How to show each key the server lists (its spelling, rule and default come
// from the host's table of settings keys). Whole numbers take any signed
// 32-bit value and R1, R2 any finite number in the number fields; the
// sliders span the values that draw something worth seeing; lists name
// what the values mean.
const HINTS = {
  'Type': { slider: [-1, 15], help: 'turns around the axis, minus one' },
  'Aspect rate': { help: 'rows by columns of the grid', options: [[0, '33 × 33'], [1, '65 × 17'], [2, '129 × 9']],
                   other: '33 × 33' },
  'Count': { slider: [-8, 8], help: 'windings: (Type + 1) · Count − 1' },
  'R1': { slider: [0, 127], step: 0.5, help: 'core winding radius, 1/128' },
  'R2': { slider: [0, 127], step: 0.5, help: 'tube radius, 1/128' },
  'Columns': { help: 'cross-section', other: 'circle',
               options: [[0, 'circle'], [3, '3 sides'], [4, '4 sides'], [5, '5 sides'], [6, '6 sides'], [7, '7 sides'], [8, '8 sides']] },
  'Twsit': { slider: [-8, 8], help: 'whole turns of the polygon' },
  'Crystallized': { help: 'polygon points on the corners' },
};
let CONTROLS = [];

const form = document.getElementById('settings');
const statusLine = document.getElementById('status');
const current = {};
const inputs = {};  // key -> the controls that show it

function queryOf(values) {
  return CONTROLS.map(c => `${encodeURIComponent(c.key)}=${encodeURIComponent(String(values[c.key]))}`).join('&');
}

function valid(control, text) {
  if (control.kind === 'number') return text.trim() !== '' && Number.isFinite(Number(text));
  const v = Number(text);
  return /^\s*[+-]?\d+\s*$/.test(text) && v >= INT32.min && v <= INT32.max;
}

function ensureOption(select, control, value) {
  if ([...select.options].some(o => o.value === String(value))) return;
  const option = document.createElement('option');
  option.value = String(value);
  option.textContent = `${value} (as ${control.other})`;
  select.append(option);
}

function show(key) {
  const control = CONTROLS.find(c => c.key === key);
  const value = current[key];
  for (const input of inputs[key]) {
    if (input.type === 'checkbox') input.checked = value !== 0;
    else if (input.tagName === 'SELECT') { ensureOption(input, control, value); input.value = String(value); }
    else if (input !== document.activeElement || input.type === 'range') input.value = String(value);
  }
}

function buildControls(keys) {
  CONTROLS = keys.map(({ key, rule }) => {
    const hint = HINTS[key] ?? { slider: rule === 'number' ? [-127, 127] : [-16, 16], help: '' };
    const kind = rule === 'boolean' ? 'boolean' : hint.options ? 'choice' : rule;
    return { key, kind, ...hint };
  });
  for (const control of CONTROLS) {
    const row = document.createElement('div');
    row.className = 'setting';
    const label = document.createElement('label');
    const id = `setting-${control.key.replace(/\s+/g, '-')}`;
    label.htmlFor = id;
    label.innerHTML = `<code></code><span></span>`;
    label.querySelector('code').textContent = control.key;
    label.querySelector('span').textContent = control.help;
    row.append(label);
    inputs[control.key] = [];
    const add = (input) => { input.dataset.key = control.key; inputs[control.key].push(input); row.append(input); return input; };

    if (control.kind === 'choice') {
      const select = add(document.createElement('select'));
      select.id = id;
      for (const [value, text] of control.options) {
        const option = document.createElement('option');
        option.value = String(value);
        option.textContent = `${value}: ${text}`;
        select.append(option);
      }
      select.addEventListener('change', () => change(control.key, Number(select.value)));
    } else if (control.kind === 'boolean') {
      const box = add(document.createElement('input'));
      box.type = 'checkbox';
      box.id = id;
      box.addEventListener('change', () => change(control.key, box.checked ? 1 : 0));
    } else {
      const range = add(document.createElement('input'));
      range.type = 'range';
      range.min = String(control.slider[0]);
      range.max = String(control.slider[1]);
      range.step = String(control.step ?? 1);
      range.setAttribute('aria-label', `${control.key} slider`);
      const number = add(document.createElement('input'));
      number.type = 'number';
      number.id = id;
      number.step = control.kind === 'integer' ? '1' : 'any';
      if (control.kind === 'integer') { number.min = String(INT32.min); number.max = String(INT32.max); }
      range.addEventListener('input', () => change(control.key, Number(range.value)));
      number.addEventListener('input', () => {
        const ok = valid(control, number.value);
        number.setCustomValidity(ok ? '' : 'not a value this key takes');
        if (ok) change(control.key, Number(number.value));
      });
    }
    form.append(row);
  }
}

// The scene, in glTF's axes: the mesh's node turns the ring's axis (Z) to Y.
// The ring fits in the unit sphere.
const canvas = document.getElementById('ring');
const renderer = new THREE.WebGLRenderer({ canvas, antialias: true });
renderer.setPixelRatio(window.devicePixelRatio);
const scene = new THREE.Scene();
scene.background = new THREE.Color(0x1d2127);
const camera = new THREE.PerspectiveCamera(40, 1, 0.01, 100);
camera.position.set(0, 1.7, 2.6);
scene.add(camera);
scene.add(new THREE.HemisphereLight(0xffffff, 0x303440, 1.4));
const light = new THREE.DirectionalLight(0xffffff, 2.2);
light.position.set(1, 2, 1);
camera.add(light);
// Drawn in the GLB's own material (the ring's gold), from both sides.
const material = new THREE.MeshStandardMaterial({ side: THREE.DoubleSide });
const ring = new THREE.Mesh(new THREE.BufferGeometry(), material);
scene.add(ring);
const controls = new OrbitControls(camera, canvas);
controls.target.set(0, 0, 0);
controls.update();

function render() { renderer.render(scene, camera); }
controls.addEventListener('change', render);
new ResizeObserver(() => {
  const { clientWidth: w, clientHeight: h } = canvas.parentElement;
  if (w === 0 || h === 0) return;
  renderer.setSize(w, h, false);
  camera.aspect = w / h;
  camera.updateProjectionMatrix();
  render();
}).observe(canvas.parentElement);

// The mesh with its crease normals, as the GLB download has it; settings
// whose ring has no triangles give an empty geometry and the reason.
const loader = new GLTFLoader();
async function loadGeometry(query) {
  const response = await fetch(`/mesh.glb?${query}`);
  if (response.status === 422) return { geometry: new THREE.BufferGeometry(), problem: await response.text() };
  if (!response.ok) throw new Error(await response.text());
  const gltf = await loader.parseAsync(await response.arrayBuffer(), '');
  let found = null;
  gltf.scene.traverse(object => { if (object.isMesh && !found) found = object; });
  found.updateWorldMatrix(true, false);
  return { geometry: found.geometry, matrix: found.matrixWorld.clone(), material: found.material };
}

async function loadSummary(query) {
  const response = await fetch(`/view.json?${query}`);
  if (!response.ok) throw new Error(await response.text());
  return response.json();
}

function showSummary(summary, query) {
  document.getElementById('module').textContent = `module ${summary.module}`;
  document.getElementById('grid').textContent = `${summary.grid.RowCount} × ${summary.grid.ColumnCount} (RowCount × ColumnCount)`;
  document.getElementById('points').textContent = String(summary.points);
  document.getElementById('triangles').textContent = String(summary.triangles);
  const list = document.getElementById('findings');
  list.replaceChildren();
  for (const finding of summary.findings) {
    const item = document.createElement('li');
    item.textContent = typeof finding === 'string' ? finding : finding.message;
    list.append(item);
  }
  if (summary.findings.length === 0) {
    const item = document.createElement('li');
    item.className = 'none';
    item.textContent = 'none: the file says what it means';
    list.append(item);
  }
  // The settings file, then a link for each format the server writes.
  const downloads = document.getElementById('downloads');
  const ini = document.getElementById('download-ini');
  ini.href = `/settings.ini?${query}`;
  const links = [ini];
  for (const format of summary.formats) {
    const link = document.getElementById(`download-${format.extension}`) ?? document.createElement('a');
    link.id = `download-${format.extension}`;
    link.download = '';
    link.title = format.name;
    link.textContent = format.extension.toUpperCase();
    link.href = `${format.path}?${query}`;
    links.push(link);
  }
  downloads.replaceChildren(...links);
}

// One drawing at a time; changes that come meanwhile collapse into the last.
let drawing = false;
let next = null;
const view = { draws: 0, last: null };
window.velornView = view;

async function draw(query, started) {
  if (drawing) { next = { query, started }; return; }
  drawing = true;
  try {
    // The mesh goes on screen as soon as it is here; the facts follow.
    const meshArrives = loadGeometry(query);
    const summaryArrives = loadSummary(query);
    summaryArrives.catch(() => {});
    const { geometry, matrix, material: own, problem } = await meshArrives;
    const old = ring.geometry;
    ring.geometry = geometry;
    // The node's turn to glTF's up; not its scale to metres, so that the
    // ring keeps the module's units and fits the unit sphere.
    if (matrix) matrix.decompose(ring.position, ring.quaternion, ring.scale), ring.scale.set(1, 1, 1);
    if (own) {
      material.color.copy(own.color);
      material.metalness = own.metalness;
      material.roughness = own.roughness;
    }
    old.dispose();
    render();
    await new Promise(resolve => requestAnimationFrame(resolve));
    const ms = performance.now() - started;
    const summary = await summaryArrives;
    showSummary(summary, query);
    view.draws += 1;
    view.last = { query, ms, vertices: geometry.getAttribute('position')?.count ?? 0, points: summary.points,
                  triangles: summary.triangles, grid: summary.grid };
    statusLine.className = problem ? 'error' : '';
    statusLine.textContent = problem ? `nothing to draw: ${problem}` : `drawn in ${ms.toFixed(1)} ms`;
    document.dispatchEvent(new CustomEvent('velorn-drawn', { detail: view.last }));
  } catch (error) {
    statusLine.className = 'error';
    statusLine.textContent = String(error.message ?? error);
  } finally {
    drawing = false;
    if (next) { const { query: q, started: s } = next; next = null; draw(q, s); }
  }
}

function change(key, value) {
  const started = performance.now();
  current[key] = value;
  show(key);
  const query = queryOf(current);
  history.replaceState(null, '', `/?${query}`);
  draw(query, started);
}

// The starting point: the server's settings (its file on the command line)
// with the address's query on top.
async function start() {
  const started = performance.now();
  try {
    const summary = await loadSummary(location.search.slice(1));
    buildControls(summary.keys);
    Object.assign(current, summary.settings);
    for (const control of CONTROLS) show(control.key);
    const query = queryOf(current);
    history.replaceState(null, '', `/?${query}`);
    await draw(query, started);
  } catch (error) {
    statusLine.className = 'error';
    statusLine.textContent = String(error.message ?? error);
  }
}

start();
