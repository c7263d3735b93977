// The web page's figures for the README: its weight (gzip, all files together), the time
// from an edit to new reports and pictures in headless chromium (median of 200 edits), and
// the core's work for an edit in WebAssembly against the same work natively.
// Usage: node web_measure.js WEB_DIR WEB_CORE_BENCH
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {launch, close, guardedPage, openPage} = require('../tests/web/browser');

const [webDir, nativeBench] = process.argv.slice(2);
const dir = path.resolve(webDir);
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  // Weight: every file of the page, gzip -9 each, summed.
  let raw = 0, gzipped = 0;
  for (const file of fs.readdirSync(dir)) {
    const bytes = fs.readFileSync(path.join(dir, file));
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, {level: 9}).length;
  }
  console.log('page weight: ' + (raw / 1024).toFixed(1) + ' KB, gzip ' + (gzipped / 1024).toFixed(1) + ' KB');

  // The core's work for an edit: the same queries as web_core_bench, in node.
  const core = await require(path.join(dir, 'view-steps-core.js'))();
  const read = core.cwrap('vs_read_query', 'number', ['string']);
  const count = 2000, rounds = [];
  for (let round = 0; round < 5; ++round) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; ++i) read('vrp=' + (i % 40) + '.5,0,54&kind=3&method=documented');
    rounds.push(Number(process.hrtime.bigint() - start) / 1000 / count);
  }
  const wasm = median(rounds);
  const native = Number(execFileSync(nativeBench, [String(count)], {encoding: 'utf8'}));
  console.log('one edit\'s work: WebAssembly ' + wasm.toFixed(1) + ' us, native ' + native.toFixed(1) +
              ' us, ratio ' + (wasm / native).toFixed(2));

  // Edits in the page: 200 edits of vrp.x, each its work (performance.measure in the page)
  // and the time from the input event to the end of the next frame's update.
  const browser = await launch();
  try {
    const base = 'file://' + dir + '/index.html';
    const page = await guardedPage(browser, base, 1280, 900);
    await openPage(page, base, '');
    const latencies = await page.evaluate(async () => {
      const field = document.getElementById('vrp-0');
      const out = [];
      for (let i = 0; i < 200; ++i) {
        const start = performance.now();
        field.value = String(10 + (i % 20) + 0.5);
        field.dispatchEvent(new Event('input'));
        await new Promise((resolve) => requestAnimationFrame(() => resolve()));
        out.push(performance.now() - start);
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      return out;
    });
    const work = await page.evaluate(() => performance.getEntriesByName('view-steps update').map((e) => e.duration));
    console.log('edits in the page: work ' + median(work).toFixed(1) + ' ms, edit to updated frame ' +
                median(latencies).toFixed(1) + ' ms (medians of ' + work.length + ')');
  } finally {
    await close(browser);
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
