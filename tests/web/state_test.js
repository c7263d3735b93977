// The page's state without a browser: web/page_words.js and web/page_state.js run in node
// as the page runs them, with node's own test runner. The address written for a state
// reads back as the same fields, language and exercise; each change gives the state a
// student meets (a check all right shows the answers, a step checked right shows for its
// view alone, an edit leaves the check out of date, a new exercise clears it); error boxes
// cut at 20 lines; a long value is quoted cut; the seed read as the classroom reads it.
// Usage: node --test state_test.js   (or node state_test.js)
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

// The pure parts of the page in a context of their own, as the page's script holds them.
function loadState() {
  const web = path.join(__dirname, '../../web');
  const source = ['page_words.js', 'page_state.js'].map((f) => fs.readFileSync(path.join(web, f), 'utf8')).join('\n');
  const context = vm.createContext({TextEncoder, navigator: {languages: ['en']}});
  vm.runInContext(source + '\n;globalThis.page = {initialState, withChoices, fragmentEntries, addressOf, withEntries, withField,' +
                  ' withReading, withLanguage, withExercise, withoutExercise, withAnswersShown, withAnswers, withCheck,' +
                  ' answersHidden, checkCurrent, shownSteps, capped, quoted, readSeed, checkOutcome};', context);
  return context.page;
}
const page = loadState();

// The kinds and methods as the core offers them (vs_choices): kind 1 is "1" or "parallel",
// and so on; a method by its name alone.
const CHOICES = {
  kind: [['1', 'parallel'], ['2', 'perspective'], ['3', 'perspective-to-parallel']].map(([value, name]) => ({value, label: 'kind ' + value, names: [value, name]})),
  method: ['documented', 'textbook'].map((value) => ({value, label: 'the ' + value, names: [value]})),
};
const start = () => page.withChoices(page.initialState('en'), CHOICES);
// The built-in view's fields, as the core's query gives them.
const BUILT_IN = 'vrp=16,0,54&vpn=1,0,1&vup=0,1,0&prp=0,25,28.2&window=-20,20,-5,35&front=-1&back=-30&kind=3&method=documented';
const builtIn = () => page.withEntries(start(), page.fragmentEntries(BUILT_IN).entries);
const fieldsOf = (state) => JSON.stringify(state.fields);

test('the address reads back as the same fields, language and exercise', () => {
  // Texts a student may type into a field: each comes back into its own field.
  const texts = [['vrp-0', '1,5'], ['back-0', '-30&front=-2'], ['prp-2', 'a=b%c#d'], ['window-3', ' 3 '],
                 ['vup-1', 'zoë 😀'], ['front-0', '1\t2\u0000'], ['vpn-2', ''], ['kind', '1'], ['method', 'textbook']];
  let state = builtIn();
  for (const [id, text] of texts) state = page.withField(state, id, text);
  for (const [lang, inLink, exercise] of [['en', false, false], ['es', true, false], ['es', true, true], ['en', true, true]]) {
    let s = page.withLanguage(state, lang, inLink);
    if (exercise) s = page.withExercise(s, 'q', null);
    const address = page.addressOf(s);
    assert.match(address, /^#vrp=/);
    const read = page.fragmentEntries(address.slice(1));
    assert.equal(fieldsOf(page.withEntries(start(), read.entries)), fieldsOf(s), address);
    assert.equal(read.lang, inLink ? lang : null, address + ': the language');
    assert.equal(read.exercise, exercise, address + ': the exercise');
  }
  // Once the answers are shown the address no longer hides them.
  const shown = page.withAnswersShown(page.withExercise(state, 'q', null));
  assert.equal(page.fragmentEntries(page.addressOf(shown).slice(1)).exercise, false);
  // A field beyond the page's limit is not written on every keystroke.
  assert.equal(page.addressOf(page.withField(state, 'vrp-0', '1'.repeat(1100000))), null);
});

test('a link\'s entries go into the fields as given', () => {
  const cases = [
    ['window=1,2,3', {'window-0': '1,2,3', 'window-1': '', 'window-3': ''}],  // a wrong count: the first field, whole
    ['kind=perspective&method=textbook', {kind: '2', method: 'textbook'}],
    ['kind=parallel', {kind: '1', method: 'documented'}],
    ['kind=perspective-to-parallel&kind=2', {kind: '2'}],                      // the last one given
    ['kind=1&kind=perspective-to-parallel', {kind: '3'}],
    ['kind=4&method=other', {kind: '3', method: 'documented'}],               // not a choice: left as it was
    ['kind=Parallel&method=Textbook', {kind: '3', method: 'documented'}],     // names in their letters only
    ['kind=kind 1&method=the textbook', {kind: '3', method: 'documented'}],   // a label is no name
    ['kind=1,2', {kind: '3', 'vrp-0': '16'}],                                 // two values: neither
    ['back=-30%26front%3D-2', {'back-0': '-30&front=-2', 'front-0': '-1'}],   // an encoded "&" sets nothing else
    ['vrp', {'vrp-0': '16'}],                                                 // a key without "="
  ];
  for (const [fragment, expected] of cases) {
    const fields = page.withEntries(builtIn(), page.fragmentEntries(fragment).entries).fields;
    for (const [id, text] of Object.entries(expected)) assert.equal(fields[id], text, fragment + ': ' + id);
  }
  assert.deepEqual(JSON.parse(JSON.stringify(page.fragmentEntries('kind=1&lang=es&exercise=1'))),
                   {entries: [['kind', ['1']]], lang: 'es', exercise: true});
  assert.equal(page.fragmentEntries('exercise=0').exercise, false);
});

// A check's outcome as the core gives it and the page takes it.
const checked = (state, allRight, right) =>
  page.withCheck(state, {text: 'lines\n', allRight, rule: !allRight, right});

test('a check all right shows the answers; in part, the steps it graded right for its view', () => {
  const exercise = page.withAnswers(page.withExercise(page.withReading(builtIn(), 'A', []), 'A', 'vrp 1 2 3\n'), 'answers');
  assert.equal(page.answersHidden(exercise), true);
  assert.equal(page.shownSteps(exercise).size, 0);
  // All right: the answers show, every step.
  const allRight = checked(exercise, true, ['Paso 1 T  = ', 'Paso 2 R  = ']);
  assert.equal(page.answersHidden(allRight), false);
  assert.equal(page.shownSteps(allRight), null);
  // In part: the steps graded right, for that view alone; more checks of the view add to
  // them; another view shows none of them, and they come back with the view.
  const inPart = checked(exercise, false, ['Paso 1 T  = ']);
  assert.equal(page.answersHidden(inPart), true);
  assert.deepEqual([...page.shownSteps(inPart)], ['Paso 1 T  = ']);
  const more = checked(inPart, false, ['Paso 3 T  = ', 'Paso 1 T  = ']);
  assert.deepEqual([...page.shownSteps(more)].sort(), ['Paso 1 T  = ', 'Paso 3 T  = ']);
  const edited = page.withReading(page.withField(more, 'front-0', '2'), 'B', []);
  assert.equal(page.shownSteps(edited).size, 0, 'another view: no step shown');
  assert.deepEqual([...page.shownSteps(page.withReading(edited, 'A', []))].sort(), ['Paso 1 T  = ', 'Paso 3 T  = ']);
  // A check of another view starts the steps afresh.
  const other = checked(edited, false, ['Paso 2 R  = ']);
  assert.deepEqual([...page.shownSteps(other)], ['Paso 2 R  = ']);
  assert.deepEqual([...page.shownSteps(page.withReading(other, 'A', []))], []);
  // "Show the answers", and "Built-in view": nothing hidden.
  assert.equal(page.answersHidden(page.withAnswersShown(inPart)), false);
  assert.equal(page.answersHidden(page.withoutExercise(inPart)), false);
});

test('a check is current only for the view and the answers it judged', () => {
  const start = page.withAnswers(page.withReading(builtIn(), 'A', []), 'Paso 1 T =\n1 0 0 -16\n');
  const check = checked(start, false, []);
  const cases = [
    ['as checked', check, true],
    ['a field edited, not yet read', page.withField(check, 'vrp-0', '17'), false],
    ['a field read to another view', page.withReading(page.withField(check, 'vrp-0', '17'), 'B', []), false],
    ['and back to the same view', page.withReading(page.withField(check, 'vrp-0', '16'), 'A', []), true],
    ['a field at fault', page.withReading(check, 'A', [{key: 'vrp', field: 'vrp-0', text: 'vrp: "x" is not a number'}]), false],
    ['a pasted file that cannot be read', page.withReading(check, 'A', [{key: 'file', text: 'line 1: x'}]), true],
    ['the answers edited', page.withAnswers(check, 'Paso 1 T =\n1 0 0 -17\n'), false],
    ['a new exercise', page.withExercise(check, 'C', 'vrp 1 2 3\n'), false],
    ['the language', page.withLanguage(check, 'es', true), true],
  ];
  for (const [name, state, current] of cases) assert.equal(page.checkCurrent(state), current, name);
  assert.equal(page.withExercise(check, 'C', 'vrp 1 2 3\n').check, null, 'a new exercise clears the check');
  assert.equal(page.checkCurrent(start), false, 'no check yet');
});

test('an error box holds 20 lines, then "and N more"', () => {
  const lines = (n) => Array.from({length: n}, (u, i) => 'line ' + (i + 1));
  for (const [count, shown, last] of [[0, 1, ''], [1, 1, 'line 1'], [19, 19, 'line 19'], [20, 20, 'line 20'],
                                      [21, 21, 'and 1 more'], [1000, 21, 'and 980 more']]) {
    const text = page.capped(lines(count)).split('\n');
    assert.equal(text.length, shown, count + ' lines');
    assert.equal(text[text.length - 1], last, count + ' lines');
  }
  const outcome = page.checkOutcome(lines(20).join('\n') + '\n0');
  assert.equal(outcome.text, lines(20).join('\n') + '\n');
  assert.equal(outcome.allRight, false);
  assert.equal(page.checkOutcome('Paso 1 T  = : correct\n1').allRight, true);
});

test('a value is quoted as the command quotes it, a long one cut', () => {
  const cases = [
    ['abc', '"abc"'],
    ['1\t2\u0000\u007f', '"1\\x092\\x00\\x7f"'],
    ['9'.repeat(40), '"' + '9'.repeat(40) + '"'],
    ['9'.repeat(41), '"' + '9'.repeat(40) + '…"'],
    ['9'.repeat(1000000), '"' + '9'.repeat(40) + '…"'],
    ['😀'.repeat(41), '"' + '😀'.repeat(40) + '…"'],  // cut between characters, not inside one
    ['😀'.repeat(200), '"' + '😀'.repeat(40) + '…"'],
  ];
  for (const [text, expected] of cases) assert.equal(page.quoted(text), expected, text.slice(0, 50));
});

test('the seed is a whole number from 0 to 4294967295', () => {
  for (const [text, seed] of [['7', 7], [' 7 ', 7], ['0', 0], ['4294967295', 4294967295], ['007', 7]]) {
    assert.equal(page.readSeed(text).seed, seed, text);
  }
  for (const text of ['4294967296', '-1', '1.5', '', 'abc', '1e3', '9'.repeat(1000000)]) {
    const read = page.readSeed(text);
    assert.equal(read.seed, undefined, text.slice(0, 20));
    assert.match(read.error, /^seed: ".*" is not a seed, use a whole number from 0 to 4294967295$/);
    assert.ok(read.error.length < 120, 'a long seed is quoted cut: ' + read.error.length + ' characters');
  }
});
