// The web page's core in node, against the native view-steps: the reports, --explain, the
// warnings and the errors of 2,000 generated views, byte for byte, numbers that only read
// right straight to float among them; LaTeX, JSON, exercises and checks the same bytes.
// Usage: node core_test.js VIEW_STEPS CORE_JS
'use strict';
const {execFileSync, spawnSync} = require('child_process');
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [viewSteps, coreJs] = process.argv.slice(2);
const KEYS = [['vrp', 3], ['vpn', 3], ['vup', 3], ['prp', 3], ['window', 4], ['front', 1], ['back', 1]];

// A small seeded generator (mulberry32), so that a failure can be run again.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The exact decimal text of m / 2^s (m a BigInt, s >= 0).
function exactDecimal(m, s) {
  const negative = m < 0n;
  const digits = ((negative ? -m : m) * 5n ** BigInt(s)).toString().padStart(s + 1, '0');
  const text = s === 0 ? digits : digits.slice(0, digits.length - s) + '.' + digits.slice(digits.length - s);
  return (negative ? '-' : '') + text;
}

// A decimal at, just above or just below the midpoint between two neighbouring floats of
// magnitude 2^e (0 <= e <= 23): read through double it can round the other way. Just
// above must give the upper float, just below the lower, exactly there the even one.
function midpointTrap(random) {
  const e = Math.floor(random() * 24);
  const mantissa = BigInt(Math.floor(random() * 8388608)) + 8388608n;  // 24 bits
  const mid = 2n * mantissa + 1n;  // (mantissa + 1/2) * 2^(e-23) = mid / 2^(24 - e)
  const sign = random() < 0.3 ? -1n : 1n;
  const text = exactDecimal(sign * mid, 24 - e);
  const where = random();
  if (where < 0.4) return text + '00000000000001';  // just past the midpoint
  if (where < 0.8) {
    // just short of it: the same digits less one in the last of 14 more places
    const digits = text.includes('.') ? text : text + '.';
    const lowered = BigInt(digits.replace('-', '').replace('.', '') + '0'.repeat(14)) - 1n;
    const places = digits.length - digits.indexOf('.') - 1 + 14;
    const t = lowered.toString().padStart(places + 1, '0');
    return (sign < 0n ? '-' : '') + t.slice(0, t.length - places) + '.' + t.slice(t.length - places);
  }
  return text;
}

// One number of a generated view: mostly what a student types, some traps and zeros.
function number(random, small) {
  const r = random();
  if (r < 0.08) return midpointTrap(random);
  if (r < 0.12) return '0';
  if (r < 0.55) return String(Math.floor(random() * (small ? 5 : 81)) - (small ? 2 : 40));
  const places = 1 + Math.floor(random() * 3);
  return ((random() - 0.5) * (small ? 4 : 80)).toFixed(places);
}

function generatedView(random) {
  const view = {};
  for (const [key, count] of KEYS) {
    const small = key === 'vpn' || key === 'vup';
    view[key] = Array.from({length: count}, () => number(random, small));
  }
  view.kind = String(1 + Math.floor(random() * 3));
  view.method = random() < 0.5 ? 'documented' : 'textbook';
  return view;
}

function flags(view) {
  return KEYS.map(([key]) => '--' + key + '=' + view[key].join(','))
    .concat(['--kind=' + view.kind, '--method=' + view.method]);
}

function query(view) {
  return KEYS.map(([key]) => key + '=' + view[key].join(',')).join('&') +
    '&kind=' + view.kind + '&method=' + view.method;
}

// view-steps in English, whatever the language of the shell that runs the test: the
// language variables removed, as CTest also does.
const ENGLISH = Object.fromEntries(Object.entries(process.env).filter(
  ([name]) => !['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LANG'].includes(name)));

function native(args, input) {
  const r = spawnSync(viewSteps, args, {input: input, encoding: 'latin1', env: ENGLISH});
  return {stdout: r.stdout, stderr: r.stderr, status: r.status};
}

// The page names a field by its key; view-steps by its flag.
const asPage = (stderr) => stderr.replace(/^--/gm, '');

async function main() {
  const factory = require(path.resolve(coreJs));
  const module = await factory();
  const text = (name, args) => module.cwrap(name, 'string', args || []);
  // UTF8ToString decodes: compare as bytes by encoding back.
  const bytes = (s) => Buffer.from(s, 'utf8').toString('latin1');
  // Texts go in as their UTF-8 bytes and length, as the page passes them.
  const withLength = (name, type) => {
    const f = module.cwrap(name, type, ['array', 'number']);
    return (s) => { const b = Buffer.from(s, 'utf8'); return f(b, b.length); };
  };
  const core = {
    readQuery: withLength('vs_read_query', 'number'),
    readFile: withLength('vs_read_file', 'number'),
    errors: text('vs_errors'), reports: text('vs_reports'), explain: text('vs_explain'),
    warnings: text('vs_warnings'), latex: text('vs_latex'), json: text('vs_json'),
    query: text('vs_query'), viewFile: text('vs_view_file'),
    exercise: text('vs_exercise', ['number', 'number', 'number']), check: withLength('vs_check', 'string'),
  };
  let failures = 0;
  const expectEqual = (actual, expected, what) => {
    if (actual === expected) return;
    if (++failures <= 5) {
      console.error('FAIL: ' + what);
      console.error('expected:\n' + expected + '\nactual:\n' + actual);
    }
  };

  // The two thousand views, their reports and warnings; every fifth with --explain, every
  // seventh with the LaTeX and the JSON.
  const random = generator(20261215);
  for (let i = 0; i < 2000; ++i) {
    const view = generatedView(random);
    const explain = i % 5 === 0;
    const n = native(flags(view).concat(explain ? ['--explain'] : []));
    expectEqual(core.readQuery(query(view)), 0, 'view ' + i + ' read: ' + query(view));
    expectEqual(bytes(core.reports() + (explain ? core.explain() : '')), n.stdout, 'view ' + i + ': ' + flags(view).join(' '));
    expectEqual(bytes(core.warnings()), n.stderr, 'warnings of view ' + i + ': ' + flags(view).join(' '));
    if (i % 7 === 0) {
      expectEqual(bytes(core.latex()), native(flags(view).concat(['--format=latex'])).stdout, 'LaTeX of view ' + i);
      expectEqual(bytes(core.json()), native(flags(view).concat(['--format=json'])).stdout, 'JSON of view ' + i);
    }
    // The view's own query and view file read back to the same reports.
    if (i % 11 === 0) {
      const reports = core.reports();
      const file = core.viewFile();
      expectEqual(native(['-', '--method=' + view.method], file).stdout, n.stdout.slice(0, bytes(reports).length), 'view file of view ' + i);
      core.readQuery(core.query());
      expectEqual(core.reports(), reports, 'query of view ' + i);
    }
  }

  // The trap of the issue: through double 1048576.06250000000001 reads as 1048576.
  core.readQuery('vrp=1048576.06250000000001,0,0');
  assert.ok(core.reports().startsWith('****************************************\nPaso 1 T  = \n****************************************\n\n1.000000 0.000000 0.000000 -1048576.125000 \n'),
            'vrp.x 1048576.06250000000001 reads as the float 1048576.125');

  // Bad values: the command's messages, the last good view kept.
  const bad = [
    {vrp: ['16', 'x', '54']}, {prp: ['0', '25', '4O']}, {back: ['1e39']}, {front: ['1e-50']},
    {vup: ['nan', '1', '0']}, {window: ['1,2,3']}, {vpn: ['0x10', '0', '1']}, {front: [' ']},
    {kind: 'sideways'}, {method: 'fancy'}, {vrp: ['+-1', '0', '0']}, {front: ['inf']},
    {kind: 'k'.repeat(70)}, {vrp: ['1\x1b[31m', '0', '0']}, {method: 'text\u00e9book'},
  ];
  for (const change of bad) {
    core.readQuery('');
    const good = core.reports();
    const args = [];
    const pairs = [];
    for (const [key, value] of Object.entries(change)) {
      const v = Array.isArray(value) ? value.join(',') : value;
      args.push('--' + key + '=' + v);
      pairs.push(key + '=' + v);
    }
    const n = native(args);
    expectEqual(n.status, 2, 'view-steps ' + args.join(' ') + ' exits 2');
    expectEqual(core.readQuery(pairs.join('&')) > 0, true, pairs.join('&') + ' has errors');
    expectEqual(bytes(core.errors()), asPage(n.stderr), 'errors of ' + pairs.join('&'));
    expectEqual(core.reports(), good, 'the last good view kept after ' + pairs.join('&'));
  }

  // A NUL byte in a query is read, not taken for its end: an error, the last good view kept.
  core.readQuery('');
  expectEqual(core.readQuery('vrp=16,0,54\0junk&kind=1') > 0, true, 'a query with a NUL byte has errors');
  expectEqual(bytes(core.reports()), native([]).stdout, 'a query with a NUL byte keeps the built-in view');

  // Pasted files: the command's messages, each "line N:" where the command says FILE:N:.
  const pasted = [
    'vrp 8 16 42\nvpr 0 1 0\nvup 0 0\nprp 0 0 4O\nwindow -12 12 -16 16\nfront 1\n',
    '', '# only a comment\n', 'vrp 1 2 3\nvrp 1 2 3\n', 'kind 4\n',
    fs.readFileSync(path.join(__dirname, '../../examples/above.view'), 'latin1'),
    // A NUL byte is the command's binary file, not the end of the text.
    'vrp 16 0 54\0junk\nvpn 1 0 1\n', 'vrp 16 0 54\n\0',
  ];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'web-core-'));
  for (const file of pasted) {
    const where = path.join(dir, 'pasted.view');
    fs.writeFileSync(where, file, 'latin1');
    const n = native([where]);
    const errors = core.readFile(file);
    const expected = n.stderr.split(where + ':').join('line ').replace(/^line  /gm, '');
    expectEqual(errors === 0 ? bytes(core.reports()) : bytes(core.errors()),
                errors === 0 ? n.stdout : expected, 'pasted file ' + JSON.stringify(file.slice(0, 30)));
  }

  // Exercises for a few seeds, kinds and methods, and answers checked against the command.
  for (const [seed, kind, method] of [[7, 2, 'documented'], [0, 1, 'textbook'], [4294967295, 3, 'documented'], [42, 3, 'textbook']]) {
    const made = core.exercise(seed, kind, method === 'textbook' ? 1 : 0);
    expectEqual(bytes(made), native(['--exercise', String(seed), '--kind', String(kind), '--method', method]).stdout, 'exercise ' + seed);
    const file = path.join(dir, 'ex.view');
    fs.writeFileSync(file, made);
    core.readFile(made);
    core.readQuery(core.query().replace(/documented|textbook/, method));
    const key = native([file, '--method', method]).stdout;
    // Answers: the key itself, the key with its first step transposed, one step alone.
    const lines = key.split('\n');
    const transposed = lines.slice();
    for (let r = 0; r < 4; ++r) {
      transposed[4 + r] = [0, 1, 2, 3].map((c) => lines[4 + c].split(' ')[r]).join(' ') + ' ';
    }
    for (const answers of [key, transposed.join('\n'), lines.slice(1, 8).join('\n'), 'Paso 1 T =\n1 2 3\n',
                           key + '\0junk\n']) {
      const answersFile = path.join(dir, 'answers.txt');
      fs.writeFileSync(answersFile, answers);
      const n = native([file, '--method', method, '--check', answersFile]);
      const result = core.check(answers);
      // The file's name as the page names the pasted text, in the errors and in a step whose
      // row cannot be read.
      const expected = (n.status === 2 ? n.stderr : n.stdout).split(answersFile + ':').join('line ').replace(/^line  /gm, '');
      expectEqual(bytes(result.slice(0, -1)), expected, 'check of exercise ' + seed);
      expectEqual(result.slice(-1), n.status === 0 ? '1' : '0', 'all correct of exercise ' + seed);
    }
  }
  // A view of more than 7 significant digits, pasted or in the query: checked from its
  // numbers as written, 1234567.891 and not the float 1234567.875, as the command does.
  const bigView = 'vrp 1234567.891 0 54\nvpn 1 0 1\nvup 0 1 0\nprp 0 25 28.2\nwindow -20 20 -5 35\nfront -1\nback -30\n';
  const bigFile = path.join(dir, 'big.view');
  fs.writeFileSync(bigFile, bigView);
  for (const [value, verdict] of [['-1234567.891', ': correct\n'], ['-1234567.893', ': wrong at']]) {
    const answers = 'Paso 1 T =\n1 0 0 ' + value + '\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n';
    const answersFile = path.join(dir, 'big.txt');
    fs.writeFileSync(answersFile, answers);
    const n = native([bigFile, '--check', answersFile]);
    expectEqual(n.stdout.startsWith('Paso 1 T  = ' + verdict), true, 'the command on ' + value + ': ' + n.stdout);
    core.readFile(bigView);
    // The page's query and view file keep the numbers as written, so the check reads the
    // same view again from either.
    const query = core.query(), viewFile = core.viewFile();
    expectEqual(query.startsWith('vrp=1234567.891,0,54&'), true, 'the query of the big view: ' + query);
    expectEqual(viewFile.includes('\nvrp     1234567.891 0 54\n'), true, 'the view file of the big view: ' + viewFile);
    for (const read of [() => core.readFile(bigView), () => core.readQuery(query), () => core.readFile(viewFile),
                        () => core.readQuery('vrp=1234567.891,0,54&vpn=1,0,1&vup=0,1,0&prp=0,25,28.2&window=-20,20,-5,35&front=-1&back=-30')]) {
      expectEqual(read(), 0, 'the big view read');
      expectEqual(bytes(core.check(answers).slice(0, -1)), n.stdout, 'the check of ' + value);
    }
  }
  // An empty answers box, or one of blanks and comments, is no answer at all: never all
  // right, and the check grades no step right.
  const checkedRight = text('vs_checked_right');
  core.readQuery('');
  for (const empty of ['', '\n\n', '   \n# only a note\n']) {
    const result = core.check(empty);
    expectEqual(result, 'no answers in it\n0', 'the check of ' + JSON.stringify(empty));
    expectEqual(checkedRight(), '', 'no step graded right in ' + JSON.stringify(empty));
  }
  // A check in part right names the steps it graded right, as printed, and those alone; all
  // of them when all are right.
  const builtIn = native([]).stdout;
  const builtInLines = builtIn.split('\n');
  const titles = builtInLines.filter((l, i) => i > 0 && builtInLines[i - 1].startsWith('****') && l !== '' && !l.startsWith('****'));
  const firstStep = builtInLines.slice(1, 8).join('\n') + '\n';
  const secondWrong = 'Paso 2 R =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n';
  core.check(firstStep + '\n' + secondWrong);
  expectEqual(checkedRight(), titles[0] + '\n', 'a check in part right: the first step alone');
  expectEqual(module.cwrap('vs_checked_wrong', 'number', [])(), 1, 'a check in part right: one step wrong');
  expectEqual(core.check(builtIn).slice(-1), '1', 'the key itself is all right');
  expectEqual(checkedRight(), titles.join('\n') + '\n', 'the key itself: every step graded right');

  // The fields' values, each apart: a value's "&" or "=" never sets another key, as a query's
  // would; the command reads the same text for the flag the same way.
  const addEntry = module.cwrap('vs_add_entry', null, ['array', 'number', 'array', 'number', 'number']);
  const entry = (key, value) => {
    const k = Buffer.from(key), v = Buffer.from(value === null ? '' : value);
    addEntry(k, k.length, v, v.length, value === null ? 0 : 1);
  };
  const readEntries = module.cwrap('vs_read_entries', 'number', ['number']);
  core.readQuery('');
  entry('back', '-30&front=-2');
  entry('front', '-1');
  expectEqual(readEntries(1), 1, 'back "-30&front=-2" is one value, in error');
  expectEqual(bytes(core.errors()), asPage(native(['--back=-30&front=-2']).stderr), 'its error, as the command says it');
  expectEqual(bytes(core.reports()), builtIn, 'the built-in view kept');
  entry('back', '-20');
  entry('front', '-2');
  expectEqual(readEntries(0), 0, 'good entries read without being applied');
  expectEqual(bytes(core.reports()), builtIn, 'entries read without apply leave the view');
  entry('back', '-20');
  entry('kind', '1');
  entry('vrp', null);
  expectEqual(readEntries(1), 1, 'a key without a value');
  expectEqual(core.errors(), '"vrp": no value, write key=value\n', 'a key without a value: the message');
  entry('back', '-20');
  entry('kind', '1');
  expectEqual(readEntries(1), 0, 'back -20, kind 1 read');
  expectEqual(bytes(core.reports()), native(['--back=-20', '--kind=1']).stdout, 'back -20, kind 1 applied');

  // One field's number: the command's message for the flag, or none.
  const fieldErrors = module.cwrap('vs_field_errors', 'string', ['string', 'array', 'number']);
  const field = (key, value) => { const b = Buffer.from(value); return bytes(fieldErrors(key, b, b.length)); };
  expectEqual(field('vrp', 'abc'), 'vrp: "abc" is not a number\n', 'field vrp "abc"');
  expectEqual(field('back', '-30&front=-2'), 'back: "-30&front=-2" is not a number\n', 'field back "-30&front=-2"');
  expectEqual(field('front', '1e39'), 'front: "1e39" is out of the float range (magnitudes from 1.4e-45 to 3.4e38)\n', 'field front "1e39"');
  expectEqual(field('prp', '28.5'), '', 'field prp "28.5" is a number');
  expectEqual(field('window', '-0'), '', 'field window "-0" is a number');
  fs.rmSync(dir, {recursive: true});

  if (failures > 0) {
    console.error(failures + ' differences');
    process.exit(1);
  }
  console.log('2000 generated views, bad values, pasted files, exercises and checks: the same bytes');
}

main().catch((e) => { console.error(e); process.exit(1); });
