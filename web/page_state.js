// The page's state: one object, from which the render draws the whole page. Handlers never
// write the page: they make a new state with the functions here (each takes a state and
// gives a new one, the old one left as it was) and ask for a render. Nothing here touches
// the page, the core or the address; node runs it as it is (tests/web/state_test.js).
//   lang: the page's language; langInLink: whether the link names it (chosen, or given);
//   choices: the kinds and the methods as the core names them, in the page's language
//     (the core's vs_choices): {kind: [{value, label, names}], method: [...]}, each choice
//     the value its field holds, what it shows, and every name a link may give it;
//   fields: each field's text as the student typed it, by the field's id ('vrp-0' …
//     'back-0'), with 'kind' and 'method' (a choice's value);
//   unread: the fields changed since the core last read them;
//   query: the view the core holds, the last good one, as a fragment (the core's vs_query);
//   viewErrors: the errors of the last reading, each {key, text} (key null for the view as
//     a whole, 'file' for a pasted file), with field: the field's id when it names one, and
//     fill: the numbers to put one in each of key's fields; seedError: the seed's, or '';
//   exercise: null, or the exercise as made: {query: its view, text: its file (null when
//     opened from a link), shown: whether "Show the answers" or a check all right revealed
//     it, right: the titles of the steps a check graded right for the view rightQuery}.
//     Its answers wait until shown, whatever the fields are edited to (an edited view shares
//     steps with the exercise's); "Built-in view" or another exercise end it;
//   answers: the answers box's text;
//   check: null, or the last check: {text: its lines, allRight, rule: whether a step was
//     wrong (the rule's decimals are then named), query and answers: what it judged};
//   copyStatus, downloadStatus: what Copy and the downloads last said;
//   stage: the slider's own position while the student holds it, else null (the stage,
//     the camera and the morph are the explorer's state machine, in the core: the
//     pictures read them from there).

// The view's keys in view-file order, with how many numbers each takes.
const KEYS = [['vrp', 3], ['vpn', 3], ['vup', 3], ['prp', 3], ['window', 4], ['front', 1], ['back', 1]];
// The longest text handed to the core: it is copied onto the WebAssembly stack.
const MAX_TEXT_BYTES = 1 << 20;
// At most this many error lines are shown in a box, then "and N more".
const MAX_ERROR_LINES = 20;
// A value quoted in a message is cut after this many characters.
const MAX_QUOTED = 40;
const MAX_SEED = 4294967295;

// The state of a page in language l before anything is read: every field empty, no choice
// known.
function initialState(l) {
  const fields = {kind: '', method: ''};
  for (const [key, count] of KEYS) for (let i = 0; i < count; ++i) fields[key + '-' + i] = '';
  return {lang: l, langInLink: false, choices: {kind: [], method: []}, fields, unread: false, query: '', viewErrors: [], seedError: '',
          exercise: null, answers: '', check: null, copyStatus: '', downloadStatus: '', stage: null};
}

// ---- The view as a fragment: "vrp=16,0,54&...&kind=3&method=documented&lang=es" ---------
// Each field's text is one comma-separated part, encoded alone, so that a comma typed in a
// field (a decimal comma) comes back into the same field.

const decode = (text) => { try { return decodeURIComponent(text); } catch (e) { return text; } };

// A fragment's entries ([key, parts], parts its decoded comma-separated texts, null for a
// key without "="), the language it names (or null) and whether it holds an exercise
// whose answers wait ("exercise=1").
function fragmentEntries(fragment) {
  const entries = [];
  let named = null;
  let withheld = false;
  for (const pair of fragment.split('&')) {
    if (pair === '') continue;
    const equals = pair.indexOf('=');
    const key = decode(equals < 0 ? pair : pair.slice(0, equals));
    const parts = equals < 0 ? null : pair.slice(equals + 1).split(',').map(decode);
    if (key === 'lang' && parts !== null) named = parts.join(',');
    else if (key === 'exercise' && parts !== null) withheld = parts.join(',') !== '0';
    else entries.push([key, parts]);
  }
  return {entries, lang: named, exercise: withheld};
}

// The entries fields make: each key's texts, kind and method.
function fieldEntries(fields) {
  const entries = KEYS.map(([key, count]) => [key, Array.from({length: count}, (u, i) => fields[key + '-' + i])]);
  entries.push(['kind', [fields.kind]], ['method', [fields.method]]);
  return entries;
}

// The address for state: its fields, the exercise while its answers wait, the language
// when the link names it; null while a field holds a text too long for the page (refused,
// not written on every keystroke).
function addressOf(state) {
  const entries = fieldEntries(state.fields);
  if (entries.some(([, parts]) => parts.some((part) => tooLong(part) !== ''))) return null;
  const pairs = entries.map(([key, parts]) => encodeURIComponent(key) + '=' + parts.map(encodeURIComponent).join(','));
  if (answersHidden(state)) pairs.push('exercise=1');
  if (state.langInLink) pairs.push('lang=' + state.lang);
  return '#' + pairs.join('&');
}

// ---- Changes ----------------------------------------------------------------------------

// state with entries in its fields: a key given with other than its count of numbers goes
// into its first field whole, so that the student sees what was given; a kind or method
// takes the choice it names, and one that names none is left as it was.
function withEntries(state, entries) {
  const fields = Object.assign({}, state.fields);
  for (const [key, parts] of entries) {
    if (parts === null) continue;
    if (key in state.choices) {
      const choice = state.choices[key].find((c) => c.names.includes(parts.join(',')));
      if (choice) fields[key] = choice.value;
      continue;
    }
    const entry = KEYS.find(([k]) => k === key);
    if (!entry) continue;
    for (let i = 0; i < entry[1]; ++i) {
      fields[key + '-' + i] = parts.length === entry[1] ? parts[i] : (i === 0 ? parts.join(',') : '');
    }
  }
  return Object.assign({}, state, {fields});
}

// state with the field id holding text, to be read.
const withField = (state, id, text) => Object.assign({}, state, {fields: Object.assign({}, state.fields, {[id]: text}), unread: true});

// state once the core has read the fields (or a file): it holds query, and errors are the
// reading's.
const withReading = (state, query, errors) => Object.assign({}, state, {query, viewErrors: errors, unread: false});

// state with the core's choices (see the state's choices).
const withChoices = (state, choices) => Object.assign({}, state, {choices});

// state in language l, the link naming it when inLink.
const withLanguage = (state, l, inLink) => Object.assign({}, state, {lang: LANGUAGES.includes(l) ? l : 'en', langInLink: inLink, copyStatus: ''});

// state with a new exercise (its view query, its file text or null), its answers waiting;
// the check of an earlier view is gone.
const withExercise = (state, query, text) => Object.assign({}, state, {
  exercise: {query, text, shown: false, right: [], rightQuery: null}, check: null, seedError: '', downloadStatus: ''});

// state with no exercise ("Built-in view").
const withoutExercise = (state) => Object.assign({}, state, {exercise: null});

// state with the exercise's answers shown.
const withAnswersShown = (state) => (state.exercise === null ? state
  : Object.assign({}, state, {exercise: Object.assign({}, state.exercise, {shown: true}), downloadStatus: ''}));

// state with text in the answers box.
const withAnswers = (state, text) => Object.assign({}, state, {answers: text});

// state after a check of its answers for its view: {text, allRight, rule, right: the titles
// the check graded right}. All right shows the exercise's answers; in part, the steps it
// graded right, added to those graded right before for the same view.
function withCheck(state, {text, allRight, rule, right}) {
  const check = {text, allRight, rule, query: state.query, answers: state.answers};
  let exercise = state.exercise;
  if (exercise !== null) {
    const before = exercise.rightQuery === state.query ? exercise.right : [];
    exercise = Object.assign({}, exercise, {shown: exercise.shown || allRight, rightQuery: state.query,
                                            right: before.concat(right.filter((t) => !before.includes(t)))});
  }
  return Object.assign({}, state, {check, exercise});
}

// ---- What the state means ---------------------------------------------------------------

// Whether the exercise's answers are withheld now.
const answersHidden = (state) => state.exercise !== null && !state.exercise.shown;

// Whether a field is at fault: the pictures and the reports show the last good view.
const fieldsAtFault = (state) => state.viewErrors.some((e) => e.key !== 'file');

// Whether the check judged the numbers on screen: the view it judged is the fields' view,
// and the answers are the box's.
const checkCurrent = (state) => state.check !== null && !state.unread && !fieldsAtFault(state) &&
  state.check.query === state.query && state.check.answers === state.answers;

// The titles of the steps the reports show: null for all; while the answers wait, those a
// check graded right for the view on screen.
function shownSteps(state) {
  if (!answersHidden(state)) return null;
  return new Set(state.exercise.rightQuery === state.query ? state.exercise.right : []);
}

// ---- Texts ------------------------------------------------------------------------------

// Why text cannot go to the core, or ''.
function tooLong(text) {
  if (text.length * 3 <= MAX_TEXT_BYTES) return '';  // a UTF-16 unit is at most 3 bytes
  const bytes = new TextEncoder().encode(text).length;
  return bytes > MAX_TEXT_BYTES ? formatText(_('The text is too long for this page: %d bytes, at most %d.'), bytes, MAX_TEXT_BYTES) : '';
}

// text in quotes as the command quotes what it read, a control character as \xNN; a text
// longer than MAX_QUOTED characters is cut there, and "…" says so.
function quoted(text) {
  const characters = Array.from(text.slice(0, 4 * MAX_QUOTED));  // a character is 1 or 2 units
  const shown = characters.length > MAX_QUOTED ? characters.slice(0, MAX_QUOTED).join('') + '…' : text;
  return '"' + shown.replace(/[\x00-\x1f\x7f]/g, (c) => '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0')) + '"';
}

// The first MAX_ERROR_LINES of lines, then "and N more", as one text.
function capped(lines) {
  if (lines.length <= MAX_ERROR_LINES) return lines.join('\n');
  return lines.slice(0, MAX_ERROR_LINES).concat([formatText(_('and %d more'), lines.length - MAX_ERROR_LINES)]).join('\n');
}

// The seed typed as text: {seed} for a whole number from 0 to MAX_SEED, else {error}.
function readSeed(text) {
  const trimmed = text.trim();
  if (/^[0-9]+$/.test(trimmed) && Number(trimmed) <= MAX_SEED) return {seed: Number(trimmed)};
  return {error: formatText(_('seed: %s is not a seed, use a whole number from 0 to %d'), quoted(trimmed), MAX_SEED)};
}

// The core's check result (its lines, then "1" when all is right, else "0") as
// {text: the lines capped, allRight}.
function checkOutcome(result) {
  const lines = result.slice(0, -1).replace(/\n$/, '').split('\n');
  return {text: capped(lines) + (result.length > 1 ? '\n' : ''), allRight: result.endsWith('1')};
}
