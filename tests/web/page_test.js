// The web page in headless chromium and firefox-esr, opened from disk and from a static
// server on 127.0.0.1: the texts against the native view-steps for views given through
// the fragment and through typed fields, pasted files, exercises, checks and downloads;
// at 360x740, 768x1024 and 1920x1080 the band's selected number inside its box, each error
// beside its field, links that open the same fields, the layout, the keyboard, the
// language switch and axe-core's rules; and not one request leaving the page's own files.
// Usage: node page_test.js VIEW_STEPS WEB_DIR [SCREENSHOT.png]
'use strict';
const {spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {startServer, launch, close, guardedPage, openPage} = require('./browser');
const {spanish} = require('./catalog');

const [viewSteps, webDir, screenshot] = process.argv.slice(2);
const dir = path.resolve(webDir);
let workDir = null;  // the run's temporary folder

// view-steps in English, whatever the language of the shell that runs the test: the
// language variables removed, as CTest also does.
const ENGLISH = Object.fromEntries(Object.entries(process.env).filter(
  ([name]) => !['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LANG'].includes(name)));

function native(args, input) {
  const r = spawnSync(viewSteps, args, {input: input, encoding: 'utf8', env: ENGLISH});
  return {stdout: r.stdout, stderr: r.stderr, status: r.status};
}

// A view as fields: each key's values, kind and method; what is not given stays built-in.
const VIEWS = [
  {},  // the built-in view
  {vrp: '8,16,42', vpn: '0,1,0', vup: '0,0,-1', prp: '0,0,40', window: '-12,12,-16,16', front: '1', back: '-20', kind: '3', method: 'textbook'},
  {kind: '1', method: 'documented'},
  {kind: '2', method: 'textbook', prp: '0,25,28.25'},
  {kind: '1', prp: '3,4,0.000001'},
  {vup: '0,2,0', kind: '3'},                      // ill-posed: vup along vpn
  {prp: '0,0,-5', vrp: '8,16,42', vpn: '0,1,0', vup: '0,0,-1', window: '-12,12,-16,16', front: '1', back: '-20', method: 'textbook'},  // ill-posed: eye inside
  {window: '5,5,-5,35', kind: '2'},               // ill-posed: no width
  {vrp: '1048576.06250000000001,0,54'},           // reads only straight to float
];
const BAD = [
  {vrp: '16,x,54'}, {back: '1e39'}, {window: '1,2,3'}, {prp: '0,25,4O', front: 'inf'},
];
const ORDER = ['vrp', 'vpn', 'vup', 'prp', 'window', 'front', 'back', 'kind', 'method'];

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

const shown = (page, id) => page.$eval('#' + id, (e) => (e.hidden ? '' : e.textContent));
const asLines = (text) => text.replace(/\n$/, '');
// What the page shows in #errors for the command's stderr: fields by their keys.
const pageErrors = (stderr) => asLines(stderr.replace(/^--/gm, ''));

// The page at rest: an edit waiting for its frame read, and the sheet drawn. The sheet is
// redrawn once the edits pause, and its new height moves what lies below it: every click
// waits for this, or it may land where its target was a moment before.
async function settled(page) {
  await nextFrames(page);
  await page.waitForFunction(() => document.getElementById('sheet').getAttribute('aria-busy') !== 'true', {timeout: 5000});
}
async function click(page, selector, options) {
  await settled(page);
  await page.click(selector, options);
}

// Replaces a field's text as a user does: select it all, type the new text.
async function typeInto(page, selector, text) {
  await click(page, selector, {clickCount: 3});
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  if (text !== '') await page.keyboard.type(text);
}

// Puts text into a field at once, as a paste does, and waits for the frame that reads it.
async function setField(page, selector, text) {
  await page.$eval(selector, (f, text) => { f.value = text; f.dispatchEvent(new Event('input', {bubbles: true})); }, text);
  await nextFrames(page);
}

// Types a view into the fields of the built-in view's page, then waits two frames.
// Returns the reports shown just before the last keystroke.
async function typeView(page, view) {
  const typing = [];
  for (const key of ORDER) {
    if (!(key in view)) continue;
    if (key === 'kind' || key === 'method') {
      await page.select('#' + key, view[key]);
      continue;
    }
    view[key].split(',').forEach((value, i) => typing.push(['#' + key + '-' + i, value]));
  }
  let before = await shown(page, 'reports');
  for (const [selector, value] of typing) {
    await typeInto(page, selector, value.slice(0, -1));
    await nextFrames(page);
    before = await shown(page, 'reports');
    await page.type(selector, value.slice(-1));
  }
  await nextFrames(page);
  return before;
}

// Two frames of the page: the one an edit is read in, and the one after it. A page whose
// frames stop is an error naming the page and whether it was shown, not a wait for the
// protocol's timeout.
const nextFrames = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const late = setTimeout(() => reject(new Error('no animation frame in 20 s: ' + location.href + ', ' + document.visibilityState)), 20000);
  requestAnimationFrame(() => requestAnimationFrame(() => { clearTimeout(late); resolve(); }));
}));
// The sheet follows a new view once the edits pause, and its height moves what lies below
// it: a click there waits for the sheet of the view in the address.
// (The address may add that an exercise's answers wait.)
const sheetDrawn = (page) => page.waitForFunction(() => document.getElementById('sheet').dataset.view === location.hash.slice(1).replace(/&exercise=1$/, ''), {timeout: 5000});

// Clicks a download button and returns the bytes of the file it saves.
async function downloaded(page, button, into) {
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: into});
  for (const f of fs.readdirSync(into)) fs.rmSync(path.join(into, f));
  await click(page, button);
  // Chromium reserves the file's name with an empty file, writes beside it into a
  // .crdownload and renames that over it: the download is done when the name alone is
  // left and holds bytes.
  for (let i = 0; i < 200; ++i) {
    const files = fs.readdirSync(into);
    if (files.length === 1 && !files[0].endsWith('.crdownload')) {
      const text = fs.readFileSync(path.join(into, files[0]), 'utf8');
      if (text.length > 0) return text;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(button + ' saved no file');
}

// typedCount: how many views of the table are also typed field by field.
async function checkViews(browser, base, typedCount) {
  const page = await guardedPage(browser, base);
  let n = 0;
  // Through the fragment.
  for (const view of VIEWS) {
    await openPage(page, base + '?' + ++n, fragment(view));
    const expected = native(flags(view).concat(['--explain']));
    const reports = native(flags(view)).stdout;
    expectEqual(await shown(page, 'reports'), reports, base + ' #' + fragment(view) + ': reports');
    expectEqual(await shown(page, 'explain'), expected.stdout.slice(reports.length), base + ' #' + fragment(view) + ': explain');
    expectEqual(await shown(page, 'warnings'), asLines(expected.stderr), base + ' #' + fragment(view) + ': warnings');
    expectEqual(await shown(page, 'errors'), '', base + ' #' + fragment(view) + ': no errors');
  }
  const builtIn = native([]).stdout;
  for (const view of BAD) {
    await openPage(page, base + '?' + ++n, fragment(view));
    const expected = native(flags(view));
    expectEqual(await shown(page, 'errors'), pageErrors(expected.stderr), base + ' bad #' + fragment(view));
    expectEqual(await shown(page, 'reports'), builtIn, base + ' bad #' + fragment(view) + ' keeps the built-in view');
  }
  // Through typed fields, the fragment following them.
  // (A field holds one number, so a wrong count is the fragment's alone.)
  for (const view of VIEWS.concat(BAD.filter((v) => !('window' in v))).slice(0, typedCount)) {
    await openPage(page, base + '?' + ++n, '');
    const before = await typeView(page, view);
    const expected = native(flags(view));
    const what = base + ' typed ' + fragment(view);
    if (expected.status === 0) {
      expectEqual(await shown(page, 'reports'), expected.stdout, what + ': reports');
      expectEqual(await shown(page, 'warnings'), asLines(expected.stderr), what + ': warnings');
      // The link shows the same view.
      const hash = await page.evaluate(() => location.hash);
      await openPage(page, base + '?' + ++n, hash.slice(1));
      expectEqual(await shown(page, 'reports'), expected.stdout, what + ': its link ' + hash);
    } else {
      expectEqual(await shown(page, 'errors'), pageErrors(expected.stderr), what + ': errors');
      expectEqual(await shown(page, 'reports'), before, what + ': the last good view kept');
    }
  }
  return page;
}

// Downloads are read where chromium saves them (firefox's folder is not ours to set).
async function checkClassroom(page, base, work, withDownloads) {
  await openPage(page, base + '?classroom', '');
  // A pasted file with mistakes: the command's messages as "line N: message".
  const draft = 'vrp     8 16 42\nvpr     0 1 0\nvup     0 0\nprp     0 0 4O\nwindow  -12 12 -16 16\nfront   1\n';
  const draftFile = path.join(work, 'draft.view');
  fs.writeFileSync(draftFile, draft);
  await click(page, '#paste summary');
  await page.$eval('#view-file', (e, text) => { e.value = text; }, draft);
  await click(page, '#read-file');
  const draftErrors = native([draftFile]).stderr.split(draftFile + ':').join('line ').replace(/^line  /gm, '');
  expectEqual(await shown(page, 'errors'), asLines(draftErrors), 'pasted draft: errors');

  // An exercise: the file, then its LaTeX and JSON, then a student's answers checked.
  await typeInto(page, '#seed', '7');
  await page.select('#kind', '2');
  await click(page, '#exercise');
  await sheetDrawn(page);
  const exercise = native(['--exercise', '7', '--kind', '2']).stdout;
  const exerciseFile = path.join(work, 'ex7.view');
  fs.writeFileSync(exerciseFile, exercise);
  const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
  // The view file downloads while the answers wait; LaTeX and JSON once they are shown.
  if (withDownloads) expectEqual(await downloaded(page, '#download-view', downloads), exercise, 'the exercise view file');
  // The answers wait until the student checks them or asks to see them.
  const answersShown = () => page.evaluate(() => ['reports-box', 'explain-box'].map((id) => !document.getElementById(id).hidden)
    .concat([document.querySelector('#band .matrix') !== null]).join(' '));
  expectEqual(await answersShown(), 'false false false', 'an exercise hides the reports, the explanation and the band\'s matrix');
  expectTrue(await page.$eval('#canvas', (c) => c.width > 0 && !c.hidden), 'the pictures stay');
  await click(page, '#show-answers');
  await nextFrames(page);
  expectEqual(await answersShown(), 'true true true', '"Show the answers" shows them');
  expectEqual(await shown(page, 'reports'), native([exerciseFile]).stdout, 'the exercise reports, shown');
  if (withDownloads) {
    expectEqual(await downloaded(page, '#download-latex', downloads), native([exerciseFile, '--format', 'latex']).stdout, 'LaTeX');
    expectEqual(await downloaded(page, '#download-json', downloads), native([exerciseFile, '--format', 'json']).stdout, 'JSON');
  }
  const answers = 'Paso 1 T =\n1 0 0 -18\n0 1 0 -20\n0 0 1 6\n0 0 0 1\n\nPaso 2 R =\n0 0.707107 -0.707107 0\n0 0.707107 0.707107 0\n1 0 0 0\n0 0 0 1\n';
  const answersFile = path.join(work, 'answers.txt');
  fs.writeFileSync(answersFile, answers);
  await page.$eval('#answers', (e, text) => { e.value = text; }, answers);
  await click(page, '#check-answers');
  expectEqual(await shown(page, 'check'), native([exerciseFile, '--check', answersFile]).stdout, 'checked answers');

  // An edited exercise downloads as the fields' view, which view-steps reads back alike.
  if (!withDownloads) return;
  await typeInto(page, '#front-0', '1.5');
  await nextFrames(page);
  await sheetDrawn(page);
  const edited = await downloaded(page, '#download-view', downloads);
  expectEqual(native(['-'], edited).stdout, await shown(page, 'reports'), 'the edited view file read back');
}

// The numbers of a key that give an answer away: its reports' values other than 0, 1 and
// -1 and the view's own numbers, as the reports print them (six decimals).
function keyNumbers(reports, viewFile) {
  const own = new Set((viewFile.match(/-?\d+(\.\d+)?/g) || []).map((n) => Number(n).toFixed(6)));
  const all = new Set(reports.match(/-?\d+\.\d{6}/g) || []);
  return [...all].filter((n) => !['0.000000', '-0.000000', '1.000000', '-1.000000'].includes(n) && !own.has(n) &&
                                 !own.has((-Number(n)).toFixed(6)));
}

// Whether the reports and the explanation are shown.
const answersShownNow = (page) => page.evaluate(() => ['reports-box', 'explain-box'].map((id) => !document.getElementById(id).hidden).join(' '));

// After "Exercise" no route gives a number of the key until the student asks: not the
// page's text (what select-all copies), the live region, the band, the reports' or the
// explanation's hidden text; not a check of an empty box, of an unreadable number or of a
// three-row matrix; not Copy, LaTeX or JSON; not the same view again, k three times, a
// reload or the link opened afresh. A check in part right shows the steps it graded right;
// "Show the answers" shows all.
async function checkExercise(browser, base, label, width, height, work) {
  const what = label + ' ' + width + 'x' + height + ' exercise';
  const page = await guardedPage(browser, base, width, height);
  await openPage(page, base + '?exercise', '');
  await typeInto(page, '#seed', '7');
  await page.select('#kind', '2');
  await click(page, '#exercise');
  await sheetDrawn(page);
  const viewFile = native(['--exercise', '7', '--kind', '2']).stdout;
  const file = path.join(work, 'exercise-7-2.view');
  fs.writeFileSync(file, viewFile);
  const key = native([file]).stdout;
  const numbers = keyNumbers(key + native([file, '--explain']).stdout, viewFile);
  expectTrue(numbers.length >= 5, what + ': the key has numbers of its own: ' + numbers.join(' '));
  const leaks = () => page.evaluate((numbers) => {
    const texts = [document.body.innerText, document.getElementById('band-news').textContent,
                   document.getElementById('band').textContent, document.getElementById('reports').textContent,
                   document.getElementById('explain').textContent];
    return numbers.filter((n) => texts.some((t) => t.includes(n)));
  }, numbers);
  const expectHidden = async (route) => {
    await nextFrames(page);
    expectEqual((await leaks()).join(' '), '', what + ', ' + route + ': no number of the key');
    expectEqual(await page.$eval('#show-answers', (b) => b.hidden), false, what + ', ' + route + ': "Show the answers" offered');
  };
  await expectHidden('made');
  expectTrue((await page.evaluate(() => location.hash)).endsWith('&exercise=1'), what + ': the address says the answers wait');

  // Checks that grade nothing: the command's words, the answers still hidden.
  const checked = async (answers) => {
    await page.$eval('#answers', (e, text) => { e.value = text; }, answers);
    await click(page, '#check-answers');
    await nextFrames(page);
    return shown(page, 'check');
  };
  expectEqual(await checked(''), 'no answers in it\n', what + ': an empty box');
  expectEqual(await page.$eval('#check', (e) => e.className), 'not-all-correct', what + ': an empty box is not all right');
  await expectHidden('an empty box checked');
  // A number that cannot be read (a fraction such as 1/30 is one that can).
  const unreadable = 'Paso 1 T =\n1 0 0 0.7o7\n0 1 0 0\n0 0 1 0\n0 0 0 1\n';
  const threeRows = 'Paso 1 T =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n';
  for (const [name, answers] of [['an unreadable number', unreadable], ['a three-row matrix', threeRows]]) {
    const answersFile = path.join(work, 'unreadable.txt');
    fs.writeFileSync(answersFile, answers);
    const n = native([file, '--check', answersFile]);
    expectEqual(await checked(answers), (n.stdout + n.stderr).split(answersFile + ':').join('line '), what + ': ' + name + ', as --check says it');
    await expectHidden(name + ' checked');
  }

  // Copy, LaTeX and JSON say the answers are hidden.
  await click(page, '#copy');
  expectTrue(/hidden/.test(await page.$eval('#copy-status', (e) => e.textContent)), what + ': Copy says the answers are hidden');
  for (const button of ['#download-latex', '#download-json']) {
    await page.$eval('#download-status', (e) => { e.textContent = ''; });
    await click(page, button);
    expectTrue(/hidden/.test(await page.$eval('#download-status', (e) => e.textContent)), what + ': ' + button + ' says the answers are hidden');
  }
  await expectHidden('copied and downloaded');

  // The same view again: a digit typed and deleted; k three times on the canvas.
  const front = await page.$eval('#front-0', (e) => e.value);
  // (An edited view shares steps with the exercise's: its answers wait too.)
  await typeInto(page, '#front-0', front + '5');
  await expectHidden('a digit typed');
  await typeInto(page, '#front-0', front);
  await expectHidden('the same view typed again');
  await page.focus('#canvas');
  for (let i = 0; i < 3; ++i) await page.keyboard.press('k');
  await expectHidden('k three times');

  // A reload, and the link opened in a page of its own.
  const link = await page.evaluate(() => location.hash.slice(1));
  await page.reload({waitUntil: 'load'});
  await page.waitForSelector('body[data-ready="true"]', {timeout: 20000});
  await expectHidden('reloaded');
  const other = await guardedPage(browser, base, width, height);
  await openPage(other, base + '?shared', link);
  expectEqual((await other.evaluate((numbers) => numbers.filter((n) => document.body.innerText.includes(n) ||
    document.getElementById('band-news').textContent.includes(n)), numbers)).join(' '), '', what + ': the shared link');
  await other.close();
  await page.bringToFront();

  // The first step right: that step shows, and no other.
  const keyLines = key.split('\n');
  const wrongSecond = 'Paso 2 R =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n';
  await checked(keyLines.slice(1, 8).join('\n') + '\n\n' + wrongSecond);
  const titleClosed = key.indexOf('\n****');
  expectEqual(await shown(page, 'reports'), key.slice(0, key.indexOf('\n****', titleClosed + 1) + 1),
              what + ': the step checked right shows, alone');
  expectEqual(await page.$eval('#check-rule', (e) => (e.hidden ? '' : e.textContent)),
              'The check holds every number to at least 3 decimals, as the reports print them to 6: 0.707 or 0.707107 for 0.70710678, not 0.71; whole numbers such as 1, 0 or -18 may be written whole.',
              what + ': a wrong step: the decimals the rule asks for');
  expectEqual(await page.$eval('#show-answers', (b) => b.hidden), false, what + ': the rest still hidden');

  // The check belongs to the numbers it judged: an edit of the view or of the answers marks
  // it out of date at once, in words read out by a screen reader; the step graded right
  // shows for its view alone.
  const stepRight = await shown(page, 'reports');
  const checkNow = () => page.evaluate(() => {
    const stale = document.getElementById('check-stale');
    return [document.getElementById('check-box').hidden ? 'no check' : document.getElementById('check').className,
            stale.getBoundingClientRect().height > 0 ? stale.textContent : '', stale.getAttribute('role')].join(' | ');
  });
  const outOfDate = 'out-of-date | Out of date: the view or the answers changed since this check. Check the answers again. | status';
  expectEqual(await checkNow(), 'not-all-correct |  | status', what + ': the check, current');
  const answersChecked = await page.$eval('#answers', (e) => e.value);
  await setField(page, '#front-0', front + '5');
  expectEqual(await checkNow(), outOfDate, what + ': another view: the check out of date');
  expectEqual(await shown(page, 'reports'), '', what + ': another view: the step checked right for the exercise\'s view not shown');
  await setField(page, '#front-0', front);
  expectEqual(await checkNow(), 'not-all-correct |  | status', what + ': the view checked again: the check current');
  expectEqual(await shown(page, 'reports'), stepRight, what + ': the view checked again: its step right shows');
  await setField(page, '#front-0', 'x');
  expectEqual(await checkNow(), outOfDate, what + ': a field at fault: the check out of date');
  await setField(page, '#front-0', front);
  await setField(page, '#answers', answersChecked + '\nPaso 3 T =\n');
  expectEqual(await checkNow(), outOfDate, what + ': the answers edited: the check out of date');
  if (width === 360) expectEqual((await axeViolations(page)).join('\n'), '', what + ': axe-core');
  await click(page, '#show-answers');
  await nextFrames(page);
  expectEqual(await shown(page, 'reports'), key, what + ': "Show the answers" shows them all');
  expectTrue(!(await page.evaluate(() => location.hash)).includes('exercise=1'), what + ': once shown, the address no longer hides them');

  // A new exercise clears the check and hides its answers; a check all right shows them
  // all: the explanation, the address without "exercise=1", Copy.
  await click(page, '#exercise');
  await sheetDrawn(page);
  expectEqual(await checkNow(), 'no check |  | status', what + ': a new exercise clears the check');
  await expectHidden('a new exercise');
  const keyFile = path.join(work, 'key.txt');
  fs.writeFileSync(keyFile, key);
  const allRight = native([file, '--check', keyFile]);
  expectEqual(allRight.status, 0, what + ': the key is all right for --check');
  expectEqual(await checked(key), allRight.stdout, what + ': the key checked');
  expectEqual(await checkNow(), 'all-correct |  | status', what + ': the key checked: all right');
  expectEqual(await answersShownNow(page), 'true true', what + ': a check all right shows the reports and the explanation');
  expectEqual(await shown(page, 'explain'), native([file, '--explain']).stdout.slice(key.length), what + ': a check all right: the explanation');
  expectTrue(!(await page.evaluate(() => location.hash)).includes('exercise=1'), what + ': a check all right: the address no longer hides them');
  await click(page, '#copy');
  await page.waitForFunction(() => document.getElementById('copy-status').textContent !== '', {timeout: 5000});
  expectTrue(!/hidden/.test(await page.$eval('#copy-status', (e) => e.textContent)), what + ': a check all right: Copy no longer says hidden');
  await page.close();
}

// Every field is what it says: a field's text never sets another key, every mistake is
// listed and marked beside its own field (a decimal comma among them), the pictures and
// the reports say they show the last good view, and the messages fit what was typed.
async function checkFields(browser, base, label) {
  const what = label + ' fields';
  const page = await guardedPage(browser, base, 768, 1024);
  await openPage(page, base + '?fields', '');
  const builtIn = native([]).stdout;
  const marked = () => page.$$eval('[aria-invalid="true"]', (all) => all.map((e) => e.id).join(' '));
  const stale = () => page.$$eval('.stale-notice', (all) => all.filter((e) => !e.hidden && e.getBoundingClientRect().height > 0).length);
  // An "&" typed into back: one value, in error; front stays -1. (The text is put in whole,
  // as a paste puts it: typed a key at a time, a frame between "-3" and "0" would make
  // back = -3 the last good view.)
  await setField(page, '#back-0', '-30&front=-2');
  expectEqual(await shown(page, 'errors'), 'back: "-30&front=-2" is not a number', what + ': "&" in back is back\'s text');
  expectEqual(await shown(page, 'reports'), builtIn, what + ': the last good view kept');
  expectEqual(await marked(), 'back-0', what + ': back alone marked');
  const link = await page.evaluate(() => location.hash.slice(1));
  await openPage(page, base + '?fields-link', link);
  expectEqual(await page.$$eval('#front-0, #back-0', (all) => all.map((f) => f.value).join('|')), '-1|-30&front=-2', what + ': its link opens the same fields');
  expectEqual(await shown(page, 'errors'), 'back: "-30&front=-2" is not a number', what + ': its link, the same error');
  await openPage(page, base + '?fields-encoded', 'back=-30%26front%3D-2&front=-1&kind=1');
  expectEqual(await shown(page, 'reports'), builtIn, what + ': an encoded "&" in a link sets nothing');
  expectEqual(await page.$eval('#front-0', (f) => f.value), '-1', what + ': an encoded "&": front stays');

  // Every mistake at once, a decimal comma among them; the rest says it is stale.
  await openPage(page, base + '?fields-all', '');
  await typeInto(page, '#vrp-0', 'abc');
  await typeInto(page, '#vrp-1', '1,5');
  await typeInto(page, '#prp-2', ',5');
  await typeInto(page, '#window-0', '5,');
  await page.$eval('#front-0', (f) => { f.value = '1\t2'; f.dispatchEvent(new Event('input')); });
  await page.$eval('#back-0', (f) => { f.value = '9'.repeat(5000); f.dispatchEvent(new Event('input')); });
  await nextFrames(page);
  expectEqual(await marked(), 'vrp-0 vrp-1 prp-2 window-0 front-0 back-0', what + ': each field at fault marked, no other');
  expectEqual(await shown(page, 'errors'), [
    'vrp: "abc" is not a number',
    'vrp: "1,5" is not a number; decimals take a point: 0.5, not 0,5',
    'prp: ",5" is not a number; a field takes one number, its decimals after a point: 0.5',
    'window: "5," is not a number; a field takes one number, its decimals after a point: 0.5',
    'front: "1\\x092" is not a number; a field takes one number',
    pageErrors(native(['--back=' + '9'.repeat(5000)]).stderr)].join('\n'),
    what + ': every mistake listed');
  expectEqual(await stale(), 3, what + ': the pictures, the band and the reports say they show the last good view');
  expectEqual(await shown(page, 'reports'), builtIn, what + ': the reports of the last good view');

  // Three numbers pasted into one field: the message says so, and a button fills the three.
  await openPage(page, base + '?fields-fill', '');
  await typeInto(page, '#vrp-0', '8,16,42');
  await nextFrames(page);
  expectEqual(await page.$eval('#error-vrp', (e) => e.textContent),
              'vrp: "8,16,42" holds the 3 numbers of vrp, and a field takes one; the button below puts one in each field', what + ': three numbers in vrp x');
  expectEqual(await marked(), 'vrp-0', what + ': three numbers: vrp x alone marked');
  await click(page, '.fill');
  await nextFrames(page);
  expectEqual(await page.$$eval('#vrp-0, #vrp-1, #vrp-2', (all) => all.map((f) => f.value).join('|')), '8|16|42', what + ': the button fills the three');
  expectEqual(await shown(page, 'reports'), native(['--vrp=8,16,42']).stdout, what + ': and the view follows');
  expectEqual(await stale(), 0, what + ': nothing stale once the fields are good');

  // A link's front=1,5 gets the message that typing it gets.
  await openPage(page, base + '?fields-comma', 'front=1,5');
  expectEqual(await shown(page, 'errors'), 'front: "1,5" is not a number; decimals take a point: 0.5, not 0,5', what + ': a link\'s front=1,5');
  await page.close();
}

// The house's red and blue on the canvas where the drawing model puts them, within 2 px,
// for the world (left) and the slider's stage (right); the slider moved, the right side
// shows the new stage.
async function checkCanvas(browser, base, coreJs) {
  const core = await require(coreJs)();
  const page = await guardedPage(browser, base, 1280, 900);
  await openPage(page, base, '');
  const box = await page.$eval('#canvas', (c) => { const r = c.getBoundingClientRect(); return {x: r.x, y: r.y, width: c.width, height: c.height}; });
  // The screenshot's pixels, read back through an image in the page.
  const pixels = async () => {
    const png = await page.screenshot({clip: {x: box.x, y: box.y, width: box.width, height: box.height}, encoding: 'base64'});
    return page.evaluate(async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return {width: image.width, data: Array.from(context.getImageData(0, 0, image.width, image.height).data)};
    }, png);
  };
  const red = (p) => p[0] > 200 && p[1] < 70 && p[2] < 70;
  const blue = (p) => p[2] > 200 && p[0] < 70 && p[1] < 70;
  // The share of the model's house lines (red ink 0, blue ink 1) found on the screenshot:
  // at their middles and quarters, a pixel of their colour within 2 px.
  const found = (image, position, left) => {
    const panel = JSON.parse(core.cwrap('vs_orbit_panel', 'string', Array(7).fill('number'))(
      position, 30, 20, 1, box.width / 2, box.height, 1));
    let tried = 0, hit = 0;
    for (const [x1, y1, x2, y2, ink] of panel.lines) {
      if (ink > 1 || Math.hypot(x2 - x1, y2 - y1) < 12) continue;
      for (const t of [0.25, 0.5, 0.75]) {
        const x = Math.round(left + x1 + t * (x2 - x1)), y = Math.round(y1 + t * (y2 - y1));
        let seen = false;
        for (let dy = -2; dy <= 2 && !seen; ++dy) {
          for (let dx = -2; dx <= 2 && !seen; ++dx) {
            const i = 4 * ((y + dy) * image.width + x + dx);
            seen = (ink === 0 ? red : blue)(image.data.slice(i, i + 3));
          }
        }
        ++tried;
        if (seen) ++hit;
      }
    }
    return {tried, hit};
  };
  core.cwrap('vs_read_query', 'number', ['array', 'number'])([], 0);
  const last = core.cwrap('vs_stage_count', 'number', [])() - 1;
  let image = await pixels();
  for (const [position, left, what] of [[0, 0, 'the world'], [last, box.width / 2, 'the last stage']]) {
    const {tried, hit} = found(image, position, left);
    expectTrue(tried >= 20 && hit >= 0.9 * tried, 'canvas, ' + what + ': ' + hit + ' of ' + tried + ' house points where the model puts them');
  }
  // The slider to the first step by keyboard: the right side now shows stage 1.
  await page.focus('#stage');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowRight');
  await nextFrames(page);
  const position = Number(await page.$eval('#stage', (s) => s.value));
  expectEqual(position, 1, 'the slider moved to stage 1 by the keyboard');
  image = await pixels();
  const moved = found(image, position, box.width / 2);
  expectTrue(moved.tried >= 20 && moved.hit >= 0.9 * moved.tried, 'canvas after the slider moved: ' + moved.hit + ' of ' + moved.tried);
  const before = found(image, last, box.width / 2);
  expectTrue(before.hit < 0.5 * before.tried, 'the last stage is gone from the right side: ' + before.hit + ' of ' + before.tried);
  await page.close();
}

// The explorer's keys while the canvas has focus: a stage back, the kind, a number stepped;
// the texts follow as the command gives them for the view the keys made. The sheet: its
// rows the stages, and "Download SVG" an SVG document of them.
async function checkCanvasKeys(browser, base, work) {
  const page = await guardedPage(browser, base, 1280, 900);
  await openPage(page, base, '');
  const last = Number(await page.$eval('#stage', (s) => s.max));
  await page.focus('#canvas');
  await page.keyboard.press('ArrowLeft');
  await nextFrames(page);
  expectEqual(Number(await page.$eval('#stage', (s) => s.value)), last - 1, 'ArrowLeft on the canvas: a stage back');
  await page.keyboard.press('k');              // kind 3 -> 1
  await page.keyboard.press(']');              // vrp.x -> vrp.y
  await page.keyboard.press('ArrowUp');        // vrp.y 0 -> 1
  await page.keyboard.down('Shift');
  await page.keyboard.press('ArrowUp');        // vrp.y 1 -> 1.1
  await page.keyboard.up('Shift');
  await page.keyboard.type('7.5');             // typed, then set: vrp.y = 7.5
  await page.keyboard.press('Enter');
  await nextFrames(page);
  const expected = native(['--kind=1', '--vrp=16,7.5,54']);
  expectEqual(await shown(page, 'reports'), expected.stdout, 'keys k ] Up Shift+Up 7.5 Enter: the reports');
  expectEqual(await page.$eval('#vrp-1', (e) => e.value), '7.5', 'the field follows the keys');
  expectEqual(await page.$eval('#kind', (e) => e.value), '1', 'the kind follows the keys');
  expectEqual(await page.evaluate(() => location.hash), '#vrp=16,7.5,54&vpn=1,0,1&vup=0,1,0&prp=0,25,28.2&window=-20,20,-5,35&front=-1&back=-30&kind=1&method=documented',
              'the fragment follows the keys');
  // Esc leaves the canvas; Tab was never taken from the page.
  await page.keyboard.press('Escape');
  expectTrue(await page.evaluate(() => document.activeElement.id !== 'canvas'), 'Esc leaves the canvas');

  await sheetDrawn(page);
  const titles = await page.$$eval('#sheet svg > text[font-weight="bold"]', (all) => all.map((t) => t.textContent));
  // Kind 1 has no unreported M: a stage for the world and one for each step reported.
  const reportTitles = expected.stdout.split('\n').filter((l, i, a) => i > 0 && a[i - 1].startsWith('****') && l !== '' && !l.startsWith('****'));
  const stepTitles = reportTitles.slice(0, -1);
  expectEqual(titles.slice(2).map((t) => t.slice(0, t.indexOf(' = ') + 3)).join('|'), stepTitles.join('|'),
              'the sheet: the heading, the world, then a row for each step');
  const downloads = fs.mkdtempSync(path.join(work, 'svg-'));
  const svg = await downloaded(page, '#download-svg', downloads);
  const parsed = await page.evaluate((text) => {
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    return doc.querySelector('parsererror') === null ? doc.querySelectorAll('svg > g').length : -1;
  }, svg);
  expectEqual(parsed, 3 * (stepTitles.length + 1), 'Download SVG: an SVG document, three panels a row');
  await page.close();
}

const SIZES = [[360, 740], [768, 1024], [1920, 1080]];

// axe-core's violations on the page as it is now, one line each.
async function axeViolations(page) {
  await page.addScriptTag({path: require.resolve(path.join(__dirname, '../../web/node_modules/axe-core/axe.min.js'))});
  return page.evaluate(async () => {
    const result = await window.axe.run(document, {resultTypes: ['violations']});
    return result.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '));
  });
}

// Readable at every size (nothing wider than the screen but what scrolls inside its own
// box; the sheet's text at least 9 px high), every field labelled, every control reached
// by Tab, and no axe-core violation.
async function checkLayout(browser, base, label) {
  // Spanish runs longer: the phone's width once more in Spanish.
  for (const [width, height, lang] of SIZES.concat([[360, 740, 'es']])) {
    const what = label + ' ' + width + 'x' + height + (lang ? ' ' + lang : '');
    const page = await guardedPage(browser, base, width, height);
    await openPage(page, base, lang ? 'lang=' + lang : '');
    if (lang) expectEqual(await page.evaluate(() => document.documentElement.lang), lang, what + ': the page in its language');
    await page.waitForFunction(() => document.getElementById('sheet').dataset.view !== undefined, {timeout: 5000});
    const sizes = await page.evaluate(() => ({
      page: document.documentElement.scrollWidth,
      reports: document.getElementById('reports-box').getBoundingClientRect().right,
      band: document.getElementById('band').getBoundingClientRect().right,
      sheetText: Math.min(...Array.from(document.querySelectorAll('#sheet text'), (t) => t.getBoundingClientRect().height)),
    }));
    expectTrue(sizes.page <= width, what + ': the page is ' + sizes.page + ' px wide');
    expectTrue(sizes.reports <= width && sizes.band <= width, what + ': the reports and the band end at ' + sizes.reports + ' and ' + sizes.band + ' px');
    expectTrue(sizes.sheetText >= 9, what + ': the sheet\'s smallest text is ' + sizes.sheetText.toFixed(1) + ' px high');
    const unlabelled = await page.$$eval('input, select, textarea', (all) =>
      all.filter((e) => e.labels.length === 0 && !e.getAttribute('aria-label')).map((e) => e.id));
    expectEqual(unlabelled.join(' '), '', what + ': every field labelled');
    expectEqual(await page.$$eval('#view-form input', (all) => all.length), 18, 'eighteen number fields');
    expectEqual((await axeViolations(page)).join('\n'), '', what + ': axe-core');
    // The layout: the sheet within its box; one column puts the reports before the
    // pictures; two put the reports under the view, with no gap between.
    const layout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const sheet = document.getElementById('sheet');
      const svg = sheet.querySelector('svg').getBoundingClientRect();
      return {sheetOver: sheet.classList.contains('narrow') ? 0 : svg.right - box('sheet').right,
              reportsFirst: box('numbers').top < box('pictures').top,
              gap: box('numbers').top - box('view-section').bottom, twoColumns: box('pictures').left > box('numbers').right};
    });
    expectTrue(layout.sheetOver <= 0.5, what + ': the sheet ends ' + layout.sheetOver.toFixed(1) + ' px beyond its box');
    if (layout.twoColumns) expectTrue(layout.gap < 80, what + ': ' + layout.gap.toFixed(0) + ' px between the view and the reports');
    else expectTrue(layout.reportsFirst, what + ': in one column the reports come before the pictures');
    // Printed: no buttons, slider, key help or empty answers box; each step of the reports,
    // and the sheet, whole on a page.
    if (width === 1920 && browser.name === 'chromium') {
      await page.emulateMediaType('print');
      const printed = await page.evaluate(() => {
        const shown = (e) => getComputedStyle(e).display !== 'none' && !e.closest('[hidden]') &&
                             Array.from(document.querySelectorAll('*')).every((p) => !p.contains(e) || getComputedStyle(p).display !== 'none');
        return {buttons: Array.from(document.querySelectorAll('button, input[type="range"], #canvas-help, #answers')).filter(shown).map((e) => e.id || e.tagName),
                parts: ['reports', 'canvas', 'sheet', 'view-form'].filter((id) => !shown(document.getElementById(id))),
                whole: Array.from(document.querySelectorAll('#reports .step, #sheet svg')).every((e) => getComputedStyle(e).breakInside === 'avoid')};
      });
      expectEqual(printed.buttons.join(' '), '', what + ' printed: no controls');
      expectEqual(printed.parts.join(' '), '', what + ' printed: the view, the reports, the pictures and the sheet');
      expectTrue(printed.whole, what + ' printed: each step whole');
      await page.emulateMediaType('screen');
    }
    // With the keyboard alone: Tab reaches every control shown, the canvas among them, and
    // leaves the canvas again (on the phone and the projector).
    if (width === 768 || lang) {
      await page.close();
      continue;
    }
    if (width === 1920 && screenshot && browser.name === 'chromium') await page.screenshot({path: screenshot});
    const reached = [];
    for (let i = 0; i < 60; ++i) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
    }
    // (What a closed "Paste a view file" holds is reached once its summary opens it.)
    const controls = await page.$$eval('input, select, textarea, button, canvas, summary',
      (all) => all.filter((e) => !e.closest('[hidden]') && (e.tagName === 'SUMMARY' || !e.closest('details:not([open])')))
        .map((e) => e.id || e.tagName));
    const missed = controls.filter((id) => !reached.includes(id));
    expectEqual(missed.join(' '), '', what + ': Tab reaches every control');
    const atCanvas = reached.indexOf('canvas');
    expectTrue(atCanvas >= 0 && reached[atCanvas + 1] !== 'canvas', what + ': Tab moves on from the canvas');
    await page.close();
  }
}

// A view with six decimals in every number: the band's longest groups.
// (Each is the shortest text of its float, as the band writes it.)
const LONG = {vrp: '16.123457,-0.123456,54.123455', vpn: '1.123456,0.25,1.123456', vup: '0.123456,1.123456,0.123456',
              prp: '0.123456,25.123457,28.123457', window: '-20.123455,20.123457,-5.123456,35.123455',
              front: '-1.123456', back: '-30.123455'};

// Where a's box lies against b's: inside (to half a pixel), and the gap from b's bottom to
// a's top.
const boxes = (page, a, b) => page.evaluate((a, b) => {
  const r = document.querySelector(a).getBoundingClientRect();
  const s = document.querySelector(b).getBoundingClientRect();
  return {inside: r.left >= s.left - 0.5 && r.right <= s.right + 0.5 && r.top >= s.top - 0.5 && r.bottom <= s.bottom + 0.5,
          gap: r.top - s.bottom, right: r.right, visible: r.width > 0 && r.height > 0};
}, a, b);

// At each size: with [ on the canvas every number of LONG in turn selected, each inside
// the band's box and nothing of the band outside it; each error beside its field (the
// field marked), the decimal comma named, and the links the page writes opening the
// same fields again.
async function checkReadable(browser, base, label) {
  const numbers = ORDER.slice(0, 7).flatMap((k) => LONG[k].split(','));
  // The band once more at the phone's width in Spanish, whose lines run longer.
  for (const [width, height, lang] of SIZES.concat([[360, 740, 'es']])) {
    const what = label + ' ' + width + 'x' + height + (lang ? ' ' + lang : '');
    const page = await guardedPage(browser, base, width, height);
    await openPage(page, base, fragment(LONG) + (lang ? '&lang=' + lang : ''));
    await page.focus('#canvas');
    const outside = [];
    const unseen = [];
    for (let i = numbers.length - 1; i >= 0; --i) {
      // From vrp x back to back, then down the list (the band is redrawn at once); Page Up
      // does what [ does, with no AltGr on a Spanish keyboard.
      await page.keyboard.press(i % 2 === 0 ? '[' : 'PageUp');
      const mark = await page.$eval('#band mark', (m) => m.textContent);
      const where = await boxes(page, '#band mark', '#band');
      const band = await page.$eval('#band', (b) => b.scrollWidth - b.clientWidth);
      if (mark !== '[' + numbers[i] + ']' || !where.inside || band > 0) outside.push(mark + (where.inside ? '' : ' outside') + (band > 0 ? ' band overflows by ' + band : ''));
      // The selected number, and the canvas, in the viewport.
      const view = await page.evaluate(() => {
        const m = document.querySelector('#band mark').getBoundingClientRect();
        const c = document.getElementById('canvas').getBoundingClientRect();
        return {mark: m.top >= 0 && m.bottom <= window.innerHeight, canvas: c.bottom > 0 && c.top < window.innerHeight,
                at: Math.round(m.top) + '..' + Math.round(m.bottom) + ' in ' + window.innerHeight};
      });
      if (!view.mark || !view.canvas) unseen.push(mark + (view.mark ? '' : ' at ' + view.at) + (view.canvas ? '' : ', the canvas out of view'));
    }
    expectEqual(outside.join(', '), '', what + ': each selected number marked inside the band');
    expectEqual(unseen.join(', '), '', what + ': each selected number and the canvas in view');
    if (lang) {
      // Every text on the canvas fits its panel (the titles wrap): none runs past its half.
      const overflowing = await page.evaluate(() => new Promise((resolve) => {
        const canvas = document.getElementById('canvas');
        const context = canvas.getContext('2d');
        const fillText = context.fillText;
        const over = [];
        context.fillText = function (text, x, y, maxWidth) {
          const width = Math.min(this.measureText(text).width, maxWidth === undefined ? Infinity : maxWidth);
          const x0 = this.getTransform().e;  // the panel's left edge
          if (x0 + x + width > (x0 === 0 ? canvas.width / 2 : canvas.width) + 1) over.push(text);
          return fillText.call(this, text, x, y, maxWidth);
        };
        document.getElementById('canvas').dispatchEvent(new KeyboardEvent('keydown', {key: 'o', bubbles: true}));
        requestAnimationFrame(() => { context.fillText = fillText; resolve(over); });
      }));
      expectEqual(overflowing.join(' | '), '', what + ': the canvas\'s texts fit their panels');
      await page.close();
      continue;
    }

    // An error beside its field: within the field's group, just under it, the field marked.
    await openPage(page, base, '');
    const besides = async (field, error, expected, name, marked) => {
      await nextFrames(page);
      expectEqual(await page.$eval(error, (e) => (e.hidden ? '' : e.textContent)), expected, what + ': ' + name + ' beside its field');
      const near = await boxes(page, error, field);
      expectTrue(near.visible && near.gap >= 0 && near.gap < 120 && near.right <= width, what + ': ' + name + ' shown ' + near.gap.toFixed(0) + ' px under its field');
      expectEqual(await page.$eval(marked || field, (f) => f.getAttribute('aria-invalid')), 'true', what + ': ' + name + ': the field marked');
    };
    await typeInto(page, '#vrp-0', 'abc');
    await besides('#vrp-0', '#error-vrp', pageErrors(native(['--vrp=abc,0,54']).stderr), 'vrp x "abc"');
    expectEqual(await page.$eval('#vrp-1', (f) => f.getAttribute('aria-invalid')), null, what + ': vrp y not marked');
    expectEqual(await shown(page, 'errors'), pageErrors(native(['--vrp=abc,0,54']).stderr), what + ': #errors the summary');
    await typeInto(page, '#vrp-0', '16');
    await typeInto(page, '#vrp-1', '1,5');
    await besides('#vrp-1', '#error-vrp', 'vrp: "1,5" is not a number; decimals take a point: 0.5, not 0,5', 'vrp y "1,5"');
    expectEqual(await page.$eval('#vrp-0', (f) => f.getAttribute('aria-invalid')), null, what + ': vrp x no longer marked');
    // The link opens the same fields: 1,5 in vrp y.
    const link = await page.evaluate(() => location.hash.slice(1));
    await openPage(page, base + '?' + width, link);
    expectEqual(await page.$$eval('#vrp-0, #vrp-1, #vrp-2', (all) => all.map((f) => f.value).join('|')), '16|1,5|54', what + ': the link ' + link + ' opens the same fields');
    await besides('#vrp-1', '#error-vrp', 'vrp: "1,5" is not a number; decimals take a point: 0.5, not 0,5', 'the link\'s vrp y');
    if (width === 360) expectEqual((await axeViolations(page)).join('\n'), '', what + ' errors shown: axe-core');
    // The seed's error beside the seed, a pasted file's beside its button.
    await typeInto(page, '#seed', 'abc');
    await click(page, '#exercise');
    await besides('#seed', '#error-seed', 'seed: "abc" is not a seed, use a whole number from 0 to 4294967295', 'seed "abc"');
    await click(page, '#paste summary');
    await page.$eval('#view-file', (e) => { e.value = 'vrp 16 0 54\0junk\n'; });
    await click(page, '#read-file');
    const binary = native([path.join(workDir, 'nul.view')]).stderr.split(path.join(workDir, 'nul.view') + ': ').join('');
    await besides('#read-file', '#error-file', asLines(binary), 'a pasted file with a NUL byte', '#view-file');
    await page.close();
  }
  // A NUL in the link is read as the command reads it: an error, the built-in view kept.
  const page = await guardedPage(browser, base, 1280, 900);
  await openPage(page, base, 'vrp=16,0,54%00junk&kind=1');
  expectEqual(await shown(page, 'errors'), 'vrp: "54\\x00junk" is not a number', label + ' a NUL in the link');
  expectEqual(await shown(page, 'reports'), native([]).stdout, label + ' a NUL in the link: the built-in view kept');
  await page.close();
}

// The wheel scrolls the page over the canvas; Ctrl and the wheel zoom the picture, and so
// does the wheel once the picture has the focus. The check bar waits for a check; Copy
// says what it did.
async function checkWheelAndButtons(browser, base, label) {
  const page = await guardedPage(browser, base, 1280, 900);
  await openPage(page, base, '');
  await page.evaluate(() => window.scrollTo(0, 0));
  const box = await page.$eval('#canvas', (c) => { const r = c.getBoundingClientRect(); return {x: r.x + r.width / 4, y: r.y + r.height / 2}; });
  // The canvas as the screen shows it (firefox may hand scripts a blank canvas).
  const picture = async () => {
    await page.evaluate(() => window.scrollTo(0, 0));
    return page.screenshot({clip: await page.$eval('#canvas', (c) => { const r = c.getBoundingClientRect(); return {x: r.x, y: r.y, width: r.width, height: r.height}; }), encoding: 'base64'});
  };
  const scrolled = () => page.evaluate(() => window.scrollY);
  // The canvas's picture once it differs from other, or null after 5 s.
  const pictureOtherThan = async (other) => {
    for (const end = Date.now() + 5000; Date.now() < end;) {
      await nextFrames(page);
      const now = await picture();
      if (now !== other) return now;
    }
    return null;
  };
  await page.mouse.move(box.x, box.y);
  const before = await picture();
  await page.mouse.wheel({deltaY: 120});
  // The browser may scroll smoothly, over several frames: wait until it has, then until it
  // rests.
  await page.waitForFunction(() => window.scrollY > 0, {timeout: 5000})
    .catch(() => expectTrue(false, label + ': the wheel over the canvas scrolls the page'));
  await page.waitForFunction(() => new Promise((r) => {
    const y = window.scrollY;
    requestAnimationFrame(() => requestAnimationFrame(() => r(window.scrollY === y)));
  }), {timeout: 5000});
  expectTrue(await picture() === before, label + ': the wheel alone does not zoom');
  await page.keyboard.down('Control');
  await page.mouse.wheel({deltaY: -120});
  await page.keyboard.up('Control');
  const zoomed = await pictureOtherThan(before);
  expectTrue(zoomed !== null, label + ': Ctrl and the wheel zoom');
  expectEqual(await scrolled(), 0, label + ': Ctrl and the wheel do not scroll');
  await page.focus('#canvas');
  await page.mouse.wheel({deltaY: -120});
  expectTrue(await pictureOtherThan(zoomed) !== null, label + ': the wheel zooms once the canvas has the focus');

  // However many pointer moves arrive in a frame, the canvas is drawn once in it.
  await page.mouse.move(box.x, box.y);
  await page.mouse.down();
  await nextFrames(page);
  const draws = await page.evaluate(() => new Promise((resolve) => {
    const canvas = document.getElementById('canvas');
    const context = canvas.getContext('2d');
    const fill = context.fillRect;
    let count = 0;
    context.fillRect = function (x, y, w, h) {
      if (x === 0 && y === 0 && w === canvas.width) ++count;
      return fill.call(this, x, y, w, h);
    };
    const r = canvas.getBoundingClientRect();
    for (let i = 1; i <= 50; ++i) {
      canvas.dispatchEvent(new PointerEvent('pointermove', {clientX: r.x + 100 + i, clientY: r.y + 50, bubbles: true}));
    }
    requestAnimationFrame(() => requestAnimationFrame(() => { context.fillRect = fill; resolve(count); }));
  }));
  await page.mouse.up();
  expectTrue(draws >= 1 && draws <= 2, label + ': 50 pointer moves in one frame drew the canvas ' + draws + ' times');

  // A drag leaves the band's text alone: it is not rebuilt; a key that changes one line
  // announces that line alone.
  await page.evaluate(() => {
    window.bandChanges = 0;
    new MutationObserver((records) => { window.bandChanges += records.length; })
      .observe(document.getElementById('band'), {childList: true, subtree: true, characterData: true});
  });
  await page.mouse.move(box.x, box.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; ++i) await page.mouse.move(box.x + 5 * i, box.y + 2 * i);
  await page.mouse.up();
  await nextFrames(page);
  expectEqual(await page.evaluate(() => window.bandChanges), 0, label + ': a drag does not rebuild the band');
  await page.keyboard.press(']');
  // The numbers wrap at the band's width: the one line that holds the new selection is
  // announced, and no other.
  const news = await page.$eval('#band-news', (e) => e.textContent);
  expectTrue(/^vrp 16 \[0\] 54(   vpn 1 0 1)?(   vup 0 1 0)?(   prp 0 25 28\.2)?(   window -20 20 -5 35)?(   front -1)?(   back -30)?$/.test(news),
             label + ': ] announces the numbers\' line that holds the selection alone: ' + JSON.stringify(news));
  await page.keyboard.press('Escape');

  expectEqual(await page.$eval('#check-box', (e) => e.hidden), true, label + ': no check bar before a check');
  await click(page, '#copy');
  await page.waitForFunction(() => document.getElementById('copy-status').textContent !== '', {timeout: 5000});
  const status = await page.$eval('#copy-status', (e) => e.textContent);
  expectTrue(/^Copied the reports\.$|^Not copied: /.test(status), label + ': Copy says what it did: ' + status);
  await page.$eval('#answers', (e) => { e.value = 'Paso 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n'; });
  await click(page, '#check-answers');
  expectEqual(await page.$eval('#check-box', (e) => e.hidden), false, label + ': the check shown');
  expectEqual((await axeViolations(page)).join('\n'), '', label + ' check shown: axe-core');
  await page.close();
}

// The language: the browser's preference at first, the switch at once, kept in the link,
// on <html lang>; the reports the same bytes in both. Where the build carries Spanish
// (messages.js), the page's words are its Spanish.
async function checkLanguage(browser, base, label) {
  const page = await guardedPage(browser, base, 1280, 900);
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, 'languages', {get: () => ['es-AR', 'es', 'en']});
  });
  await openPage(page, base, '');
  const state = () => page.evaluate(() => ({lang: document.documentElement.lang, hash: location.hash,
    pressed: document.getElementById('lang-es').getAttribute('aria-pressed'), heading: document.getElementById('view-heading').textContent,
    spanish: globalThis.VIEW_STEPS_MESSAGES ? globalThis.VIEW_STEPS_MESSAGES.es : null}));
  let now = await state();
  expectEqual(now.lang + ' ' + now.pressed, 'es true', label + ': a browser preferring Spanish gets it');
  const reports = await shown(page, 'reports');
  if (now.spanish && now.spanish['The view']) expectEqual(now.heading, now.spanish['The view'], label + ': the words in Spanish');
  await click(page, '#lang-en');
  await nextFrames(page);
  now = await state();
  expectEqual(now.lang + ' ' + now.pressed + ' ' + now.heading, 'en false The view', label + ': English at once');
  expectTrue(now.hash.endsWith('&lang=en'), label + ': the link keeps the language: ' + now.hash);
  expectEqual(await shown(page, 'reports'), reports, label + ': the same reports in both languages');
  await click(page, '#lang-es');
  await nextFrames(page);
  now = await state();
  expectTrue(now.lang === 'es' && now.hash.endsWith('&lang=es'), label + ': Spanish again, in the link');
  await openPage(page, base + '?lang', 'kind=1&lang=en');
  now = await state();
  expectEqual(now.lang + ' ' + await page.$eval('#kind', (k) => k.value), 'en 1', label + ': a link naming English opens in English');

  // With the link's Spanish, and where the build carries it: Spanish from the first paint,
  // a pasted file's lines, an empty check and the sheet's heading in Spanish.
  if (now.spanish && now.spanish['The view']) {
    await page.goto(base + '?first#lang=es', {waitUntil: 'domcontentloaded'});
    expectEqual(await page.$eval('#view-heading', (h) => h.textContent), now.spanish['The view'], label + ': Spanish before the core has started');
    await page.waitForSelector('body[data-ready="true"]', {timeout: 20000});
    await page.waitForFunction(() => document.getElementById('sheet').dataset.view !== undefined, {timeout: 5000});
    expectTrue(/^view-steps: tipo 3, método /.test(await page.$eval('#sheet svg title', (t) => t.textContent)), label + ': the sheet\'s heading in Spanish');
    await click(page, '#paste summary');
    await page.$eval('#view-file', (e) => { e.value = 'vrp 16 0 54\nvpn 1 0\n'; });
    await click(page, '#read-file');
    expectTrue(/^línea 2: /.test(await shown(page, 'errors')), label + ': a pasted file\'s line in Spanish: ' + await shown(page, 'errors'));
    await click(page, '#check-answers');
    expectEqual(await shown(page, 'check'), 'no hay ninguna respuesta en el texto\n', label + ': an empty check in Spanish');
  }
  await page.close();
}

// The kind's and the method's choices are the core's, in the page's language: their labels
// in English and in po/es.po's Spanish, a link's names for them, and a link's kind or method
// that names none refused beside its field in the command's words, in either language.
async function checkChoices(browser, base, label) {
  const page = await guardedPage(browser, base, 1280, 900);
  const kinds = ['1 (parallel)', '2 (perspective)', '3 (perspective-to-parallel)'];
  const unknownKind = 'unknown kind %s, use 1, 2, 3, parallel, perspective or perspective-to-parallel';
  const unknownMethod = 'unknown method %s, use documented or textbook';
  const options = (id) => page.$$eval('#' + id + ' option', (all) => all.map((o) => o.value + ': ' + o.textContent).join(' | '));
  const chosen = () => page.evaluate(() => ['kind', 'method'].map((id) => document.getElementById(id).value + ' ' +
    document.getElementById(id).getAttribute('aria-invalid')).join(', '));
  const inLanguage = {en: (text) => text, es: spanish};
  for (const [l, say] of Object.entries(inLanguage)) {
    const what = label + ', ' + l;
    const kindOptions = kinds.map((text, i) => (i + 1) + ': ' + say(text)).join(' | ');
    await openPage(page, base + '?choices-' + l, 'kind=9&method=x&lang=' + l);
    const kindLine = 'kind: ' + say(unknownKind).replace('%s', '"9"');
    const methodLine = 'method: ' + say(unknownMethod).replace('%s', '"x"');
    expectEqual(await shown(page, 'error-kind'), kindLine, what + ': a bad kind beside its field');
    expectEqual(await shown(page, 'error-method'), methodLine, what + ': a bad method beside its field');
    expectEqual(await shown(page, 'errors'), kindLine + '\n' + methodLine, what + ': both among every error');
    expectEqual(await chosen(), '3 true, documented true', what + ': the built-in kind and method kept, marked');
    expectEqual(await options('kind'), kindOptions, what + ': the kinds');
    expectEqual(await options('method'), 'documented: documented | textbook: textbook', what + ': the methods');
    await openPage(page, base + '?names-' + l, 'kind=parallel&method=textbook&lang=' + l);
    expectEqual(await chosen(), '1 null, textbook null', what + ': a link\'s kind by its name');
    expectEqual(await shown(page, 'reports'), native(['--kind=parallel', '--method=textbook']).stdout, what + ': its reports');
    expectEqual(await shown(page, 'errors'), '', what + ': no error');
  }
  // The other language chosen: the kinds in it at once, the kind kept.
  await click(page, '#lang-en');
  await nextFrames(page);
  expectEqual(await options('kind'), kinds.map((text, i) => (i + 1) + ': ' + text).join(' | '), label + ': the kinds in English at once');
  expectEqual(await chosen(), '1 null, textbook null', label + ': the kind and method kept across the switch');
  await page.close();
}

// The check at every width from a phone's 320 px, in Spanish (whose lines run longer):
// every line of it wraps within its box, nothing of it wider than the box or the page; in
// an exercise the answers box and its button lie within the first two screens.
async function checkCheckFits(browser, base, label) {
  const wrong = 'Paso 1 T =\n1 0 0 5\n0 1 0 -20\n0 0 1 6\n0 0 0 1\n\nPaso 2 R =\n0 0.7 -0.707107 0\n0 0.707107 0.707107 0\n1 0 0 0\n0 0 0 1\n';
  const unreadable = 'Paso 1 T =\n1 0 0 ' + '7'.repeat(90) + 'x\n0 1 0 0\n0 0 1 0\n0 0 0 1\n';
  for (const [width, height] of [[320, 640], [390, 844], [768, 1024], [1366, 768], [1920, 1080]]) {
    const what = label + ' ' + width + 'x' + height + ' the check';
    const page = await guardedPage(browser, base, width, height);
    await openPage(page, base, 'lang=es');
    await click(page, '#exercise');
    await settled(page);
    const below = await page.evaluate(() => document.getElementById('check-answers').getBoundingClientRect().bottom + window.scrollY);
    if (width >= 1366) expectTrue(below <= 2 * height, what + ': in an exercise the answers\' button ends at ' + below.toFixed(0) + ' px, within two screens');
    for (const [name, answers] of [['wrong numbers', wrong], ['an unreadable number', unreadable]]) {
      await setField(page, '#answers', answers);
      await click(page, '#check-answers');
      const fit = await page.evaluate(() => {
        const box = document.getElementById('check-box');
        const edge = box.getBoundingClientRect();
        const over = [box].concat(Array.from(box.querySelectorAll('*'))).filter((e) => {
          const r = e.getBoundingClientRect();
          if (r.width === 0 && r.height === 0) return false;  // not shown
          return e.scrollWidth > e.clientWidth || r.left < edge.left - 0.5 || r.right > edge.right + 0.5;
        }).map((e) => (e.id || e.tagName) + ' ' + e.scrollWidth + '/' + e.clientWidth);
        return {over: over.join(', '), lines: document.getElementById('check').textContent.split('\n').length,
                page: document.documentElement.scrollWidth};
      });
      expectEqual(fit.over, '', what + ', ' + name + ': nothing of the check wider than its box');
      expectTrue(fit.lines >= 2 && fit.page <= width, what + ', ' + name + ': ' + fit.lines + ' lines, the page ' + fit.page + ' px wide');
    }
    // The answers edited: the check says it is out of date, in the page's Spanish.
    if (width === 390) {
      await setField(page, '#answers', unreadable + '\n');
      const said = await page.evaluate(() => [document.getElementById('check-stale').textContent,
        (globalThis.VIEW_STEPS_MESSAGES || {es: {}}).es['Out of date: the view or the answers changed since this check. Check the answers again.']]);
      expectTrue(said[0] !== '' && (said[1] === undefined || said[0] === said[1]), what + ': out of date, in Spanish: ' + said[0]);
    }
    await page.close();
  }
}

// An edit's work does not grow with what the paste box and the answers box hold: with 1 MB
// in each, an edit of a field is answered about as fast as with both empty.
async function checkEditBesideBigBoxes(browser, base, label) {
  const page = await guardedPage(browser, base, 1366, 768);
  await openPage(page, base + '?boxes', '');
  await click(page, '#paste summary');
  // The median time of 9 edits from the input to the frame after the one that answers it.
  const edits = () => page.evaluate(async () => {
    const times = [];
    for (let i = 0; i < 9; ++i) {
      const field = document.getElementById('vrp-0');
      const started = performance.now();
      field.value = String(16 + (i % 2) + 1);
      field.dispatchEvent(new Event('input', {bubbles: true}));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      times.push(performance.now() - started);
    }
    return times.sort((a, b) => a - b)[4];
  });
  await edits();  // the first edits warm up
  const empty = await edits();
  await page.$eval('#view-file', (e) => { e.value = 'vrp 16 0 54\n'.repeat(90000); e.dispatchEvent(new Event('input', {bubbles: true})); });
  await page.$eval('#answers', (e) => { e.value = '1 0 0 0\n'.repeat(130000); e.dispatchEvent(new Event('input', {bubbles: true})); });
  await nextFrames(page);
  const full = await edits();
  expectTrue(full < empty + 40, label + ': an edit takes ' + full.toFixed(0) + ' ms with 1 MB in the paste box and the answers box, ' + empty.toFixed(0) + ' ms without');
  await page.close();
}

// Heavy input: a check of 960 KB of answers shows 20 errors and the count of the rest, at
// once; a field of more than the page's limit is refused, and the address not rewritten.
async function checkHeavy(browser, base, label) {
  const page = await guardedPage(browser, base, 1280, 900);
  await openPage(page, base + '?heavy', '');
  const row = 'Paso 1 T =\n1 0 0 x\n0 1 0 0\n0 0 1 0\n0 0 0 1\n';
  const answers = row.repeat(Math.floor(960 * 1024 / row.length));
  await page.$eval('#answers', (e, text) => { e.value = text; }, answers);
  // The page's own time: the check, and the frame that shows it.
  await settled(page);
  const seconds = await page.evaluate(() => new Promise((resolve) => {
    const started = performance.now();
    document.getElementById('check-answers').click();
    requestAnimationFrame(() => setTimeout(() => resolve((performance.now() - started) / 1000), 0));
  }));
  const lines = (await shown(page, 'check')).replace(/\n$/, '').split('\n');
  expectEqual(lines.length, 21, label + ': a check of 960 KB shows 20 errors and a count');
  expectTrue(/^and \d+ more$/.test(lines[20]), label + ': then "and N more": ' + lines[20]);
  expectTrue(seconds < 10, label + ': a check of 960 KB took ' + seconds.toFixed(1) + ' s');
  const before = await page.evaluate(() => location.hash);
  await page.$eval('#vrp-0', (f) => { f.value = '1'.repeat(1100000); f.dispatchEvent(new Event('input')); });
  await nextFrames(page);
  expectEqual(await page.evaluate(() => location.hash), before, label + ': a field beyond the limit is not written into the address');
  expectTrue(/^vrp: The text is too long for this page: 1100000 bytes, at most 1048576\.$/.test(await shown(page, 'errors')), label + ': a field beyond the limit refused');
  await page.close();
}

async function main() {
  const server = await startServer(dir);
  const bases = ['file://' + dir + '/index.html', 'http://127.0.0.1:' + server.address().port + '/index.html'];
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'web-page-'));
  workDir = work;
  fs.writeFileSync(path.join(work, 'nul.view'), 'vrp 16 0 54\0junk\n');
  try {
    for (const name of (process.env.WEB_TEST_BROWSERS || 'chromium firefox').split(' ')) {
      const browser = await launch(name);
      const started = Date.now();
      const pages = [];
      try {
        if (name === 'chromium') {
          // Every view through the fragment from disk and from the server, typed into the
          // fields on the server's page, with the downloads.
          for (const base of bases) {
            const page = await checkViews(browser, base, base === bases[0] ? 0 : Infinity);
            await checkClassroom(page, base, work, true);
            pages.push(page);
          }
          await checkCanvas(browser, bases[0], path.join(dir, 'view-steps-core.js'));
          await checkCanvasKeys(browser, bases[1], work);
        } else {
          const page = await checkViews(browser, bases[1], 4);
          await checkClassroom(page, bases[1], work, false);
          pages.push(page);
        }
        for (const [width, height] of name === 'chromium' ? [[360, 740], [1920, 1080]] : [[768, 1024]]) {
          await checkExercise(browser, bases[1], name, width, height, work);
        }
        await checkFields(browser, bases[1], name);
        await checkReadable(browser, bases[1], name);
        await checkWheelAndButtons(browser, bases[1], name);
        await checkLanguage(browser, bases[1], name);
        await checkChoices(browser, bases[1], name);
        await checkHeavy(browser, bases[1], name);
        await checkCheckFits(browser, bases[1], name);
        await checkEditBesideBigBoxes(browser, bases[1], name);
        await checkLayout(browser, bases[1], name);
      } finally {
        await close(browser);
      }
      for (const page of pages) {
        expectEqual(page.strayRequests.join(' '), '', name + ': requests leaving the page\'s files');
        expectEqual(page.scriptErrors.join('\n'), '', name + ': script errors');
      }
      console.log(name + ': ' + ((Date.now() - started) / 1000).toFixed(0) + ' s');
    }
  } finally {
    server.close();
    fs.rmSync(work, {recursive: true, force: true});
  }
  if (failures > 0) {
    console.error(failures + ' failures');
    process.exit(1);
  }
  console.log('the page in chromium and firefox, from disk and from 127.0.0.1: the command\'s bytes, no other request');
}

main().catch((e) => { console.error(e); process.exit(1); });
