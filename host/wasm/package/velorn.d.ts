// Velorn's module in WebAssembly (core.d.ts), and the ring as a three.js geometry.
import { BufferGeometry } from 'three';

import type { Settings } from './core';

export * from './core';

export function defaultSettings(): Required<Settings>;

/** The ring as a three.js BufferGeometry, like TorusKnotGeometry. Needs `await load()` first. */
export class VelornGeometry extends BufferGeometry {
  constructor(settings?: Settings, creaseAngle?: number);
  parameters: { settings: Required<Settings>; creaseAngle: number };
  static fromJSON(data: { settings: Settings; creaseAngle: number }): VelornGeometry;
}
