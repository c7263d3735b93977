// The C++ core's entry points (web/bindings.cpp), each declared once here, and the reading
// of the view's fields into it.

// Each call: its name on the page, the core's function, what it returns and its arguments.
// A 'text' argument is a string handed over as its UTF-8 bytes and their count, so that a
// NUL byte is read, not taken for the end; 'string' is handed over as a C string.
const CORE_CALLS = [
  ['readQuery', 'vs_read_query', 'number', ['text']],
  // A key and its value, each apart (has 0: a key without "="), then read together.
  ['addEntry', 'vs_add_entry', null, ['text', 'text', 'number']],
  ['readEntries', 'vs_read_entries', 'number', ['number']],
  ['fieldErrors', 'vs_field_errors', 'string', ['string', 'text']],
  ['checkedRight', 'vs_checked_right', 'string', []],
  ['checkedWrong', 'vs_checked_wrong', 'number', []],
  ['floorDecimals', 'vs_floor_decimals', 'number', []],
  ['readFile', 'vs_read_file', 'number', ['text']],
  ['errors', 'vs_errors', 'string', []],
  ['query', 'vs_query', 'string', []],
  ['reports', 'vs_reports', 'string', []],
  ['explain', 'vs_explain', 'string', []],
  ['warnings', 'vs_warnings', 'string', []],
  ['latex', 'vs_latex', 'string', []],
  ['json', 'vs_json', 'string', []],
  ['viewFile', 'vs_view_file', 'string', []],
  ['exercise', 'vs_exercise', 'string', ['number', 'number', 'number']],
  ['check', 'vs_check', 'string', ['text']],
  ['stageCount', 'vs_stage_count', 'number', []],
  ['orbitPanel', 'vs_orbit_panel', 'string', ['number', 'number', 'number', 'number', 'number', 'number', 'number']],
  ['inks', 'vs_inks', 'string', []],
  ['sheetSvg', 'vs_sheet_svg', 'string', ['number']],
  ['key', 'vs_key', 'string', ['number', 'number', 'number', 'number']],
  ['drag', 'vs_drag', null, ['number', 'number']],
  ['zoom', 'vs_zoom', null, ['number']],
  ['setStage', 'vs_set_stage', null, ['number']],
  ['markStart', 'vs_mark_start', null, []],
  ['canvasState', 'vs_canvas_state', 'string', ['number', 'number', 'number']],
  // The section "In OpenGL's terms" (opengl_section.js): its calls, and the world through P·V.
  ['openglTexts', 'vs_opengl', 'string', ['text']],
  ['openglPanel', 'vs_opengl_panel', 'string', ['text', 'number', 'number', 'number']],
  // The core's own texts in the language, when this core can speak it, and the kinds and
  // methods as it names them, in that language.
  ['setLanguage', 'setLanguage', null, ['string']],
  ['choices', 'vs_choices', 'string', []],
];

let core = null;  // the calls of CORE_CALLS by name, once the core is loaded

// The calls of CORE_CALLS over module (the loaded core); one the module lacks is null.
function bindCore(module) {
  const encoder = new TextEncoder();
  const bound = {};
  for (const [name, function_, returns, args] of CORE_CALLS) {
    if (typeof module['_' + function_] !== 'function') {
      bound[name] = null;
      continue;
    }
    const f = module.cwrap(function_, returns, args.flatMap((a) => (a === 'text' ? ['array', 'number'] : [a])));
    bound[name] = (...values) => f(...values.flatMap((v, i) => {
      if (args[i] !== 'text') return [v];
      const bytes = encoder.encode(v);
      return [bytes, bytes.length];
    }));
  }
  return bound;
}

// The core's kinds and methods (vs_choices, a line each: key, value, label, names, apart by
// tabs) as the state holds them: {kind: [{value, label, names}], method: [...]}.
function coreChoices() {
  const choices = {kind: [], method: []};
  for (const line of core.choices().split('\n').filter((l) => l !== '')) {
    const [key, value, label, ...names] = line.split('\t');
    choices[key].push({value, label, names});
  }
  return choices;
}

// ---- Reading a view ---------------------------------------------------------------------

// The core's error lines as {key, text}: key the field's key a line starts with (key
// itself when given), or null.
function keyedErrors(text, key) {
  const names = KEYS.map(([k]) => k).concat(['kind', 'method']);
  return text.split('\n').filter((line) => line !== '').map((line) => {
    const named = line.slice(0, line.indexOf(':'));
    return {key: key || (names.includes(named) ? named : null), text: line};
  });
}

// The errors of text as the i-th field of key (count fields), each {key, field, text}
// and, when the text holds all of key's numbers, fill: them, to put one in each field.
// A field holds one number: a comma or a space in it is named before the core reads it.
function fieldProblems(key, count, i, text) {
  const field = key + '-' + (count === 1 ? 0 : i);
  const problem = tooLong(text);
  if (problem !== '') return [{key, field, text: key + ': ' + problem}];
  const trimmed = text.trim();
  const numbers = trimmed.split(/\s*[,;]\s*|\s+/);
  if (count > 1 && numbers.length === count && numbers.every((n) => core.fieldErrors(key, n) === '')) {
    return [{key, field, fill: numbers,
             text: formatText(_('%s: %s holds the %d numbers of %s, and a field takes one; the button below puts one in each field'),
                              key, quoted(text), count, key)}];
  }
  if (/^[-+]?[0-9]*[0-9],[0-9]+$/.test(trimmed)) {
    return [{key, field, text: formatText(_('%s: %s is not a number; decimals take a point: 0.5, not 0,5'), key, quoted(text))}];
  }
  if (/[,;]/.test(trimmed)) {
    return [{key, field, text: formatText(_('%s: %s is not a number; a field takes one number, its decimals after a point: 0.5'), key, quoted(text))}];
  }
  if (/\s/.test(trimmed)) {
    return [{key, field, text: formatText(_('%s: %s is not a number; a field takes one number'), key, quoted(text))}];
  }
  return keyedErrors(core.fieldErrors(key, text), key).map((e) => ({key, field, text: e.text}));
}

// Reads entries into the core, each value apart, and gives the reading's errors: the fields
// of a key given with its count of numbers are read one by one first (their errors beside
// them, every one), the rest is the core's; the view is read only when no field is at fault.
function readEntries(entries) {
  const errors = [];
  const values = [];
  for (const [key, parts] of entries) {
    const count = (KEYS.find(([k]) => k === key) || [null, 0])[1];
    if (parts !== null && count > 0 && (parts.length === count || count === 1)) {
      const texts = count === 1 ? [parts.join(',')] : parts;
      const problems = texts.flatMap((text, i) => fieldProblems(key, count, i, text));
      errors.push(...problems);
      if (problems.length === 0) values.push([key, texts.join(',')]);
      continue;
    }
    const value = parts === null ? null : parts.join(',');
    const problem = tooLong(value || '');
    if (problem !== '') errors.push({key: null, text: problem});
    else values.push([key, value]);
  }
  for (const [key, value] of values) core.addEntry(key, value === null ? '' : value, value === null ? 0 : 1);
  core.readEntries(errors.length === 0 ? 1 : 0);
  return errors.concat(keyedErrors(core.errors(), null));
}

// state with its fields read into the core, when they changed since the last reading.
function readFields(state) {
  if (!state.unread) return state;
  const errors = readEntries(fieldEntries(state.fields));
  return withReading(state, core.query(), errors);
}

// state with text read as a view file into the core: on success its fields take the file's
// view, and exercise (when given) makes the state's exercise of it.
function readViewFile(state, text, exercise) {
  const problem = tooLong(text);
  if (problem !== '') return withReading(state, state.query, [{key: 'file', text: problem}]);
  if (core.readFile(text) !== 0) return withReading(state, state.query, keyedErrors(core.errors(), 'file'));
  const read = withEntries(withReading(state, core.query(), []), fragmentEntries(core.query()).entries);
  return exercise ? withExercise(read, read.query, text) : read;
}
