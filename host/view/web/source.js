// Where the page's rings come from: the one seam between the page and the
// module. The WebAssembly source runs the module in this page (velorn.wasm:
// the drawing on this thread, the summary with its slower checks in a
// worker); the native source asks `velorn view` to run the module it loaded
// (Velorn.qdx, the DLL under Wine included). Both answer alike:
//   kind                     which module draws: "WebAssembly" or "native"
//   shape(query, { creaseAngle, mesh })
//                            the ring to draw, its normals made with the
//                            crease angle in degrees, mesh the summary's
//                            drawn format: { geometry (three.js), matrix,
//                            material, problem (why nothing is drawn, or "") }
//   summary(query)           the summary `velorn view` answers at /link.json
//   open(bytes)              the summary of a settings file's bytes
//   href(download, query, { creaseAngle })
//                            a download's address, or null when file() makes it
//   file(download, query, { creaseAngle })
//                            { name, blob } of a download: the summary's
//                            settingsFile, or one of its formats with its
//                            normals made with the crease angle
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

import * as velorn from '../../wasm/package/core.js';

// The module's points are Z-up; the scene is glTF's, Y-up.
const Z_UP_TO_Y_UP = new THREE.Matrix4().makeRotationX(-Math.PI / 2);

// This browser's decimal separator: the one settings files are written and
// read with here, as a user's locale gives it to the native module.
export const LOCALE_SEPARATOR = new Intl.NumberFormat().formatToParts(1.5).find(p => p.type === 'decimal')?.value ?? '.';

// The settings file is the one download that is no mesh format.
const isSettingsFile = download => download.extension === undefined;

function geometryOf({ positions, normals, uv, index }) {
  const geometry = new THREE.BufferGeometry();
  geometry.setIndex(new THREE.BufferAttribute(index, 1));
  geometry.setAttribute('position', new THREE.BufferAttribute(positions, 3));
  geometry.setAttribute('normal', new THREE.BufferAttribute(normals, 3));
  geometry.setAttribute('uv', new THREE.BufferAttribute(uv, 2));
  return geometry;
}

// The worker that makes summaries, one at a time: a request made while one
// runs waits, and a newer request takes a waiting one's place (which then
// gets null). A worker that cannot run (its script not loaded, or an error
// it does not catch) fails every request from then on, rather than leave
// them unanswered.
class SummaryWorker {
  constructor(module, separator) {
    this.worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
    this.worker.postMessage({ module, separator });
    this.busy = null;
    this.waiting = null;
    this.failure = null;
    this.worker.onmessage = ({ data }) => {
      const done = this.busy;
      this.busy = null;
      if (data.error) done.reject(new Error(data.error)); else done.resolve(data.summary);
      this.pump();
    };
    this.worker.onerror = event => {
      this.failure = new Error(`the summaries' worker (worker.js) did not load or stopped${event.message ? `: ${event.message}` : ''}`);
      for (const job of [this.busy, this.waiting]) job?.reject(this.failure);
      this.busy = this.waiting = null;
    };
  }

  ask(request) {
    if (this.failure) return Promise.reject(this.failure);
    return new Promise((resolve, reject) => {
      this.waiting?.resolve(null);
      this.waiting = { request, resolve, reject };
      this.pump();
    });
  }

  pump() {
    if (this.busy || !this.waiting) return;
    this.busy = this.waiting;
    this.waiting = null;
    this.worker.postMessage(this.busy.request);
  }
}

export async function wasmSource() {
  await velorn.load();  // velorn.wasm beside the page's scripts
  const module = velorn.compiledModule();
  const separator = LOCALE_SEPARATOR;
  const worker = new SummaryWorker(module, separator);
  const settingsOf = query => Object.fromEntries(new URLSearchParams(query));
  return {
    kind: 'WebAssembly',
    separator,
    async shape(query, { creaseAngle } = {}) {
      try {
        return { geometry: geometryOf(velorn.geometry(settingsOf(query), { separator, creaseAngle })), matrix: Z_UP_TO_Y_UP,
                 problem: '' };
      } catch (error) {
        return { geometry: new THREE.BufferGeometry(), problem: error.message };
      }
    },
    summary: query => worker.ask({ query }),
    open: bytes => worker.ask({ bytes }),
    href: () => null,
    async file(download, query, { creaseAngle } = {}) {
      const settings = settingsOf(query);
      const bytes = isSettingsFile(download) ? velorn.writeSettings(settings, separator)
        : velorn.writeMesh(download.extension, settings, { separator, creaseAngle });
      return { name: download.fileName, blob: new Blob([bytes], { type: download.mediaType }) };
    },
  };
}

// A request to `velorn view`; one it does not answer says so.
async function askVelornView(url, options) {
  try {
    return await fetch(url, options);
  } catch (error) {
    throw new Error(`velorn view does not answer (has it stopped?): ${error.message}`);
  }
}

async function answer(response) {
  if (!response.ok) throw new Error((await response.text()).trim());
  return response.json();
}

export function nativeSource() {
  const loader = new GLTFLoader();
  return {
    kind: 'native',
    async shape(query, { creaseAngle, mesh } = {}) {
      const response = await askVelornView(`${mesh.path}?${query}${creaseAngle === undefined ? '' : `&crease=${creaseAngle}`}`);
      if (response.status === 422) return { geometry: new THREE.BufferGeometry(), problem: (await response.text()).trim() };
      if (!response.ok) throw new Error(await response.text());
      const gltf = await loader.parseAsync(await response.arrayBuffer(), '');
      let found = null;
      gltf.scene.traverse(object => { if (object.isMesh && !found) found = object; });
      found.updateWorldMatrix(true, false);
      return { geometry: found.geometry, matrix: found.matrixWorld.clone(), material: found.material, problem: '' };
    },
    summary: async query => answer(await askVelornView(`/link.json?${query}`)),
    open: async bytes => answer(await askVelornView('/open.json', {
      method: 'POST', headers: { 'Content-Type': 'application/octet-stream' }, body: bytes })),
    href: (download, query, { creaseAngle } = {}) =>
      `${download.path}?${query}${isSettingsFile(download) || creaseAngle === undefined ? '' : `&crease=${creaseAngle}`}`,
    async file(download, query, options) {
      const response = await askVelornView(this.href(download, query, options));
      if (!response.ok) throw new Error((await response.text()).trim());
      return { name: download.fileName, blob: await response.blob() };
    },
  };
}

// `velorn view` says in the page that it can run its own module.
export const servedByVelornView = () => document.querySelector('meta[name="velorn-view"]') !== null;
