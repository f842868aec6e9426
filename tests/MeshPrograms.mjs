// The host's mesh files as other programs read them: the Khronos glTF
// validator on every .glb, and three.js's loaders on every format, for each
// grid and each section: texture coordinates, material and name, the OBJ and
// the GLB standing the same way in the same size, the PLY closed as written.
// Usage: node tests/MeshPrograms.mjs VELORN WORKDIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import * as validator from 'gltf-validator';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { OBJLoader } from 'three/examples/jsm/loaders/OBJLoader.js';
import { PLYLoader } from 'three/examples/jsm/loaders/PLYLoader.js';
import { STLLoader } from 'three/examples/jsm/loaders/STLLoader.js';
import { Box3, PropertyBinding, Vector3 } from 'three';

const [velorn, work] = process.argv.slice(2);
fs.mkdirSync(work, { recursive: true });
const cases = [];
for (const aspect of [0, 1, 2])
  for (const columns of [0, 3, 4, 5, 6, 7, 8]) cases.push({ aspect, columns, crystallized: 1, twist: 0, type: 0, count: 2 });
cases.push({ aspect: 0, columns: 5, crystallized: 0, twist: 2, type: 1, count: 3 });
cases.push({ aspect: 2, columns: 3, crystallized: 0, twist: -1, type: 2, count: 2 });
cases.push({ aspect: 1, columns: 0, crystallized: 1, twist: 0, type: -1, count: 2 });  // flat, still a file

const arrayBuffer = (file) => {
  const b = fs.readFileSync(file);
  return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength);
};
const gltfParse = (buffer) =>
  new Promise((resolve, reject) => new GLTFLoader().parse(buffer, '', resolve, reject));

// The viewer's gold, as its page draws it (sRGB).
const gold = 'd4a94f';

// Texture coordinates are the grid's: u runs 0 to 1 along the ring, v up to
// 1 around the section (from 0 on a circle; a polygon's corner may gather
// the first columns into one point, and their faces go). glTF counts v from
// the image's top (flipped).
const expectTexCoords = (uv, columns, what, flipped = false) => {
  if (!uv) return;
  for (const [axis, get] of [['u', 'getX'], ['v', 'getY']]) {
    let lo = Infinity, hi = -Infinity;
    for (let k = 0; k < uv.count; k++) {
      const t = flipped && axis === 'v' ? 1 - uv[get](k) : uv[get](k);
      lo = Math.min(lo, t), hi = Math.max(hi, t);
    }
    const from = axis === 'u' || columns === 0 ? lo === 0 : lo >= 0;
    expect(from && hi === 1, `${what}: ${axis} runs ${lo} to ${hi}`);
  }
};

let failures = 0;
const expect = (ok, what) => {
  if (!ok) {
    failures++;
    console.log('FAIL ' + what);
  }
};

for (const c of cases) {
  const name = `aspect ${c.aspect} columns ${c.columns} crystallized ${c.crystallized} twist ${c.twist} type ${c.type} count ${c.count}`;
  const base = path.join(work, 'ring');
  execFileSync(velorn, ['settings', '--aspect-rate', `${c.aspect}`, '--columns', `${c.columns}`, '--crystallized',
    `${c.crystallized}`, '--twist', `${c.twist}`, '--type', `${c.type}`, '--count', `${c.count}`, '-o', base + '.ini']);
  execFileSync(velorn, ['run', base + '.ini', '-o', base + '.glb', '-o', base + '.obj', '-o', base + '.stl', '-o',
    base + '.ply'], { stdio: ['ignore', 'ignore', 'pipe'] });

  // What the writers say they wrote: triangles from the STL header, points
  // from the PLY header.
  const stl = fs.readFileSync(base + '.stl');
  const triangles = stl.readUInt32LE(80);
  const ply = fs.readFileSync(base + '.ply');
  const plyHeader = ply.toString('latin1').split('end_header')[0];
  const points = Number(/element vertex (\d+)/.exec(plyHeader)[1]);
  expect(Number(/element face (\d+)/.exec(plyHeader)[1]) === triangles, `${name}: PLY and STL triangle counts`);

  // The PLY is closed as written: one vertex per point, every edge of one
  // face the reverse edge of exactly one other.
  const faceStart = plyHeader.length + 'end_header\n'.length + 36 * points;
  const edges = new Map();
  for (let f = 0; f < triangles; f++) {
    const at = faceStart + 50 * f;
    const v = [0, 1, 2].map(k => ply.readInt32LE(at + 1 + 4 * k));
    for (let k = 0; k < 3; k++) {
      const key = `${v[k]} ${v[(k + 1) % 3]}`;
      edges.set(key, (edges.get(key) ?? 0) + 1);
    }
  }
  let open = 0;
  for (const [key, count] of edges) open += count !== 1 || edges.get(key.split(' ').reverse().join(' ')) !== 1;
  expect(open === 0, `${name}: PLY has ${open} edges without exactly one opposite`);

  const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(base + '.glb')));
  expect(report.issues.numErrors === 0 && report.issues.numWarnings === 0,
    `${name}: glTF validator: ${JSON.stringify(report.issues.messages)}`);

  const gltf = await gltfParse(arrayBuffer(base + '.glb'));
  const meshes = [];
  gltf.scene.traverse((o) => o.isMesh && meshes.push(o));
  expect(meshes.length === 1, `${name}: GLTFLoader finds one mesh`);
  const g = meshes[0].geometry;
  const vertices = g.attributes.position.count;
  expect(vertices >= points, `${name}: GLTFLoader vertices ${vertices} < ${points} points`);
  expect(g.index.count === 3 * triangles, `${name}: GLTFLoader triangles ${g.index.count / 3} != ${triangles}`);
  expect(g.attributes.normal.count === vertices, `${name}: GLTFLoader normals`);
  expect(g.attributes.uv?.count === vertices, `${name}: GLTFLoader texture coordinates`);
  expectTexCoords(g.attributes.uv, c.columns, `${name}: GLB`, true);
  const material = meshes[0].material;
  expect(material.isMeshStandardMaterial && material.color.getHexString() === gold &&
    material.metalness > 0 && material.roughness > 0, `${name}: the GLB's material is the viewer's gold`);
  expect(meshes[0].name === PropertyBinding.sanitizeNodeName('Velorn ring'), `${name}: the GLB names the ring`);

  const obj = new OBJLoader().parse(fs.readFileSync(base + '.obj', 'utf8'));
  const og = obj.children[0].geometry;
  expect(obj.children[0].name === 'Velorn ring', `${name}: the OBJ names the ring: ${obj.children[0].name}`);
  expect(og.attributes.position.count === 3 * triangles, `${name}: OBJLoader triangles`);
  expect(og.attributes.normal.count === 3 * triangles, `${name}: OBJLoader normals`);
  expect(og.attributes.uv?.count === 3 * triangles, `${name}: OBJLoader texture coordinates`);
  expectTexCoords(og.attributes.uv, c.columns, `${name}: OBJ`);

  // The OBJ and the GLB stand the same way (Y up: the ring's axis is the
  // thinnest extent) and are the same size: the GLB in metres, the OBJ in
  // millimetres.
  const objBox = new Box3().setFromObject(obj), glbBox = new Box3().setFromObject(gltf.scene);
  const objSize = objBox.getSize(new Vector3()), glbSize = glbBox.getSize(new Vector3()).multiplyScalar(1000);
  const close = (a, b) => Math.abs(a - b) <= 1e-5 * Math.max(1, Math.abs(a));
  expect(['x', 'y', 'z'].every(k => close(objBox.min[k], 1000 * glbBox.min[k]) && close(objBox.max[k], 1000 * glbBox.max[k])),
    `${name}: OBJ box ${JSON.stringify(objBox)} and GLB box x 1000 ${JSON.stringify(glbBox)} differ`);
  if (c.type !== -1)
    expect(objSize.y < objSize.x && objSize.y < objSize.z && glbSize.y < glbSize.x, `${name}: the ring lies flat, Y up`);

  const sg = new STLLoader().parse(arrayBuffer(base + '.stl'));
  expect(sg.attributes.position.count === 3 * triangles, `${name}: STLLoader triangles`);
  // STL and PLY stand on Z, as slicers and 3D printing expect: the OBJ's box
  // turned a quarter about X.
  sg.computeBoundingBox();
  const stlBox = sg.boundingBox;
  expect(close(stlBox.min.z, objBox.min.y) && close(stlBox.max.z, objBox.max.y) && close(stlBox.min.y, -objBox.max.z),
    `${name}: the STL stands on Z`);

  const pg = new PLYLoader().parse(arrayBuffer(base + '.ply'));
  expect(pg.attributes.position.count === 3 * triangles, `${name}: PLYLoader corners`);
  expect(pg.attributes.normal.count === 3 * triangles, `${name}: PLYLoader normals`);
  expect(pg.attributes.uv?.count === 3 * triangles, `${name}: PLYLoader texture coordinates`);
  expectTexCoords(pg.attributes.uv, c.columns, `${name}: PLY`);
  console.log(`${name}: ${triangles} triangles, ${points} points, ${vertices} glTF vertices`);
}
console.log(failures === 0 ? 'all files read as written' : `${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
