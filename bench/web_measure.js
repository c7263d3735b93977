// The web page's figures for the README: its weight (gzip, all files together), the time
// from an edit to new reports and pictures in headless chromium (median of 200 edits), and
// the core's reports and an edit's whole work in WebAssembly against the same natively.
// Usage: node web_measure.js WEB_DIR WEB_CORE_BENCH WEB_CORE_BENCH_JS
// (CORE_ONLY=1 in the environment: the weight and the core, without the browser.)
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {launch, close, guardedPage, openPage} = require('../tests/web/browser');

const [webDir, nativeBench, wasmBench] = process.argv.slice(2);
const dir = path.resolve(webDir);
const ROUNDS = 7;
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

  // The core's work, natively and in WebAssembly: the same source, the same loop, run
  // ROUNDS times each, alternating which goes first (the machine's load moves both alike).
  // node runs the WebAssembly optimized from the start (--no-liftoff), as a page runs it
  // once the engine has tiered it up: on a busy machine the background tier-up can lag
  // past the warm-up and the figures would time the quick baseline code instead.
  const figures = (command, args) => {
    const [, reports, , edit] = execFileSync(command, args, {encoding: 'utf8'}).trim().split(' ');
    return {reports: Number(reports), edit: Number(edit)};
  };
  const runs = {native: [], wasm: []};
  for (let round = 0; round < ROUNDS; ++round) {
    const order = round % 2 === 0 ? ['native', 'wasm'] : ['wasm', 'native'];
    for (const which of order) {
      runs[which].push(which === 'native' ? figures(nativeBench, ['2000'])
                                          : figures(process.execPath, ['--no-liftoff', wasmBench, '2000']));
    }
  }
  const spread = (values) => Math.min(...values).toFixed(1) + '-' + Math.max(...values).toFixed(1);
  for (const what of ['reports', 'edit']) {
    const wasm = runs.wasm.map((r) => r[what]), native = runs.native.map((r) => r[what]);
    const ratios = wasm.map((w, i) => w / native[i]);
    console.log(what + ': WebAssembly ' + median(wasm).toFixed(1) + ' us (' + spread(wasm) + '), native ' +
                median(native).toFixed(1) + ' us (' + spread(native) + '), ratio ' +
                median(ratios).toFixed(2) + ' (' + Math.min(...ratios).toFixed(2) + '-' +
                Math.max(...ratios).toFixed(2) + '), medians of ' + ROUNDS + ' alternating runs');
  }
  if (process.env.CORE_ONLY) return;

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
