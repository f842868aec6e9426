// Velorn for three.js: the module in WebAssembly (core.js) and the ring as a
// BufferGeometry, in the manner of three.js's own TorusKnotGeometry.
import { BufferAttribute, BufferGeometry } from 'three';

import { geometry, readSettings } from './core.js';

export * from './core.js';

// The eight settings with their defaults, by key as the settings file spells
// them, as the module reads a file without them.
let defaults = null;
export function defaultSettings() {
  defaults ??= readSettings('').settings;
  return { ...defaults };
}

// The ring of the settings (keys as the settings file spells them; missing
// keys take their defaults) as the module computes it in WebAssembly, welded,
// with crease normals (faces that meet at more than creaseAngle degrees keep
// an edge), texture coordinates (u along the ring, v around the tube) and an
// index. The ring's axis is Z, as the module's. Needs `await load()` first.
export class VelornGeometry extends BufferGeometry {
  constructor(settings = {}, creaseAngle = 30) {
    super();
    this.type = 'VelornGeometry';
    this.parameters = { settings: { ...defaultSettings(), ...settings }, creaseAngle };
    const arrays = geometry(this.parameters.settings, { creaseAngle });
    this.setIndex(new BufferAttribute(arrays.index, 1));
    this.setAttribute('position', new BufferAttribute(arrays.positions, 3));
    this.setAttribute('normal', new BufferAttribute(arrays.normals, 3));
    this.setAttribute('uv', new BufferAttribute(arrays.uv, 2));
  }

  copy(source) {
    super.copy(source);
    this.parameters = { settings: { ...source.parameters.settings }, creaseAngle: source.parameters.creaseAngle };
    return this;
  }

  static fromJSON(data) {
    return new VelornGeometry(data.settings, data.creaseAngle);
  }
}
