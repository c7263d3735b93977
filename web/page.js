// view-steps' web page: the fields, the fragment, the texts and the classroom, over the
// C++ core in view-steps-core.js. The reports, explanations, verdicts and the core's errors
// come from the core; the page's own words are written here as _("English text"), looked up
// in messages.js (made from po/ at build time) for the chosen language.
'use strict';

(function () {
  // The view's keys in view-file order, with how many numbers each takes.
  const KEYS = [['vrp', 3], ['vpn', 3], ['vup', 3], ['prp', 3], ['window', 4], ['front', 1], ['back', 1]];
  const LANGUAGES = ['en', 'es'];
  // The longest text handed to the core: it is copied onto the WebAssembly stack.
  const MAX_TEXT_BYTES = 1 << 20;

  const $ = (id) => document.getElementById(id);
  let core = null;        // the core's entry points, once it is loaded
  let pending = false;    // an update is due in the next animation frame
  // The exercise as made: {query: its view, text: its file (null when opened from a link),
  // shown: whether "Show the answers" or a check all right revealed it, right: the titles of
  // the steps a check graded right, for the view rightQuery}. Its answers wait until shown,
  // whatever the fields are edited to (an edited view shares steps with the exercise's);
  // "Built-in view" or another exercise end it.
  let exercise = null;
  let answersHidden = false;  // the exercise's answers are withheld now
  let lang = 'en';        // the page's language
  let langInLink = false; // whether the link names the language (chosen, or given by it)
  const listeners = [];   // called with the core after each good or bad reading
  // The errors shown now: of the view's last reading ({key, text} each; key null for the
  // view as a whole, 'file' for a pasted file) and of the seed.
  let viewErrors = [];
  let seedError = '';
  // At most this many error lines are shown in a box, then "and N more".
  const MAX_ERROR_LINES = 20;

  // ---- Texts in the page's language ------------------------------------------------------

  // text in the page's language: its translation in messages.js, or text itself.
  function _(text) {
    const table = globalThis.VIEW_STEPS_MESSAGES && globalThis.VIEW_STEPS_MESSAGES[lang];
    return (table && table[text]) || text;
  }

  // template with its %s and %d filled by args in turn, as printf fills them.
  function formatText(template, ...args) {
    let next = 0;
    return template.replace(/%([sd%])/g, (all, c) => (c === '%' ? '%' : String(args[next++])));
  }

  // The words of index.html by their data-t (text) or data-html (text with markup) names.
  function pageWords() {
    return {
      'title': _('view-steps: the normalizing transformation, step by step'),
      'intro': _('The normalizing transformation of a 3D view, step by step: the same numbers as the <code>view-steps</code> command, worked out on this page.'),
      'view-heading': _('The view'),
      'legend-vrp': _('View reference point, <abbr title="world coordinates">world</abbr>'),
      'vrp-0': _('vrp x'), 'vrp-1': _('vrp y'), 'vrp-2': _('vrp z'),
      'legend-vpn': _('View-plane normal, world'),
      'vpn-0': _('vpn x'), 'vpn-1': _('vpn y'), 'vpn-2': _('vpn z'),
      'legend-vup': _('View-up vector, world'),
      'vup-0': _('vup x'), 'vup-1': _('vup y'), 'vup-2': _('vup z'),
      'legend-prp': _('Projection reference point, (u, v, n)'),
      'prp-0': _('prp u'), 'prp-1': _('prp v'), 'prp-2': _('prp n'),
      'legend-window': _('Window on the view plane, (u, v)'),
      'window-0': _('umin'), 'window-1': _('umax'), 'window-2': _('vmin'), 'window-3': _('vmax'),
      'legend-planes': _('Clipping planes, n'),
      'front-0': _('front'), 'back-0': _('back'),
      'legend-normalization': _('Normalization'),
      'kind': _('kind'), 'kind-1': _('1: parallel'), 'kind-2': _('2: perspective'),
      'kind-3': _('3: perspective to parallel'),
      'method': _('method'), 'method-documented': _('documented'), 'method-textbook': _('textbook'),
      'reset': _('Built-in view'),
      'paste': _('Paste a view file'),
      'view-file': _('View file (one setting per line, as <code>view-steps</code> reads it)'),
      'read-file': _('Read the view file'),
      'errors-heading': _('Every error'),
      'pictures-heading': _('The pictures'),
      'canvas-help': _('The world and the chosen stage, side by side. Drag to turn the camera, <kbd>Ctrl</kbd> and the wheel zoom (the wheel alone too, once the picture has the focus). With the picture focused: <kbd>←</kbd> <kbd>→</kbd> stage, <kbd>Space</kbd> morph into it, <kbd>Page Down</kbd> <kbd>Page Up</kbd> (or <kbd>]</kbd> <kbd>[</kbd>) next or previous number, <kbd>↑</kbd> <kbd>↓</kbd> add or take 1 (with <kbd>Shift</kbd> 0.1), digits type a number and <kbd>Enter</kbd> sets it, <kbd>k</kbd> kind, <kbd>m</kbd> method, <kbd>r</kbd> the starting view, <kbd>o</kbd> the starting camera, <kbd>w</kbd> save the view file, <kbd>p</kbd> save the sheet, <kbd>Esc</kbd> leave the picture.'),
      'canvas': _('The world and the chosen stage'),
      'stage': _('stage'), 'play': _('Play'),
      'band-heading': _('The explorer\'s state'),
      'sheet-heading': _('Every stage'),
      'download-svg': _('Download SVG'),
      'numbers-heading': _('The reports'),
      'reports-box': _('view-steps\' reports'),
      'copy': _('Copy the reports'),
      'show-answers': _('Show the answers'),
      'answers-hidden': _('The answers of the exercise are hidden: work them out, then check them below or show them.'),
      'explain-heading': _('Explained'),
      'classroom-heading': _('The classroom'),
      'seed': _('seed'), 'exercise': _('Exercise'),
      'answers': _('Answers, as the reports are written (banners optional, any order)'),
      'check-answers': _('Check answers'),
      'check-heading': _('The check'),
      'download-view': _('Download the view file'),
      'download-latex': _('Download LaTeX'),
      'download-json': _('Download JSON'),
      'stale': _('These show the last good view, not the fields: mend the fields marked in red.'),
    };
  }

  // Writes every word of the page in the page's language.
  function showWords() {
    const words = pageWords();
    document.title = words.title;
    for (const e of document.querySelectorAll('[data-t]')) e.textContent = words[e.dataset.t];
    for (const e of document.querySelectorAll('[data-html]')) e.innerHTML = words[e.dataset.html];
    $('canvas').setAttribute('aria-label', words.canvas);
    $('reports-box').setAttribute('aria-label', words['reports-box']);
    document.documentElement.lang = lang;
    for (const l of LANGUAGES) $('lang-' + l).setAttribute('aria-pressed', String(l === lang));
  }

  // The language the browser prefers among the page's, English when it prefers none.
  function preferredLanguage() {
    for (const wanted of navigator.languages || [navigator.language || '']) {
      const l = wanted.toLowerCase().split('-')[0];
      if (LANGUAGES.includes(l)) return l;
    }
    return 'en';
  }

  // Makes l the page's language (and the core's, when it can speak it), then shows it.
  function setLanguage(l) {
    lang = LANGUAGES.includes(l) ? l : 'en';
    if (core && core.setLanguage) core.setLanguage(lang);
    showWords();
  }

  // ---- The view as a fragment: "vrp=16,0,54&...&kind=3&method=documented&lang=es" -------
  // Each field's text is one comma-separated part, encoded alone, so that a comma typed in
  // a field (a decimal comma) comes back into the same field.

  const decode = (text) => { try { return decodeURIComponent(text); } catch (e) { return text; } };

  // The entries of a fragment: [key, parts] with parts its decoded comma-separated texts
  // (null for a key without "="), and the language it names (or null).
  // Whether it holds an exercise whose answers wait ("exercise=1").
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

  // The entries the fields, kind and method make.
  function fieldEntries() {
    const entries = KEYS.map(([key, count]) => {
      const parts = [];
      for (let i = 0; i < count; ++i) parts.push($(key + '-' + i).value);
      return [key, parts];
    });
    entries.push(['kind', [$('kind').value]], ['method', [$('method').value]]);
    return entries;
  }

  // The fragment for entries, with the exercise while its answers wait, and the language
  // when the link names it.
  function fragmentOf(entries) {
    const pairs = entries.map(([key, parts]) => encodeURIComponent(key) +
      (parts === null ? '' : '=' + parts.map(encodeURIComponent).join(',')));
    if (answersHidden) pairs.push('exercise=1');
    if (langInLink) pairs.push('lang=' + lang);
    return '#' + pairs.join('&');
  }

  // Puts entries into the fields; a key given with other than its count of numbers goes
  // into its first field whole, so that the user sees what was given.
  function showEntries(entries) {
    for (const [key, parts] of entries) {
      if (parts === null) continue;
      if (key === 'kind' || key === 'method') {
        const names = {'parallel': '1', 'perspective': '2', 'perspective-to-parallel': '3'};
        const value = parts.join(',');
        const chosen = key === 'kind' && value in names ? names[value] : value;
        if (Array.from($(key).options).some((o) => o.value === chosen)) $(key).value = chosen;
        continue;
      }
      const entry = KEYS.find(([k]) => k === key);
      if (!entry) continue;
      for (let i = 0; i < entry[1]; ++i) {
        $(key + '-' + i).value = parts.length === entry[1] ? parts[i] : (i === 0 ? parts.join(',') : '');
      }
    }
  }

  // The core's current view into the fields.
  const showCoreView = () => showEntries(fragmentEntries(core.query()).entries);

  // Writes the fragment for the fields, unless the address holds it already or a field
  // holds a text too long for the page (refused, not written on every keystroke).
  function followFields() {
    const entries = fieldEntries();
    if (entries.some(([, parts]) => parts.some((part) => tooLong(part) !== ''))) return;
    const fragment = fragmentOf(entries);
    if (location.hash !== fragment) history.replaceState(null, '', fragment);
  }

  // ---- Reading a view ---------------------------------------------------------------------

  // Why text cannot go to the core, or ''.
  function tooLong(text) {
    if (text.length * 3 <= MAX_TEXT_BYTES) return '';  // a UTF-16 unit is at most 3 bytes
    const bytes = new TextEncoder().encode(text).length;
    return bytes > MAX_TEXT_BYTES ? formatText(_('The text is too long for this page: %d bytes, at most %d.'), bytes, MAX_TEXT_BYTES) : '';
  }

  // The core's error lines as {key, text}: key the field's key a line starts with, or null.
  function keyedErrors(text, key) {
    const names = KEYS.map(([k]) => k).concat(['kind', 'method']);
    return text.split('\n').filter((line) => line !== '').map((line) => {
      const named = line.slice(0, line.indexOf(':'));
      return {key: key || (names.includes(named) ? named : null), text: line};
    });
  }

  // text in quotes, a control character as \xNN, as the command quotes what it read.
  const quoted = (text) => '"' + text.replace(/[\x00-\x1f\x7f]/g, (c) => '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0')) + '"';

  // The errors of text as the i-th field of key (count fields), each {key, field, text}
  // and, when the text holds all of key's numbers, fill: them, to put one in each field.
  // A field holds one number: a comma or a space in it is named before the core reads it.
  function fieldProblems(key, count, i, text) {
    const field = count === 1 ? key + '-0' : key + '-' + i;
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

  // Reads entries into the core, each value apart: the fields of a key given with its count
  // of numbers are read one by one first (their errors beside them, every one), the rest is
  // the core's; the view is read only when no field is at fault.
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
    for (const [key, value] of values) core.addEntry(key, value);
    core.readEntries(errors.length === 0 ? 1 : 0);
    viewErrors = errors.concat(keyedErrors(core.errors(), null));
  }

  // The fields a {key, text, field} error is about: its field when it names one, those
  // holding the number it quotes, else all of its key's.
  function fieldsOf(error) {
    if (error.field) return [$(error.field)];
    if (error.key === 'kind' || error.key === 'method') return [$(error.key)];
    if (error.key === 'file') return [$('view-file')];
    const entry = KEYS.find(([k]) => k === error.key);
    if (!entry) return [];
    const all = [];
    for (let i = 0; i < entry[1]; ++i) all.push($(error.key + '-' + i));
    const quoted = /^[a-z]+: "([^"]*)"/.exec(error.text);
    const named = quoted ? all.filter((f) => f.value.trim() === quoted[1]) : [];
    return named.length > 0 ? named : all;
  }

  // Each error beside its field (the field marked), and every error in #errors.
  function showErrors() {
    for (const e of document.querySelectorAll('[aria-invalid]')) {
      e.removeAttribute('aria-invalid');
      e.removeAttribute('aria-describedby');
    }
    const beside = {};
    for (const error of viewErrors.concat(seedError ? [{key: 'seed', text: seedError}] : [])) {
      if (error.key === null || !$('error-' + error.key)) continue;
      (beside[error.key] = beside[error.key] || []).push(error.text);
      const fields = error.key === 'seed' ? [$('seed')] : fieldsOf(error);
      for (const field of fields) {
        field.setAttribute('aria-invalid', 'true');
        field.setAttribute('aria-describedby', 'error-' + error.key);
      }
    }
    for (const e of document.querySelectorAll('.field-error')) {
      const key = e.id.slice('error-'.length);
      setLines(e, key in beside ? capped(beside[key]) : '');
    }
    if (beside.file) $('paste').open = true;
    showFillOffers();
    const all = viewErrors.map((e) => e.text).concat(seedError ? [seedError] : []);
    setLines($('errors'), capped(all));
    $('errors-heading').hidden = all.length === 0;
    // While a field is at fault the pictures, the band and the reports still show the last
    // good view: each says so where it stands.
    const stale = viewErrors.some((e) => e.key !== 'file');
    document.body.classList.toggle('stale', stale);
    for (const id of ['stale-pictures', 'stale-band', 'stale-reports']) $(id).hidden = !stale;
  }

  // The first MAX_ERROR_LINES of lines, then "and N more", as one text.
  function capped(lines) {
    if (lines.length <= MAX_ERROR_LINES) return lines.join('\n');
    return lines.slice(0, MAX_ERROR_LINES).concat([formatText(_('and %d more'), lines.length - MAX_ERROR_LINES)]).join('\n');
  }

  // For a field that holds all of its key's numbers, a button that puts one in each field.
  function showFillOffers() {
    for (const b of document.querySelectorAll('.fill')) b.remove();
    for (const error of viewErrors) {
      if (!error.fill || !$('error-' + error.key)) continue;
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'fill';
      const names = error.fill.map((n, i) => $(error.key + '-' + i).labels[0].textContent.trim());
      button.textContent = formatText(_('Put %s in %s'), error.fill.join(', '), names.join(', '));
      button.addEventListener('click', () => {
        error.fill.forEach((n, i) => { $(error.key + '-' + i).value = n; });
        update();
        $(error.key + '-0').focus();
      });
      $('error-' + error.key).after(button);
    }
  }

  // Shows text's lines in element, hidden when empty; live regions hear only a change.
  function setLines(element, text) {
    const lines = text.replace(/\n$/, '');
    if (element.textContent !== lines) element.textContent = lines;
    element.hidden = text === '';
  }

  // The texts of the current view, and the errors of the last reading.
  // While the view is an exercise's and its answers wait, the reports show only the steps a
  // check graded right.
  function showTexts() {
    answersHidden = exercise !== null && !exercise.shown;
    const right = answersHidden && exercise.rightQuery === core.query() ? exercise.right : new Set();
    showErrors();
    setLines($('warnings'), core.warnings());
    showReports(answersHidden ? right : null);
    $('explain').textContent = answersHidden ? '' : core.explain();
    $('reports-box').hidden = answersHidden && right.size === 0;
    for (const id of ['explain-heading', 'explain-box']) $(id).hidden = answersHidden;
    $('answers-hidden').hidden = !answersHidden;
    $('show-answers').hidden = !answersHidden;
    if (!answersHidden) $('download-status').textContent = '';
    for (const listener of listeners) listener(core);
  }

  // The reports, each step's block (its banner, title and matrix) a span of its own so that
  // a printed page keeps it whole; only the steps titled in only when it is given.
  function showReports(only) {
    const reports = $('reports');
    reports.textContent = '';
    const text = core.reports();
    const blocks = text.split(/(?=^\*+\n[^\n]*\n\*+\n)/m);
    for (const block of blocks) {
      const title = block.split('\n')[1];
      if (only && !only.has(title)) continue;
      const span = document.createElement('span');
      span.className = 'step';
      span.textContent = block;
      reports.appendChild(span);
    }
  }

  // Reads the fields into the core and shows the result; the fragment follows the fields.
  function update() {
    pending = false;
    performance.mark('view-steps edit');
    readEntries(fieldEntries());
    showTexts();
    // An edit's work, for the browser's performance tools and web_measure.js.
    performance.measure('view-steps update', 'view-steps edit');
    followFields();
  }

  // Every edit is answered in the next animation frame, once.
  function scheduleUpdate() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(update);
  }

  // Reads the fragment (or the built-in view when there is none) into the fields and the
  // core. A bad fragment's errors are shown and the built-in view kept.
  // A link with "exercise=1" opens an exercise whose answers wait.
  function readFragment() {
    const {entries, lang: named, exercise: withheld} = fragmentEntries(location.hash.replace(/^#/, ''));
    langInLink = named !== null && LANGUAGES.includes(named);
    setLanguage(langInLink ? named : preferredLanguage());
    core.readQuery('');
    showCoreView();
    viewErrors = [];
    if (entries.length > 0) {
      showEntries(entries);
      readEntries(entries);
    }
    exercise = withheld && viewErrors.length === 0 ? {query: core.query(), text: null, shown: false, right: new Set(), rightQuery: null} : null;
    core.markStart();  // the explorer's r returns to the view of the address
    showTexts();
  }

  // Reads a view file (pasted, or an exercise); on success the fields take its view, and
  // read (when given) is called before anything is shown.
  function readViewFile(text, read) {
    const problem = tooLong(text);
    if (problem !== '') {
      viewErrors = [{key: 'file', text: problem}];
    } else {
      viewErrors = core.readFile(text) === 0 ? [] : keyedErrors(core.errors(), 'file');
    }
    if (viewErrors.length === 0) {
      if (read) read();
      showCoreView();
    }
    showTexts();
    if (viewErrors.length === 0) followFields();
    return viewErrors.length === 0;
  }

  // ---- Downloads ---------------------------------------------------------------------------

  function download(name, text, type) {
    const url = URL.createObjectURL(new Blob([text], {type: type}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // The view file: an exercise as it was made while it is unchanged, else the fields' view.
  function viewFileText() {
    if (exercise !== null && exercise.text !== null && exercise.query === core.query()) return exercise.text;
    return core.viewFile();
  }

  // Copies the reports, and says whether it did or why not.
  async function copyReports() {
    const status = $('copy-status');
    status.textContent = '';
    if (answersHidden) {
      status.textContent = _('Not copied: the answers of the exercise are hidden. Check them or show them first.');
      return;
    }
    if (!navigator.clipboard || !navigator.clipboard.writeText) {
      status.textContent = _('Not copied: this browser lets a page copy only from https or from this computer. Select the reports and copy them.');
      return;
    }
    try {
      await navigator.clipboard.writeText(core.reports());
      status.textContent = _('Copied the reports.');
    } catch (error) {
      status.textContent = formatText(_('Not copied: the browser refused (%s). Select the reports and copy them.'), error.name || String(error));
    }
  }

  // ---- The classroom -----------------------------------------------------------------------

  const MAX_SEED = 4294967295;

  function makeExercise() {
    const seedText = $('seed').value.trim();
    if (!/^[0-9]+$/.test(seedText) || Number(seedText) > MAX_SEED) {
      seedError = formatText(_('seed: %s is not a seed, use a whole number from 0 to %d'), quoted(seedText), MAX_SEED);
      showErrors();
      return;
    }
    seedError = '';
    const text = core.exercise(Number(seedText), Number($('kind').value), $('method').value === 'textbook' ? 1 : 0);
    $('view-file').value = text;
    // The exercise is known before anything is drawn: its answers never show, nor are
    // announced.
    readViewFile(text, () => { exercise = {query: core.query(), text: text, shown: false, right: new Set(), rightQuery: null}; });
  }

  function showAnswers() {
    if (exercise !== null) exercise.shown = true;
    showTexts();
    followFields();
  }

  // Checks the answers as --check does; a check all right shows the answers, one in part
  // the steps it graded right. Anything else (no answers, a text that cannot be read) keeps
  // them hidden.
  function checkAnswers() {
    const text = $('answers').value;
    const problem = tooLong(text);
    const result = problem !== '' ? problem + '\n0' : core.check(text);
    const allRight = result.endsWith('1');
    const lines = result.slice(0, -1).replace(/\n$/, '').split('\n');
    $('check').textContent = capped(lines) + (result.length > 1 ? '\n' : '');
    $('check').className = allRight ? 'all-correct' : 'not-all-correct';
    const right = problem === '' ? core.checkedRight().split('\n').filter((t) => t !== '') : [];
    // A number is right to the rule's decimals: say how many, whenever a step is wrong.
    $('check-rule').hidden = problem !== '' || core.checkedWrong() === 0;
    $('check-rule').textContent = formatText(_('The check holds every number to at least %d decimals, as the reports print them to 6: 0.707 or 0.707107 for 0.70710678, not 0.71; whole numbers such as 1, 0 or -18 may be written whole.'), core.floorDecimals());
    $('check-box').hidden = false;
    if (exercise !== null) {
      if (allRight) exercise.shown = true;
      if (exercise.rightQuery !== core.query()) exercise.right = new Set();
      exercise.rightQuery = core.query();
      for (const title of right) exercise.right.add(title);
    }
    showTexts();
    followFields();
  }

  // A download of what holds the answers waits while they are hidden.
  function downloadAnswers(name, make, type) {
    if (answersHidden) {
      $('download-status').textContent = _('Not downloaded: the answers of the exercise are hidden. Check them or show them first; the view file downloads.');
      return;
    }
    $('download-status').textContent = '';
    download(name, make(), type);
  }

  // ---- Start -------------------------------------------------------------------------------

  function wire() {
    for (const [key, count] of KEYS) {
      for (let i = 0; i < count; ++i) $(key + '-' + i).addEventListener('input', scheduleUpdate);
    }
    $('kind').addEventListener('change', scheduleUpdate);
    $('method').addEventListener('change', scheduleUpdate);
    $('reset').addEventListener('click', () => {
      exercise = null;
      core.readQuery('');
      showCoreView();
      update();
    });
    $('read-file').addEventListener('click', () => readViewFile($('view-file').value));
    $('copy').addEventListener('click', copyReports);
    $('exercise').addEventListener('click', makeExercise);
    $('show-answers').addEventListener('click', showAnswers);
    $('check-answers').addEventListener('click', checkAnswers);
    $('download-view').addEventListener('click', () => download('view-steps.view', viewFileText(), 'text/plain'));
    $('download-latex').addEventListener('click', () => downloadAnswers('view-steps.tex', core.latex, 'text/x-tex'));
    $('download-json').addEventListener('click', () => downloadAnswers('view-steps.json', core.json, 'application/json'));
    for (const l of LANGUAGES) {
      $('lang-' + l).addEventListener('click', () => {
        langInLink = true;
        setLanguage(l);
        update();  // the core's texts again, in the language
        $('copy-status').textContent = '';
      });
    }
    window.addEventListener('hashchange', () => {
      if (location.hash !== fragmentOf(fieldEntries())) readFragment();
    });
  }

  // The page's words in the language of the link or the browser at once, before the core
  // has started.
  {
    const named = fragmentEntries(location.hash.replace(/^#/, '')).lang;
    lang = named !== null && LANGUAGES.includes(named) ? named : preferredLanguage();
    showWords();
  }

  ViewStepsCore().then((module) => {
    const text = (name, args) => module.cwrap(name, 'string', args || []);
    // A text goes to the core as its UTF-8 bytes and their count: a NUL byte is read, not
    // taken for the end.
    const encoder = new TextEncoder();
    const withLength = (name, type) => {
      const f = module.cwrap(name, type, ['array', 'number']);
      return (s) => { const bytes = encoder.encode(s); return f(bytes, bytes.length); };
    };
    core = {
      module: module,
      readQuery: withLength('vs_read_query', 'number'),
      // A key and its value, each apart (null: a key without "="), then read together.
      addEntry: (() => {
        const f = module.cwrap('vs_add_entry', null, ['array', 'number', 'array', 'number', 'number']);
        return (key, value) => {
          const k = encoder.encode(key), v = encoder.encode(value === null ? '' : value);
          f(k, k.length, v, v.length, value === null ? 0 : 1);
        };
      })(),
      readEntries: module.cwrap('vs_read_entries', 'number', ['number']),
      fieldErrors: (() => {
        const f = module.cwrap('vs_field_errors', 'string', ['string', 'array', 'number']);
        return (key, text) => { const bytes = encoder.encode(text); return f(key, bytes, bytes.length); };
      })(),
      checkedRight: text('vs_checked_right'),
      checkedWrong: module.cwrap('vs_checked_wrong', 'number', []),
      floorDecimals: module.cwrap('vs_floor_decimals', 'number', []),
      readFile: withLength('vs_read_file', 'number'),
      errors: text('vs_errors'),
      query: text('vs_query'),
      reports: text('vs_reports'),
      explain: text('vs_explain'),
      warnings: text('vs_warnings'),
      latex: text('vs_latex'),
      json: text('vs_json'),
      viewFile: text('vs_view_file'),
      exercise: text('vs_exercise', ['number', 'number', 'number']),
      check: withLength('vs_check', 'string'),
      stageCount: module.cwrap('vs_stage_count', 'number', []),
      orbitPanel: text('vs_orbit_panel', ['number', 'number', 'number', 'number', 'number', 'number', 'number']),
      inks: text('vs_inks'),
      sheetSvg: text('vs_sheet_svg', ['number']),
      key: text('vs_key', ['number', 'number', 'number', 'number']),
      drag: module.cwrap('vs_drag', null, ['number', 'number']),
      zoom: module.cwrap('vs_zoom', null, ['number']),
      setStage: module.cwrap('vs_set_stage', null, ['number']),
      markStart: module.cwrap('vs_mark_start', null, []),
      canvasState: text('vs_canvas_state', ['number', 'number', 'number']),
      // The core's own texts in the language, when this core can speak it.
      setLanguage: typeof module._setLanguage === 'function' ? module.cwrap('setLanguage', null, ['string']) : null,
    };
    wire();
    wirePictures();
    listeners.push((c) => globalThis.renderOpenGlSection(c, answersHidden ? null : c.query()));  // opengl_section.js
    readFragment();
    document.body.dataset.ready = 'true';
  }, (error) => {
    setLines($('errors'), formatText(_('The page could not start its WebAssembly core (%s); a browser from 2021 or later runs it.'), String(error)));
  });

  // ---- The pictures: the world and the chosen stage on the canvas ------------------------
  // The camera, the stage and the canvas's keys are the explorer's state machine, in the
  // core; the slider shows its stage, or the morph into it while one plays.

  let inks = [];
  let morphFrame = null;  // the animation frame of a playing morph
  let sheetTimer = null;  // the sheet's redraw, due once the edits pause
  let bandShown = '';     // the band's lines as last drawn, to redraw only a change
  let bandLines = [];     // and as text, to announce only the lines that changed
  let characterWidth = 0; // of the band's font, in CSS pixels

  // Paints one panel of the core's JSON (see panelJson) with its top left at x.
  function paintPanel(context, panel, x, width, height, unit) {
    context.save();
    context.translate(x, 0);
    context.beginPath();
    context.rect(0, 0, width, height);
    context.clip();
    context.lineCap = 'round';
    for (const [x1, y1, x2, y2, ink] of panel.lines) {
      const style = inks[ink];
      context.strokeStyle = style.color;
      context.lineWidth = style.width * unit;
      context.setLineDash(style.dash[0] > 0 ? [style.dash[0] * unit, style.dash[1] * unit] : []);
      context.beginPath();
      context.moveTo(x1, y1);
      context.lineTo(x2, y2);
      context.stroke();
    }
    context.setLineDash([]);
    for (const [cx, cy, radius, ink] of panel.dots) {
      context.fillStyle = inks[ink].color;
      context.beginPath();
      context.arc(cx, cy, radius, 0, 2 * Math.PI);
      context.fill();
    }
    // Labels at least 12 CSS pixels high, in their ink darkened to a contrast of 4.5:1 on
    // the white paper at least.
    const ratio = window.devicePixelRatio || 1;
    for (const [lx, ly, size, ink, text] of panel.labels) {
      context.fillStyle = readableInk(inks[ink].color);
      context.font = Math.max(size, 12 * ratio, 14 * unit) + 'px sans-serif';
      context.fillText(text, lx, ly);
    }
    // The title, cut into lines that fit, and the product under it, on a white backdrop that
    // the geometry never crosses.
    const textSize = Math.max(13 * ratio, 14 * unit);
    const lines = [];
    context.font = 'bold ' + textSize + 'px sans-serif';
    for (const line of fittedLines(context, panel.title.trim(), width - 16 * unit)) lines.push(['bold ', line]);
    context.font = textSize + 'px sans-serif';
    if (panel.product !== '') lines.push(['', panel.product]);
    const step = textSize * 1.3;
    let widest = 0;
    for (const [weight, line] of lines) {
      context.font = weight + textSize + 'px sans-serif';
      widest = Math.max(widest, context.measureText(line).width);
    }
    context.fillStyle = 'rgba(255, 255, 255, 0.9)';
    context.fillRect(4 * unit, 2 * unit, Math.min(widest + 8 * unit, width - 8 * unit), lines.length * step + 6 * unit);
    context.fillStyle = '#1b1b1b';
    lines.forEach(([weight, line], i) => {
      context.font = weight + textSize + 'px sans-serif';
      context.fillText(line, 8 * unit, 4 * unit + textSize + i * step, width - 16 * unit);
    });
    if (panel.notice !== '') {
      context.font = textSize + 'px sans-serif';
      context.fillStyle = '#a00000';
      context.fillText(panel.notice, 8 * unit, height - 10 * unit, width - 16 * unit);
    }
    context.restore();
  }

  // text cut at spaces into lines no wider than width in the context's font.
  function fittedLines(context, text, width) {
    const lines = [];
    let line = '';
    for (const word of text.split(/\s+/)) {
      const longer = line === '' ? word : line + ' ' + word;
      if (line !== '' && context.measureText(longer).width > width) {
        lines.push(line);
        line = word;
      } else {
        line = longer;
      }
    }
    if (line !== '') lines.push(line);
    return lines;
  }

  // An ink "rgb(r,g,b)" darkened, keeping its hue, until text in it has a contrast of 4.5:1
  // on white at least, as WCAG AA asks of text.
  const readableInks = {};
  function readableInk(color) {
    if (color in readableInks) return readableInks[color];
    const channels = (color.match(/\d+/g) || ['0', '0', '0']).slice(0, 3).map(Number);
    const linear = (c) => { const v = c / 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
    const contrast = (rgb) => 1.05 / (0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]) + 0.05);
    let rgb = channels;
    for (let f = 1; contrast(rgb) < 4.5 && f > 0; f -= 0.02) rgb = channels.map((c) => Math.round(c * f));
    return (readableInks[color] = 'rgb(' + rgb.join(',') + ')');
  }

  // How many of the band font's characters fit across the band.
  function bandColumns() {
    const band = $('band');
    if (characterWidth === 0) {
      const probe = document.createElement('span');
      probe.textContent = '0'.repeat(40);
      probe.style.whiteSpace = 'pre';
      band.appendChild(probe);
      characterWidth = probe.getBoundingClientRect().width / 40 || 9;
      probe.remove();
      bandShown = '';
    }
    const style = getComputedStyle(band);
    const inner = band.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return Math.max(20, Math.floor(inner / characterWidth));
  }

  // The explorer's state now: camera, stage position, morph and band.
  function canvasState() {
    return JSON.parse(core.canvasState(performance.now() / 1000, bandColumns(), answersHidden ? 1 : 0));
  }

  // The world on the left, the stage at position on the right.
  function drawCanvas(state, position) {
    const canvas = $('canvas');
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(2, Math.round(canvas.clientWidth * ratio));
    const height = Math.round(width / 2);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const context = canvas.getContext('2d');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, width, height);
    const half = width / 2;
    const unit = ratio * Math.max(0.75, Math.min(1.5, canvas.clientWidth / 960));
    for (const [x, at] of [[0, 0], [half, position]]) {
      const panel = core.orbitPanel(at, state.yaw, state.pitch, state.zoom, half, height, unit);
      paintPanel(context, JSON.parse(panel), x, half, height, unit);
    }
    context.strokeStyle = '#c8c8c8';
    context.lineWidth = ratio;
    context.beginPath();
    context.moveTo(half, 0);
    context.lineTo(half, height);
    context.stroke();
  }

  // A band line of a matrix row: one span of four numbers after four spaces.
  const isMatrixRow = (line) => line.length === 1 && /^ {4}\s*(\S+\s+){3}\S+$/.test(line[0][0]);

  // A band line's spans as elements; ink 'selected' is marked, 'warning' coloured.
  function spanElement(text, ink) {
    const span = document.createElement(ink === 'selected' ? 'mark' : 'span');
    if (ink === 'warning') span.className = 'warning';
    span.textContent = text;
    return span;
  }

  // The numbers line in "key value" groups (they are three spaces apart), each group kept
  // whole on a line while it fits.
  function numbersElement(line) {
    const element = document.createElement('div');
    element.className = 'line numbers';
    let group = null;
    const newGroup = () => {
      group = document.createElement('span');
      group.className = 'group';
      element.appendChild(group);
      element.appendChild(document.createTextNode(' '));
    };
    newGroup();
    for (const [text, ink] of line) {
      text.split(/( {3})/).forEach((piece, i) => {
        if (i % 2 === 1) newGroup();
        else if (piece !== '') group.appendChild(spanElement(piece, ink));
      });
    }
    return element;
  }

  // The explorer's band under the canvas, redrawn only when it changes; the lines that
  // changed are announced. While an exercise's answers are hidden, so is its matrix.
  function showBand(state) {
    const lines = answersHidden ? state.band.filter((line) => !isMatrixRow(line)) : state.band;
    const key = JSON.stringify(lines);
    if (key === bandShown) return;
    bandShown = key;
    const band = $('band');
    band.textContent = '';
    let matrix = null;
    for (const line of lines) {
      if (isMatrixRow(line)) {
        if (matrix === null) {
          matrix = document.createElement('div');
          matrix.className = 'matrix';
          band.appendChild(matrix);
        }
        for (const number of line[0][0].trim().split(/\s+/)) matrix.appendChild(spanElement(number, 'text'));
        continue;
      }
      matrix = null;
      if (line.some(([, ink]) => ink === 'selected') || /^vrp /.test(line.length ? line[0][0] : '')) {
        band.appendChild(numbersElement(line));
        continue;
      }
      const element = document.createElement('div');
      element.className = 'line';
      for (const [text, ink] of line) element.appendChild(spanElement(text, ink));
      band.appendChild(element);
    }
    const texts = lines.map((line) => line.map(([text]) => text).join('').trim());
    const news = texts.filter((t) => t !== '' && !bandLines.includes(t));
    bandLines = texts;
    if (news.length > 0) $('band-news').textContent = news.join('\n');
  }

  // The slider, its label, the canvas and the band, for the explorer's state; a playing
  // morph goes on in the next frame. position, when given, is the slider's own.
  function drawPictures(position) {
    const state = canvasState();
    const slider = $('stage');
    const last = core.stageCount() - 1;
    if (Number(slider.max) !== last) slider.max = String(last);
    if (position === undefined) {
      position = state.position;
      slider.value = String(position);
    }
    const panel = JSON.parse(core.orbitPanel(Math.round(position), state.yaw, state.pitch, state.zoom, 10, 10, 1));
    const name = panel.title.trim() + (panel.product ? ' (' + panel.product + ')' : '');
    $('stage-name').textContent = name;
    slider.setAttribute('aria-valuetext', name);
    drawCanvas(state, position);
    showBand(state);
    if (state.morphing && morphFrame === null) {
      morphFrame = requestAnimationFrame(() => { morphFrame = null; drawPictures(); });
    }
  }

  // The sheet's text is readable at its own size: a column narrower than the wide sheet
  // gets a sheet laid out for its width (at least SHEET_MIN_WIDTH, scrolled sideways
  // beyond), shown at its own size; a wider column scales the wide sheet.
  const SHEET_MIN_WIDTH = 600;
  const SHEET_WIDE = 1500;
  let sheetWidth = 0;  // the width the sheet was laid out for

  // The width to lay the sheet out for in the sheet's column now.
  function sheetLayoutWidth() {
    const column = Math.floor($('sheet').clientWidth);
    return column >= SHEET_WIDE ? SHEET_WIDE : Math.max(SHEET_MIN_WIDTH, column);
  }

  // The sheet of every stage, once the edits pause: it is the costliest picture.
  // Until then the sheet is marked busy: its old picture no longer shows the view.
  function scheduleSheet() {
    clearTimeout(sheetTimer);
    $('sheet').setAttribute('aria-busy', 'true');
    sheetTimer = setTimeout(() => {
      const sheet = $('sheet');
      sheetWidth = sheetLayoutWidth();
      sheet.classList.toggle('narrow', sheetWidth < SHEET_WIDE);
      sheet.innerHTML = core.sheetSvg(sheetWidth);
      sheet.dataset.view = core.query();  // which view it shows
      sheet.tabIndex = 0;  // a sheet wider than the screen scrolls by keyboard too
      sheet.removeAttribute('aria-busy');
    }, 150);
  }

  // A key on the canvas, as the explorer's window takes it. Tab is left to move the focus
  // on; ] and [ walk the numbers instead.
  // Page Down and Page Up do what ] and [ do: those need AltGr on a Spanish keyboard.
  const KEY_CODES = {PageDown: 1, PageUp: 2, ArrowUp: 3, ArrowDown: 4, ArrowLeft: 5, ArrowRight: 6, Enter: 7, Backspace: 8, Escape: 9};
  function canvasKey(event) {
    if (event.ctrlKey || event.metaKey || event.altKey || event.key === 'Tab') return;
    let key = KEY_CODES[event.key];
    let character = 0;
    if (key === undefined) {
      if (event.key.length !== 1) return;
      key = 0;
      character = event.key.charCodeAt(0);
    }
    event.preventDefault();
    const outcome = JSON.parse(core.key(key, character, event.shiftKey ? 1 : 0, performance.now() / 1000));
    if (outcome.viewChanged) {
      showCoreView();
      viewErrors = [];
      showTexts();
      followFields();
    } else {
      drawPictures();
    }
    keepSelectionInView();
    if (outcome.action === 'write-view') download('view-steps.view', viewFileText(), 'text/plain');
    if (outcome.action === 'write-sheet') download('view-steps-stages.svg', core.sheetSvg(1500), 'image/svg+xml');
    if (outcome.action === 'quit') $('canvas').blur();
  }

  // With the canvas focused, the canvas and the band's selected number in view: the page
  // scrolls the least that shows the number, and no further than the canvas's top.
  function keepSelectionInView() {
    const mark = document.querySelector('#band mark');
    if (!mark || document.activeElement !== $('canvas')) return;
    const margin = 8;
    const top = $('canvas').getBoundingClientRect().top - margin;
    const bottom = mark.getBoundingClientRect().bottom + margin;
    let by = 0;
    if (bottom > window.innerHeight) by = bottom - window.innerHeight;
    else if (top < 0) by = Math.max(top, bottom - window.innerHeight);
    if (by !== 0) window.scrollBy({top: by, left: 0, behavior: 'instant'});
  }

  // The pictures again in the next frame, once however many events ask for it.
  let drawFrame = null;
  function drawSoon() {
    if (drawFrame !== null) return;
    drawFrame = requestAnimationFrame(() => { drawFrame = null; drawPictures(Number($('stage').value)); });
  }

  function wirePictures() {
    inks = JSON.parse(core.inks());
    listeners.push(() => { drawPictures(); scheduleSheet(); });
    $('stage').addEventListener('input', () => {
      const position = Number($('stage').value);
      core.setStage(Math.round(position));
      drawPictures(position);
    });
    // The arrows go from stage to stage; the slider's fine steps are the morph's.
    $('stage').addEventListener('keydown', (event) => {
      const value = Number($('stage').value);
      const moves = {ArrowRight: Math.floor(value) + 1, ArrowUp: Math.floor(value) + 1,
                     ArrowLeft: Math.ceil(value) - 1, ArrowDown: Math.ceil(value) - 1};
      if (!(event.key in moves)) return;
      event.preventDefault();
      core.setStage(moves[event.key]);
      drawPictures();
    });
    // Play: the morph into the slider's stage from the one before (into stage 1 from the world).
    $('play').addEventListener('click', () => {
      if (Math.round(Number($('stage').value)) === 0) core.setStage(1);
      core.key(0, 32, 0, performance.now() / 1000);
      drawPictures();
    });
    $('download-svg').addEventListener('click', () => download('view-steps-stages.svg', core.sheetSvg(1500), 'image/svg+xml'));
    const canvas = $('canvas');
    canvas.addEventListener('keydown', canvasKey);
    let drag = null;
    canvas.addEventListener('pointerdown', (event) => {
      drag = {x: event.clientX, y: event.clientY};
      canvas.setPointerCapture(event.pointerId);
      canvas.focus();
    });
    canvas.addEventListener('pointermove', (event) => {
      if (drag === null) return;
      core.drag(event.clientX - drag.x, event.clientY - drag.y);
      drag = {x: event.clientX, y: event.clientY};
      drawSoon();
    });
    canvas.addEventListener('pointerup', () => { drag = null; });
    // The wheel zooms with Ctrl, or once the picture has the focus; else it scrolls the page.
    canvas.addEventListener('wheel', (event) => {
      if (!event.ctrlKey && document.activeElement !== canvas) return;
      event.preventDefault();
      core.zoom(event.deltaY < 0 ? 1 : -1);
      drawSoon();
    }, {passive: false});
    window.addEventListener('resize', () => {
      characterWidth = 0;
      drawSoon();
      if (sheetLayoutWidth() !== sheetWidth) scheduleSheet();
    });
  }
})();
