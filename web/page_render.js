// The one render: draws the page from the state, section by section. Each section is a
// function of the state that writes its own part of the page and nothing else, and skips
// the work when what it draws from is as it last drew it. A new part of the page is one
// more function in SECTIONS, drawn from the state like the others.

const $ = (id) => document.getElementById(id);

// The page's parts in the order they are drawn (the pictures read the band's width from a
// page whose words and texts are in place).
const SECTIONS = [renderWords, renderChoices, renderFields, renderErrors, renderReports, renderPaste, renderClassroom,
                  renderCheck, renderPictures, renderOpenGl, renderAddress];

// Draws every part of the page for state.
function render(state) {
  for (const section of SECTIONS) section(state);
}

// What a section last drew from, by its name: it draws again only when this changes.
const drawnFrom = {};
function changed(section, ...from) {
  const same = drawnFrom[section] && from.length === drawnFrom[section].length &&
               from.every((value, i) => value === drawnFrom[section][i]);
  drawnFrom[section] = from;
  return !same;
}

// Shows text's lines in element, hidden when empty; live regions hear only a change.
function setLines(element, text) {
  const lines = text.replace(/\n$/, '');
  if (element.textContent !== lines) element.textContent = lines;
  element.hidden = text === '';
}

// Every word of the page in the state's language.
function renderWords(state) {
  lang = state.lang;
  if (!changed('words', state.lang)) return;
  const words = pageWords();
  document.title = words.title;
  for (const e of document.querySelectorAll('[data-t]')) e.textContent = words[e.dataset.t];
  for (const e of document.querySelectorAll('[data-html]')) e.innerHTML = words[e.dataset.html];
  $('canvas').setAttribute('aria-label', words.canvas);
  $('reports-box').setAttribute('aria-label', words['reports-box']);
  document.documentElement.lang = state.lang;
  for (const l of LANGUAGES) $('lang-' + l).setAttribute('aria-pressed', String(l === state.lang));
}

// The kind's and the method's choices, the core's, in its language.
function renderChoices(state) {
  if (!changed('choices', state.choices)) return;
  for (const [key, choices] of Object.entries(state.choices)) {
    $(key).replaceChildren(...choices.map((c) => new Option(c.label, c.value)));
  }
}

// The fields hold the state's texts (a field being typed in holds them already).
function renderFields(state) {
  for (const [id, text] of Object.entries(state.fields)) {
    if ($(id).value !== text) $(id).value = text;
  }
}

// The fields a {key, text, field} error of state is about: its field when it names one,
// those holding the number it quotes, else all of its key's.
function fieldsOf(state, error) {
  if (error.field) return [$(error.field)];
  if (error.key in state.choices) return [$(error.key)];
  if (error.key === 'file') return [$('view-file')];
  const entry = KEYS.find(([k]) => k === error.key);
  if (!entry) return [];
  const all = Array.from({length: entry[1]}, (u, i) => $(error.key + '-' + i));
  const named = /^[a-z]+: "([^"]*)"/.exec(error.text);
  const holding = named ? all.filter((f) => f.value.trim() === named[1]) : [];
  return holding.length > 0 ? holding : all;
}

// Each error beside its field (the field marked), every error in #errors, the offers to
// fill a key's fields, and where the last good view is shown while a field is at fault.
function renderErrors(state) {
  if (!changed('errors', state.viewErrors, state.seedError, state.lang)) return;
  for (const e of document.querySelectorAll('[aria-invalid]')) {
    e.removeAttribute('aria-invalid');
    e.removeAttribute('aria-describedby');
  }
  const errors = state.viewErrors.concat(state.seedError ? [{key: 'seed', field: 'seed', text: state.seedError}] : []);
  const beside = {};
  for (const error of errors) {
    if (error.key === null || !$('error-' + error.key)) continue;
    (beside[error.key] = beside[error.key] || []).push(error.text);
    for (const field of fieldsOf(state, error)) {
      field.setAttribute('aria-invalid', 'true');
      field.setAttribute('aria-describedby', 'error-' + error.key);
    }
  }
  for (const e of document.querySelectorAll('.field-error')) {
    const key = e.id.slice('error-'.length);
    setLines(e, key in beside ? capped(beside[key]) : '');
  }
  if (beside.file) $('paste').open = true;
  renderFillOffers(state);
  const all = errors.map((e) => e.text);
  setLines($('errors'), capped(all));
  $('errors-heading').hidden = all.length === 0;
  // While a field is at fault the pictures, the band and the reports still show the last
  // good view: each says so where it stands.
  const stale = fieldsAtFault(state);
  document.body.classList.toggle('stale', stale);
  for (const id of ['stale-pictures', 'stale-band', 'stale-reports']) $(id).hidden = !stale;
}

// For a field that holds all of its key's numbers, a button that puts one in each field.
function renderFillOffers(state) {
  for (const b of document.querySelectorAll('.fill')) b.remove();
  for (const error of state.viewErrors) {
    if (!error.fill || !$('error-' + error.key)) continue;
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'fill';
    const names = error.fill.map((n, i) => $(error.key + '-' + i).labels[0].textContent.trim());
    button.textContent = formatText(_('Put %s in %s'), error.fill.join(', '), names.join(', '));
    button.addEventListener('click', () => fillKey(error.key, error.fill));
    $('error-' + error.key).after(button);
  }
}

// The section "In OpenGL's terms" (opengl_section.js) for the view, emptied while an
// exercise's answers wait: OpenGL's terms carry its total.
function renderOpenGl(state) {
  const hidden = answersHidden(state);
  if (!changed('opengl', state.query, state.lang, hidden)) return;
  globalThis.renderOpenGlSection(core, hidden ? null : state.query, (canvas, panel, unit) => {
    const context = canvas.getContext('2d');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    paintPanel(context, panel, 0, canvas.width, canvas.height, unit);
  });
}

// The warnings, the reports and the explanation of the view the core holds. While the
// answers wait, the reports show only the steps a check graded right for the view.
function renderReports(state) {
  const hidden = answersHidden(state);
  const only = shownSteps(state);
  if (!changed('reports', state.query, state.lang, hidden, only && [...only].join('\n'))) return;
  setLines($('warnings'), core.warnings());
  const reports = $('reports');
  reports.textContent = '';
  // Each step's block (its banner, title and matrix) a span of its own, so that a printed
  // page keeps it whole.
  for (const block of core.reports().split(/(?=^\*+\n[^\n]*\n\*+\n)/m)) {
    if (only && !only.has(block.split('\n')[1])) continue;
    const span = document.createElement('span');
    span.className = 'step';
    span.textContent = block;
    reports.appendChild(span);
  }
  $('explain').textContent = hidden ? '' : core.explain();
  $('reports-box').hidden = hidden && only.size === 0;
  for (const id of ['explain-heading', 'explain-box']) $(id).hidden = hidden;
  $('answers-hidden').hidden = !hidden;
  $('show-answers').hidden = !hidden;
}

// The paste box holds an exercise's file once it is made.
function renderPaste(state) {
  if (!changed('paste', state.exercise && state.exercise.text)) return;
  if (state.exercise && state.exercise.text !== null) $('view-file').value = state.exercise.text;
}

// What Copy and the downloads said, and the page's layout for an exercise: the answers box
// comes right after the view's fields.
function renderClassroom(state) {
  $('copy-status').textContent = state.copyStatus;
  $('download-status').textContent = answersHidden(state) ? state.downloadStatus : '';
  document.body.classList.toggle('exercise', state.exercise !== null);
}

// The check: its lines wrapped within its box, and, once the view or the answers differ
// from what it judged, marked out of date in words (a live region says so) and in colour.
function renderCheck(state) {
  const check = state.check;
  const current = checkCurrent(state);
  if (!changed('check', check, current, state.lang)) return;
  $('check-box').hidden = check === null;
  if (check === null) return;
  if ($('check').textContent !== check.text) $('check').textContent = check.text;
  $('check').className = !current ? 'out-of-date' : check.allRight ? 'all-correct' : 'not-all-correct';
  $('check-stale').textContent = current ? '' : _('Out of date: the view or the answers changed since this check. Check the answers again.');
  // A number is right to the rule's decimals: say how many, whenever a step is wrong.
  $('check-rule').hidden = !check.rule;
  $('check-rule').textContent = formatText(_('The check holds every number to at least %d decimals, as the reports print them to 6: 0.707 or 0.707107 for 0.70710678, not 0.71; whole numbers such as 1, 0 or -18 may be written whole.'), core.floorDecimals());
}

// The address follows the state, once it differs from the one the page was opened with.
let addressWritten = null;
function renderAddress(state) {
  const address = addressOf(state);
  if (address === null || address === addressWritten) return;
  addressWritten = address;
  if (location.hash !== address) history.replaceState(null, '', address);
}
