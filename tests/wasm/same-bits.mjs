// The checks that the WebAssembly build gives the Linux module's bits, in
// whatever engine runs them (node, or Chromium's page): each takes the
// package's functions and what the Linux side gave, and returns what
// differs. What the Linux side gives is taken in node (wasm.test.mjs).

export const SHAPE_BUFFER_SIZE = 3302882;
export const KEEP_MASK_OFFSET = 3236833;

const hex = bytes => [...new Uint8Array(bytes)].map(b => b.toString(16).padStart(2, '0')).join('');

// Every case of the corpus in every locale: the whole record after one
// execution, from the same host bytes (every byte 165, the case's keep mask),
// against the SHA-256 of the Linux module's. cases: { name, separator, ini
// (bytes), mask (bytes or null), sha256 }.
export async function recordDifferences(velorn, cases, sha256) {
  const differences = [];
  const record = new Uint8Array(SHAPE_BUFFER_SIZE);
  for (const c of cases) {
    record.fill(165);
    record.fill(0, KEEP_MASK_OFFSET);
    if (c.mask) record.set(c.mask, KEEP_MASK_OFFSET);
    const result = velorn.executeRecord(c.ini, { record, separator: c.separator });
    const got = hex(await sha256(result));
    if (got !== c.sha256) differences.push(`${c.name} with "${c.separator}": ${got} against ${c.sha256}`);
  }
  return differences;
}

// The sine and cosine of the hardest arguments: bits, three doubles each (x,
// sin x, cos x), as the Linux module gives them.
export function trigDifferences(velorn, bits) {
  const values = new Float64Array(bits.buffer, bits.byteOffset, bits.byteLength / 8);
  const differences = [];
  const same = (a, b) => Object.is(a, b) || (Number.isNaN(a) && Number.isNaN(b));
  for (let k = 0; k < values.length; k += 3) {
    const x = values[k];
    if (!same(velorn.sin(x), values[k + 1])) differences.push(`sin(${x}): ${velorn.sin(x)} against ${values[k + 1]}`);
    if (!same(velorn.cos(x), values[k + 2])) differences.push(`cos(${x}): ${velorn.cos(x)} against ${values[k + 2]}`);
  }
  return { checked: values.length / 3, differences };
}

// A mesh file with the version of the build that wrote it (GLB and 3MF name
// it) left out: a GLB's JSON without it and its binary chunk, a 3MF's parts
// (stored, uncompressed) with it replaced; other formats as they are.
export function withoutVersion(format, bytes) {
  const latin1 = b => String.fromCharCode(...b);
  const text = b => { let t = ''; for (let k = 0; k < b.length; k += 8192) t += latin1(b.subarray(k, k + 8192)); return t; };
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const parts = [];
  if (format === 'glb') {
    const jsonLength = view.getUint32(12, true);
    const json = JSON.parse(text(bytes.subarray(20, 20 + jsonLength)));
    delete json.asset.generator;
    parts.push(JSON.stringify(json), text(bytes.subarray(20 + jsonLength)));
  } else if (format === '3mf') {
    for (let at = 0; view.getUint32(at, true) === 0x04034b50;) {
      const size = view.getUint32(at + 18, true), name = view.getUint16(at + 26, true), extra = view.getUint16(at + 28, true);
      const start = at + 30 + name + extra;
      parts.push(text(bytes.subarray(at + 30, at + 30 + name)),
                 text(bytes.subarray(start, start + size)).replace(/Velorn [0-9][^<"]*/g, 'Velorn'));
      at = start + size;
    }
  } else {
    return bytes;
  }
  return new TextEncoder().encode(parts.join('\n'));
}

// The mesh files: files, { name, settings, format, sha256 } from velorn run,
// their SHA-256 without the version (withoutVersion).
export async function meshDifferences(velorn, files, sha256) {
  const differences = [];
  for (const f of files) {
    const got = hex(await sha256(withoutVersion(f.format, velorn.writeMesh(f.format, f.settings))));
    if (got !== f.sha256) differences.push(`${f.name}.${f.format}: ${got} against ${f.sha256}`);
  }
  return differences;
}
