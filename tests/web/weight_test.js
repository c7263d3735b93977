// The page weighs at most 150 KB: every file the page is made of, each gzipped at level 9
// on its own (as a web server sends it), summed. Prints each file's figure, so that a
// failure shows which one grew.
// Usage: node weight_test.js WEB_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const LIMIT = 150 * 1024;
const dir = path.resolve(process.argv[2]);
// The files the page loads: index.html names the rest (a data: address is inside it).
const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
const files = ['index.html'].concat([...html.matchAll(/<(?:script|link)[^>]*(?:src|href)="([^"]+)"/g)]
  .map((m) => m[1]).filter((address) => !address.startsWith('data:')));
let total = 0;
for (const file of files) {
  const size = zlib.gzipSync(fs.readFileSync(path.join(dir, file)), {level: 9}).length;
  console.log(file + ': ' + size + ' bytes');
  total += size;
}
console.log('the page: ' + total + ' bytes gzipped, at most ' + LIMIT);
const missing = fs.readdirSync(dir).filter((f) => !files.includes(f));
if (missing.length > 0) console.error('FAIL: files beside the page that it never loads: ' + missing.join(', '));
if (total > LIMIT) console.error('FAIL: the page weighs ' + total + ' bytes gzipped, over ' + LIMIT);
process.exit(total > LIMIT || missing.length > 0 ? 1 : 0);
