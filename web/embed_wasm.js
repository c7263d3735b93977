// Usage: node embed_wasm.js GLUE.js MODULE.wasm OUT.js
// Writes OUT.js: em++'s script GLUE.js (the factory ViewStepsCore) with the WebAssembly
// MODULE.wasm inside it, so that a page opened from file://, which may fetch nothing, has
// it. em++'s own single-file output carries the bytes as base64, which gzip cannot undo
// (40 KB more for the page); here each byte is one character of a string, U+0000 to U+00FF,
// which gzip squeezes almost as well as the bytes themselves. Only the quote, the backslash
// and the two line ends are escaped.
'use strict';
const fs = require('fs');

const [glueFile, wasmFile, outFile] = process.argv.slice(2);
if (!outFile) {
  console.error('usage: node embed_wasm.js GLUE.js MODULE.wasm OUT.js');
  process.exit(2);
}
const glue = fs.readFileSync(glueFile, 'utf8');
const wasm = fs.readFileSync(wasmFile);

const ESCAPES = {0x22: '\\"', 0x5c: '\\\\', 0x0a: '\\n', 0x0d: '\\r'};
let bytes = '';
for (const b of wasm) bytes += ESCAPES[b] || String.fromCharCode(b);

// The glue defines ViewStepsCore and exports it to node; the factory is wrapped so that
// the module it makes starts from these bytes, never from a file or the network.
const wrapper = `
var ViewStepsCore = (function (factory) {
  var bytes = "${bytes}";
  return function (module) {
    module = module || {};
    if (!module.wasmBinary) {
      var binary = new Uint8Array(bytes.length);
      for (var i = 0; i < bytes.length; ++i) binary[i] = bytes.charCodeAt(i);
      module.wasmBinary = binary;
    }
    return factory(module);
  };
})(ViewStepsCore);
if (typeof exports === 'object' && typeof module === 'object') module.exports = ViewStepsCore;
`;
const tmp = outFile + '.tmp';
fs.writeFileSync(tmp, glue + wrapper, 'utf8');
fs.renameSync(tmp, outFile);
