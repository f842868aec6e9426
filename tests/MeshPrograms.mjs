// The host's mesh files as other programs read them: the Khronos glTF
// validator on every .glb, and three.js's loaders on every format, for each
// grid and each section. Usage: node tests/MeshPrograms.mjs VELORN WORKDIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import * as validator from 'gltf-validator';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';
import { OBJLoader } from 'three/examples/jsm/loaders/OBJLoader.js';
import { PLYLoader } from 'three/examples/jsm/loaders/PLYLoader.js';
import { STLLoader } from 'three/examples/jsm/loaders/STLLoader.js';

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

  // What the writers say they wrote: triangles from the STL header, split
  // vertices from the PLY header.
  const stl = fs.readFileSync(base + '.stl');
  const triangles = stl.readUInt32LE(80);
  const plyHeader = fs.readFileSync(base + '.ply').toString('latin1').split('end_header')[0];
  const vertices = Number(/element vertex (\d+)/.exec(plyHeader)[1]);
  expect(Number(/element face (\d+)/.exec(plyHeader)[1]) === triangles, `${name}: PLY and STL triangle counts`);

  const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(base + '.glb')));
  expect(report.issues.numErrors === 0 && report.issues.numWarnings === 0,
    `${name}: glTF validator: ${JSON.stringify(report.issues.messages)}`);

  const gltf = await gltfParse(arrayBuffer(base + '.glb'));
  const meshes = [];
  gltf.scene.traverse((o) => o.isMesh && meshes.push(o));
  expect(meshes.length === 1, `${name}: GLTFLoader finds one mesh`);
  const g = meshes[0].geometry;
  expect(g.attributes.position.count === vertices, `${name}: GLTFLoader vertices ${g.attributes.position.count} != ${vertices}`);
  expect(g.index.count === 3 * triangles, `${name}: GLTFLoader triangles ${g.index.count / 3} != ${triangles}`);
  expect(g.attributes.normal.count === vertices, `${name}: GLTFLoader normals`);

  const obj = new OBJLoader().parse(fs.readFileSync(base + '.obj', 'utf8'));
  const og = obj.children[0].geometry;
  expect(og.attributes.position.count === 3 * triangles, `${name}: OBJLoader triangles`);
  expect(og.attributes.normal.count === 3 * triangles, `${name}: OBJLoader normals`);

  const sg = new STLLoader().parse(arrayBuffer(base + '.stl'));
  expect(sg.attributes.position.count === 3 * triangles, `${name}: STLLoader triangles`);

  const pg = new PLYLoader().parse(arrayBuffer(base + '.ply'));
  expect(pg.attributes.position.count === vertices, `${name}: PLYLoader vertices`);
  expect(pg.index.count === 3 * triangles, `${name}: PLYLoader triangles`);
  expect(pg.attributes.normal.count === vertices, `${name}: PLYLoader normals`);
  console.log(`${name}: ${triangles} triangles, ${vertices} vertices`);
}
console.log(failures === 0 ? 'all files read as written' : `${failures} failures`);
process.exit(failures === 0 ? 0 : 1);
