// The page's section "In OpenGL's terms" in headless chromium and firefox-esr, from disk
// and from a static server on 127.0.0.1: its calls the bytes view-steps --opengl writes for
// views of every kind, its JavaScript run against glMatrix's formulas (written here from the
// OpenGL references) giving the command's P·V, its C copied to the clipboard, OpenGL's
// warnings, the world painted through P·V, withheld with an exercise's answers, in Spanish
// on the switch; and not one request leaving the page's own files.
// Usage: node opengl_section_test.js VIEW_STEPS WEB_DIR
'use strict';
const {spawnSync} = require('child_process');
const path = require('path');
const {startServer, launch, close, guardedPage, openPage} = require('./browser');

const [viewSteps, webDir] = process.argv.slice(2);
const dir = path.resolve(webDir);

const ENGLISH = Object.fromEntries(Object.entries(process.env).filter(
  ([name]) => !['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LANG'].includes(name)));
function native(args) {
  const r = spawnSync(viewSteps, ['--opengl'].concat(args), {encoding: 'utf8', env: ENGLISH});
  return {stdout: r.stdout, stderr: r.stderr, status: r.status};
}

const VIEWS = [
  {},  // the built-in view, kind 3, documented
  {vrp: '0,0,54', vpn: '0,0,1', vup: '0,1,0', prp: '-10,-10,24', window: '-14,18,-14,18', front: '1', back: '-26', kind: '1', method: 'textbook'},
  {kind: '2', method: 'textbook', window: '-20,20,5,45'},
  {kind: '3', prp: '0,25,-5', illPosed: true},  // the centre of projection between front and back
];
const ORDER = ['vrp', 'vpn', 'vup', 'prp', 'window', 'front', 'back', 'kind', 'method'];
// (illPosed is no key: it tells the test what the picture holds.)
const flags = (view) => ORDER.filter((k) => k in view).map((k) => '--' + k + '=' + view[k]);
const fragment = (view) => ORDER.filter((k) => k in view).map((k) => k + '=' + view[k]).join('&');

let failures = 0;
function expectEqual(actual, expected, what) {
  if (actual === expected) return;
  ++failures;
  console.error('FAIL: ' + what + '\nexpected:\n' + JSON.stringify(expected) + '\nactual:\n' + JSON.stringify(actual));
}
function expectTrue(value, what) {
  if (!value) {
    ++failures;
    console.error('FAIL: ' + what);
  }
}

// glMatrix's mat4 calls the section writes, column-major as glMatrix keeps them, from the
// formulas of gluLookAt, glFrustum and glOrtho's reference pages.
const mat4 = {
  create: () => [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],
  fromValues: (...values) => values,
  multiply(out, a, b) {
    const r = new Array(16).fill(0);
    for (let c = 0; c < 4; ++c) for (let row = 0; row < 4; ++row) for (let k = 0; k < 4; ++k) r[4 * c + row] += a[4 * k + row] * b[4 * c + k];
    for (let i = 0; i < 16; ++i) out[i] = r[i];
    return out;
  },
  lookAt(out, eye, center, up) {
    const sub = (a, b) => a.map((v, i) => v - b[i]);
    const unit = (a) => { const l = Math.hypot(...a); return a.map((v) => v / l); };
    const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
    const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const f = unit(sub(center, eye)), s = unit(cross(f, up)), u = cross(s, f);
    const m = [s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, -dot(s, eye), -dot(u, eye), dot(f, eye), 1];
    for (let i = 0; i < 16; ++i) out[i] = m[i];
    return out;
  },
  frustum(out, l, r, b, t, n, f) {
    const m = [2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0];
    for (let i = 0; i < 16; ++i) out[i] = m[i];
    return out;
  },
  ortho(out, l, r, b, t, n, f) {
    const m = [2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - n), 0, -(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n), 1];
    for (let i = 0; i < 16; ++i) out[i] = m[i];
    return out;
  },
};

// The section's JavaScript run as written: its pv, column-major.
function runCalls(js) {
  return new Function('mat4', js + '\nreturn pv;')(mat4);
}

// Pixels of the canvas within 40 of the colour "rgb(r,g,b)" in each channel.
async function pixelsOf(page, color) {
  return page.evaluate((wanted) => {
    const [r, g, b] = wanted.match(/\d+/g).map(Number);
    const canvas = document.getElementById('opengl-canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (Math.abs(data[i] - r) < 40 && Math.abs(data[i + 1] - g) < 40 && Math.abs(data[i + 2] - b) < 40) ++count;
    }
    return count;
  }, color);
}

const text = (page, id) => page.$eval('#' + id, (e) => e.textContent);
const hidden = (page, id) => page.$eval('#' + id, (e) => e.hidden || e.closest('[hidden]') !== null);

async function checkViews(browser, base, name) {
  const page = await guardedPage(browser, base);
  for (const view of VIEWS) {
    const what = name + ' ' + base.slice(0, 4) + ' #' + fragment(view) + ': ';
    await openPage(page, base + '?' + Math.random(), fragment(view));
    const wanted = native(flags(view));
    const c = await text(page, 'opengl-c'), js = await text(page, 'opengl-js');
    expectTrue(wanted.stdout.includes('In C (fixed-function OpenGL and GLU):\n' + c + 'In JavaScript (glMatrix):\n' + js),
               what + 'the C and JavaScript as the text has them');
    // The JavaScript gives the command's P·V, element by element within float rounding.
    const product = JSON.parse(native(flags(view).concat(['--format', 'json'])).stdout).product;
    const pv = runCalls(js);
    for (let r = 0; r < 4; ++r) {
      for (let col = 0; col < 4; ++col) {
        const scale = Math.max(1, ...product[r].map(Math.abs));
        expectTrue(Math.abs(pv[4 * col + r] - product[r][col]) <= 1e-5 * scale,
                   what + 'P·V (' + r + ', ' + col + ') from the JavaScript: ' + pv[4 * col + r] + ' for ' + product[r][col]);
      }
    }
    const glWarnings = wanted.stderr.split('\n').filter((l) => l.includes('glFrustum')).join('\n');
    expectEqual(await hidden(page, 'opengl-warnings') ? '' : await text(page, 'opengl-warnings'), glWarnings,
                what + 'OpenGL\'s warnings');
    // The world through P·V: the cube's outline in the canonical volume's ink, the house;
    // an ill-posed view's house all faint, as it has no inside to clip against.
    if (view.illPosed) {
      expectTrue(await pixelsOf(page, 'rgb(255,153,153)') + await pixelsOf(page, 'rgb(153,153,255)') > 50, what + 'the faint house drawn');
      expectEqual(await pixelsOf(page, 'rgb(255,0,0)'), 0, what + 'no solid house');
    } else {
      expectTrue(await pixelsOf(page, 'rgb(140,0,140)') > 200, what + 'the NDC cube\'s outline drawn');
      expectTrue(await pixelsOf(page, 'rgb(255,0,0)') + await pixelsOf(page, 'rgb(0,0,255)') > 200, what + 'the house drawn');
    }
  }
  return page;
}

// An exercise's answers withheld: the section says so and shows no matrix.
async function checkExercise(browser, base, name) {
  const page = await guardedPage(browser, base);
  await openPage(page, base + '?exercise', '');
  await page.click('#exercise');
  await page.waitForFunction(() => !document.getElementById('opengl-hidden').hidden, {timeout: 5000});
  expectTrue(await hidden(page, 'opengl-shown'), name + ': the OpenGL terms hidden with the answers');
  await page.click('#show-answers');
  await page.waitForFunction(() => document.getElementById('opengl-hidden').hidden, {timeout: 5000});
  expectTrue((await text(page, 'opengl-c')).startsWith('glMatrixMode(GL_PROJECTION);\n'), name + ': shown with the answers');
  return page;
}

async function checkLanguage(browser, base, name) {
  const page = await guardedPage(browser, base);
  await openPage(page, base + '?es', '');
  await page.click('#lang-es');
  await page.waitForFunction(() => document.getElementById('opengl-heading').textContent === 'En términos de OpenGL', {timeout: 5000});
  const es = spawnSync(viewSteps, ['--opengl'], {encoding: 'utf8', env: Object.assign({}, ENGLISH, {LANGUAGE: 'es', LANG: 'es_ES.UTF-8'})});
  expectTrue(es.stdout.includes('En C (OpenGL de función fija y GLU):\n' + await text(page, 'opengl-c')),
             name + ': the C calls in Spanish as the command writes them');
  expectEqual(await text(page, 'opengl-copy-c'), 'Copiar en C', name + ': the buttons in Spanish');
  return page;
}

// The C calls onto the clipboard, where the page is allowed one (127.0.0.1 in chromium).
async function checkCopy(browser, base) {
  const origin = new URL(base).origin;
  await browser.defaultBrowserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const page = await guardedPage(browser, base);
  await openPage(page, base + '?copy', '');
  await page.click('#opengl-copy-c');
  await page.waitForFunction(() => document.getElementById('opengl-copy-status').textContent !== '', {timeout: 5000});
  expectEqual(await text(page, 'opengl-copy-status'), 'Copied the C calls.', 'chromium: the copy said');
  expectEqual(await page.evaluate(() => navigator.clipboard.readText()), await text(page, 'opengl-c'), 'chromium: the C calls copied');
  await page.click('#opengl-copy-js');
  await page.waitForFunction(() => document.getElementById('opengl-copy-status').textContent === 'Copied the JavaScript calls.', {timeout: 5000});
  expectEqual(await page.evaluate(() => navigator.clipboard.readText()), await text(page, 'opengl-js'), 'chromium: the JavaScript copied');
  return page;
}

async function main() {
  const server = await startServer(dir);
  const bases = ['file://' + dir + '/index.html', 'http://127.0.0.1:' + server.address().port + '/index.html'];
  try {
    for (const name of (process.env.WEB_TEST_BROWSERS || 'chromium firefox').split(' ')) {
      const browser = await launch(name);
      const pages = [];
      try {
        for (const base of name === 'chromium' ? bases : [bases[1]]) pages.push(await checkViews(browser, base, name));
        pages.push(await checkExercise(browser, bases[1], name));
        pages.push(await checkLanguage(browser, bases[1], name));
        if (name === 'chromium') pages.push(await checkCopy(browser, bases[1]));
      } finally {
        await close(browser);
      }
      for (const page of pages) {
        expectEqual(page.strayRequests.join(' '), '', name + ': requests leaving the page\'s files');
        expectEqual(page.scriptErrors.join('\n'), '', name + ': script errors');
      }
    }
  } finally {
    server.close();
  }
  if (failures > 0) {
    console.error(failures + ' failures');
    process.exit(1);
  }
  console.log('the OpenGL section in chromium and firefox, from disk and from 127.0.0.1: the command\'s bytes, no other request');
}

main().catch((e) => { console.error(e); process.exit(1); });
