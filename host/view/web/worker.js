// The page's summaries (the settings check, the mesh's checks, the
// self-intersection search), made apart from the drawing: the module in
// WebAssembly, the module compiled by the page and handed over.
import * as velorn from '../../wasm/package/core.js';

let separator = '.';
let ready = null;

self.onmessage = async ({ data }) => {
  if (data.module) {
    separator = data.separator;
    ready = velorn.load(data.module);
    return;
  }
  try {
    await ready;
    const summary = data.bytes ? velorn.viewFile(data.bytes, { separator }).summary
      : velorn.viewQuery(data.query, { separator }).summary;
    self.postMessage({ summary });
  } catch (error) {
    self.postMessage({ error: String(error.message ?? error) });
  }
};
