// Velorn's module in WebAssembly (core.js), without three.js.

/** The eight settings, by key as the settings file spells them ("Aspect rate", "Twsit"). */
export interface Settings {
  Type?: number;
  'Aspect rate'?: number;
  Count?: number;
  R1?: number;
  R2?: number;
  Columns?: number;
  Twsit?: number;
  /** 0 or 1 (a boolean is taken as 0 or 1) */
  Crystallized?: number | boolean;
}

export const SHAPE_BUFFER_SIZE: 3302882;
export const SHAPE_GRID_SIZE: 257;

/** Loads velorn.wasm (beside this file unless source says otherwise); await once before any other call. */
export function load(source?: string | URL | ArrayBuffer | ArrayBufferView | WebAssembly.Module): Promise<void>;
export function loaded(): boolean;
/** The compiled module, to hand to a worker's load(), or null before load(). */
export function compiledModule(): WebAssembly.Module | null;
/** The module's name as it gives it: "\"Velorn\",9". */
export function moduleName(): string;

export interface Execution {
  rowCount: number;
  columnCount: number;
  /** rowCount x columnCount points, row by row, x y z */
  points: Float64Array;
  /** the keep mask the module read, rowCount x columnCount bytes, row by row */
  keep: Uint8Array;
  /** what velorn check finds in the settings file */
  findings: string[];
}
/** Runs the module on a settings file's bytes (a string as UTF-8). */
export function execute(settingsBytes: Uint8Array | ArrayBuffer | string,
                        options?: { separator?: string; keep?: Uint8Array }): Execution;
/** The whole ShapeBuffer record after one execution, as a host gets it. */
export function executeRecord(settingsBytes: Uint8Array | ArrayBuffer | string,
                              options?: { separator?: string; record?: Uint8Array }): Uint8Array;

export interface SettingsReading {
  settings: Required<Settings>;
  findings: string[];
  problems: string[];
  report: string;
}
/** A settings file as the module reads it, with what velorn check finds. */
export function readSettings(text: string | Uint8Array | ArrayBuffer, options?: { separator?: string }): SettingsReading;
/** The settings file a host writes: its bytes (UTF-16LE with BOM for a separator beyond ASCII). */
export function writeSettings(settings?: Settings, separator?: string): Uint8Array;
export function settingsQuery(settings?: Settings): string;
/** A mesh file as velorn writes it: obj, stl, ply, glb, 3mf or json; its normals made with creaseAngle in degrees, as velorn run --crease. */
export function writeMesh(format: string, settings?: Settings, options?: { separator?: string; creaseAngle?: number }): Uint8Array;

export interface GeometryArrays {
  positions: Float32Array;
  normals: Float32Array;
  uv: Float32Array;
  index: Uint32Array;
}
export function geometry(settings?: Settings, options?: { creaseAngle?: number; separator?: string }): GeometryArrays;
export function viewQuery(query: string, options?: { creaseAngle?: number; separator?: string }):
  { summary: any; geometry: GeometryArrays };
export function viewFile(bytes: Uint8Array | ArrayBuffer, options?: { creaseAngle?: number; separator?: string }):
  { summary: any; geometry: GeometryArrays };
export function sin(x: number): number;
export function cos(x: number): number;
