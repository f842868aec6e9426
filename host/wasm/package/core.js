// Velorn's module in WebAssembly: the exact module a host loads, run on a
// settings file's bytes, and the host's settings check, settings files and
// mesh files around it. No three.js here (index.js adds VelornGeometry).
//
// Every function but load() is synchronous and needs load() to have been
// awaited once.

const WASM_URL = new URL('./velorn.wasm', import.meta.url);
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The record's layout (uCSType.h).
export const SHAPE_BUFFER_SIZE = 3302882;
export const SHAPE_GRID_SIZE = 257;
const ROW_COUNT_OFFSET = 4;
const COLUMN_COUNT_OFFSET = 8;
const POINTS_OFFSET = 432;
const POINT_ROW_STRIDE = 6168;
const KEEP_MASK_OFFSET = 3236833;

let compiled = null;  // the WebAssembly.Module
let instance = null;  // its instance, anew after a trap
let exports = null;

// The little of WASI the module's C library asks for: no environment, and
// what it writes to standard error goes to the console. Anything else is a
// fault of the module, which ends the call.
class ModuleExit extends Error {}
function wasiImports() {
  const memory = () => new DataView(exports.memory.buffer);
  return {
    environ_get: () => 0,
    environ_sizes_get: (count, size) => { memory().setUint32(count, 0, true); memory().setUint32(size, 0, true); return 0; },
    fd_close: () => 0,
    fd_seek: () => 70,  // ESPIPE: no file here can seek
    fd_write: (fd, iovs, iovsLength, written) => {
      const view = memory();
      let text = '', total = 0;
      for (let k = 0; k < iovsLength; ++k) {
        const at = view.getUint32(iovs + 8 * k, true), length = view.getUint32(iovs + 8 * k + 4, true);
        text += decoder.decode(new Uint8Array(exports.memory.buffer, at, length));
        total += length;
      }
      if (fd === 1 || fd === 2) console.warn(text.trimEnd());
      view.setUint32(written, total, true);
      return 0;
    },
    proc_exit: code => { throw new ModuleExit(`the module stopped (exit ${code})`); },
  };
}

function instantiate() {
  instance = new WebAssembly.Instance(compiled, { wasi_snapshot_preview1: wasiImports() });
  exports = instance.exports;
  exports._initialize();
}

async function compileModule(source) {
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) return WebAssembly.compile(source);
  const url = source ?? WASM_URL;
  if (url.protocol === 'file:' && typeof process === 'object' && process.versions?.node) {
    const { readFile } = await import('node:fs/promises');
    return WebAssembly.compile(await readFile(url));
  }
  const response = fetch(url);
  if (WebAssembly.compileStreaming) {
    try {
      return await WebAssembly.compileStreaming(response);
    } catch (error) {
      // A server that does not say application/wasm: compile the bytes.
      if (!(error instanceof TypeError)) throw error;
    }
  }
  const answer = await response;
  if (!answer.ok) throw new Error(`${url}: ${answer.status} ${answer.statusText}`);
  return WebAssembly.compile(await answer.arrayBuffer());
}

// Loads the module: velorn.wasm beside this file unless source says
// otherwise (a URL, the bytes, or a compiled WebAssembly.Module). Once is
// enough; later calls return at once.
export async function load(source) {
  if (!compiled) {
    compiled = await compileModule(source === undefined ? undefined : source instanceof URL || typeof source === 'string'
      ? new URL(source, import.meta.url) : source);
  }
  if (!instance) instantiate();
}

export function loaded() { return instance !== null; }

// The compiled module, for another thread's load() (a worker's), or null.
export function compiledModule() { return compiled; }

function ready() {
  if (!instance) throw new Error('velorn: await load() before calling the module');
  return exports;
}

// Runs f with copies of the byte arrays in the module's memory, as
// (pointer, length) pairs; a trap makes a fresh instance for the next call.
function withBytes(arrays, f) {
  const e = ready();
  const pointers = arrays.map(a => {
    const p = e.VelornAlloc(a.length);
    new Uint8Array(e.memory.buffer, p, a.length).set(a);
    return p;
  });
  try {
    return f(...pointers.flatMap((p, k) => [p, arrays[k].length]));
  } catch (error) {
    instance = null;
    try { instantiate(); } catch { /* load() tries again */ }
    throw error instanceof ModuleExit || error instanceof WebAssembly.RuntimeError
      ? new Error(`velorn: the module stopped: ${error.message}`) : error;
  } finally {
    if (instance && e === exports) for (const p of pointers) e.VelornFree(p);
  }
}

const bytesOf = data => typeof data === 'string' ? encoder.encode(data)
  : data instanceof Uint8Array ? data : ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength)
  : new Uint8Array(data);

// The result of the last call: its bytes (a copy), or throws its text when
// the call refused.
function result(status) {
  const e = exports;
  const bytes = new Uint8Array(e.memory.buffer, e.VelornResult(), e.VelornResultSize()).slice();
  if (status !== 0) throw new Error(decoder.decode(bytes));
  return bytes;
}

// The decimal separator as the module takes it: one UTF-16 unit.
const separatorOf = separator => {
  const text = separator ?? '.';
  if (typeof text !== 'string' || text.length !== 1) throw new Error('velorn: the decimal separator is one character');
  return text.charCodeAt(0);
};

// The module's name as it gives it: "\"Velorn\",9".
export function moduleName() {
  const e = ready();
  const at = e.VelornName();
  const units = new Uint16Array(e.memory.buffer, at, 64);
  return String.fromCharCode(...units.subarray(0, units.indexOf(0)));
}

// The whole record after one execution of the module on the settings file's
// bytes (a string is taken as its UTF-8 bytes), exactly as a host gets it:
// options.record is the record the host hands over (SHAPE_BUFFER_SIZE bytes,
// zero unless given; its keep mask is read), options.separator the decimal
// separator the module reads numbers with (a full stop unless given).
export function executeRecord(settingsBytes, { record, separator } = {}) {
  const e = ready();
  const file = bytesOf(settingsBytes);
  const buffer = e.VelornAlloc(SHAPE_BUFFER_SIZE);
  try {
    const view = new Uint8Array(e.memory.buffer, buffer, SHAPE_BUFFER_SIZE);
    if (record) {
      if (record.length < SHAPE_BUFFER_SIZE) throw new Error(`velorn: a record is ${SHAPE_BUFFER_SIZE} bytes long`);
      view.set(record.subarray(0, SHAPE_BUFFER_SIZE));
    } else {
      view.fill(0);
    }
    withBytes([file], (p, n) => e.VelornExecute(p, n, separatorOf(separator), buffer));
    return new Uint8Array(exports.memory.buffer, buffer, SHAPE_BUFFER_SIZE).slice();
  } finally {
    if (e === exports) e.VelornFree(buffer);
  }
}

// What the module makes of a settings file's bytes (or text), as velorn
// check finds it: { settings, query, problems, findings, report }.
function check(settingsBytes, separator) {
  const e = ready();
  return JSON.parse(decoder.decode(withBytes([bytesOf(settingsBytes)],
    (p, n) => result(e.VelornCheck(p, n, separatorOf(separator))))));
}

// Runs the module on a settings file's bytes and returns the record as it
// wrote it: the grid size, the points (row by row, x y z), the keep mask it
// read (row by row, one byte a point: all zero unless options.keep gives the
// host's 257 x 257 mask), and what velorn check finds in the file.
export function execute(settingsBytes, { separator, keep } = {}) {
  let record;
  if (keep) {
    record = new Uint8Array(SHAPE_BUFFER_SIZE);
    const mask = bytesOf(keep);
    if (mask.length !== SHAPE_GRID_SIZE * SHAPE_GRID_SIZE) throw new Error('velorn: a keep mask is 257 x 257 bytes');
    record.set(mask, KEEP_MASK_OFFSET);
  }
  const full = executeRecord(settingsBytes, { record, separator });
  const view = new DataView(full.buffer);
  const rowCount = view.getInt32(ROW_COUNT_OFFSET, true);
  const columnCount = view.getInt32(COLUMN_COUNT_OFFSET, true);
  const points = new Float64Array(rowCount * columnCount * 3);
  const keepMask = new Uint8Array(rowCount * columnCount);
  for (let i = 0; i < rowCount; ++i) {
    points.set(new Float64Array(full.buffer.slice(POINTS_OFFSET + POINT_ROW_STRIDE * i,
      POINTS_OFFSET + POINT_ROW_STRIDE * i + 24 * columnCount)), i * columnCount * 3);
    keepMask.set(full.subarray(KEEP_MASK_OFFSET + SHAPE_GRID_SIZE * i, KEEP_MASK_OFFSET + SHAPE_GRID_SIZE * i + columnCount),
      i * columnCount);
  }
  return { rowCount, columnCount, points, keep: keepMask, findings: check(settingsBytes, separator).findings };
}

// A settings file's text or bytes as the module reads them: { settings (by
// key, as the file spells it), findings (the lines the viewer lists),
// problems (what the module passes over or cannot read), report (as velorn
// check prints it) }.
export function readSettings(text, { separator } = {}) {
  const { settings, findings, problems, report } = check(text, separator);
  return { settings, findings, problems, report };
}

// The settings (by key, as the file spells them; missing keys take their
// defaults) as a query: "Type=0&Aspect%20rate=1...".
export function settingsQuery(settings = {}) {
  return Object.entries(settings).map(([key, value]) =>
    `${encodeURIComponent(key)}=${encodeURIComponent(String(typeof value === 'boolean' ? Number(value) : value))}`).join('&');
}

// The settings file a host writes for the settings, its bytes: ASCII text,
// or UTF-16LE with a byte-order mark for a separator beyond ASCII. Throws
// for a key that is none of the eight or a value the key cannot take.
export function writeSettings(settings = {}, separator = '.') {
  const e = ready();
  return withBytes([encoder.encode(settingsQuery(settings))], (p, n) => result(e.VelornSettingsFile(p, n, separatorOf(separator))));
}

// A mesh file of the format (its extension: obj, stl, ply, glb, 3mf or json),
// as velorn writes it, for the settings: its bytes, its normals made with
// the crease angle in degrees (velorn's default when not given). Throws with
// the reason when the settings' ring cannot be written in that format.
export function writeMesh(format, settings = {}, { separator, creaseAngle } = {}) {
  const e = ready();
  const query = settingsQuery(settings) + (creaseAngle === undefined ? '' : `&crease=${creaseAngle}`);
  return withBytes([encoder.encode(String(format)), encoder.encode(query)],
    (f, fn, q, qn) => result(e.VelornMeshFile(f, fn, q, qn, separatorOf(separator))));
}

// The mesh three.js draws (positions, normals and uv as Float32Arrays, index
// as a Uint32Array) from its bytes (VelornWasm.cpp).
function geometryArrays(bytes, offset = 0) {
  const view = new DataView(bytes.buffer, bytes.byteOffset + offset);
  const vertices = view.getUint32(0, true), triangles = view.getUint32(4, true);
  let at = bytes.byteOffset + offset + 8;
  const take = (Type, count) => { const a = new Type(bytes.buffer.slice(at, at + count * 4)); at += count * 4; return a; };
  return {
    positions: take(Float32Array, 3 * vertices),
    normals: take(Float32Array, 3 * vertices),
    uv: take(Float32Array, 2 * vertices),
    index: take(Uint32Array, 3 * triangles),
  };
}

// The mesh of the settings with its crease normals (creaseAngle in degrees).
export function geometry(settings = {}, { creaseAngle = 30, separator } = {}) {
  const e = ready();
  return geometryArrays(withBytes([encoder.encode(settingsQuery(settings))],
    (p, n) => result(e.VelornGeometry(p, n, separatorOf(separator), creaseAngle))));
}

function summaryAndGeometry(bytes) {
  const length = new DataView(bytes.buffer, bytes.byteOffset).getUint32(0, true);
  const summary = JSON.parse(decoder.decode(bytes.subarray(4, 4 + length)));
  return { summary, geometry: geometryArrays(bytes, Math.ceil((4 + length) / 4) * 4) };
}

// The viewer's page: the summary `velorn view` answers at /link.json, and the
// mesh, for the settings a query names (read as a person's link) or for a
// settings file's bytes.
export function viewQuery(query, { creaseAngle = 30, separator } = {}) {
  const e = ready();
  return summaryAndGeometry(withBytes([encoder.encode(query)],
    (p, n) => result(e.VelornView(p, n, separatorOf(separator), creaseAngle))));
}

export function viewFile(bytes, { creaseAngle = 30, separator } = {}) {
  const e = ready();
  return summaryAndGeometry(withBytes([bytesOf(bytes)],
    (p, n) => result(e.VelornOpen(p, n, separatorOf(separator), creaseAngle))));
}

// The module's sine and cosine, correctly rounded.
export function sin(x) { return ready().VelornSin(x); }
export function cos(x) { return ready().VelornCos(x); }
