// The page's start and its handlers: each handler makes a new state from the old one (and
// the core's answers) and asks for a render; only the render writes the page.

let state = initialState('en');  // the page's one state (page_state.js)
let renderFrame = null;          // the animation frame of a render asked for

// Makes next the page's state and draws it now.
function change(next) {
  state = next;
  update();
}

// Draws the page's state in the next animation frame, once however many events ask for it.
function renderSoon() {
  if (renderFrame === null) renderFrame = requestAnimationFrame(update);
}

// Reads the fields into the core when they changed, then draws the page.
function update() {
  if (renderFrame !== null) cancelAnimationFrame(renderFrame);
  renderFrame = null;
  performance.mark('view-steps edit');
  state = readFields(state);
  render(state);
  // An edit's work, for the browser's performance tools and web_measure.js.
  performance.measure('view-steps update', 'view-steps edit');
}

// An edit of a field: answered in the next animation frame, once however many come first.
function editField(id, text) {
  state = withField(state, id, text);
  renderSoon();
}

// The fields of key take numbers, one each (the offer beside a field that held them all).
function fillKey(key, numbers) {
  let next = state;
  numbers.forEach((n, i) => { next = withField(next, key + '-' + i, n); });
  change(next);
  $(key + '-0').focus();
}

// state once its language is the one _() and the core speak: with the core's kinds and
// methods in that language.
function spoken(state) {
  lang = state.lang;
  if (core.setLanguage) core.setLanguage(state.lang);
  return withChoices(state, coreChoices());
}

// The state for the address's fragment (or the built-in view when there is none) read
// into the core, in the language it names, else the browser's. A bad fragment's errors are
// shown and the built-in view kept. A link with "exercise=1" opens an exercise whose
// answers wait.
function stateOfAddress() {
  const {entries, lang: named, exercise: withheld} = fragmentEntries(location.hash.replace(/^#/, ''));
  const inLink = named !== null && LANGUAGES.includes(named);
  let next = spoken(withLanguage(initialState('en'), inLink ? named : preferredLanguage(), inLink));
  core.readQuery('');
  next = withEntries(withReading(next, core.query(), []), fragmentEntries(core.query()).entries);
  // The link's entries as it gives them: a key the fields do not hold, or a count other
  // than its own, is the core's to name.
  if (entries.length > 0) {
    const errors = readEntries(entries);
    next = withReading(withEntries(next, entries), core.query(), errors);
  }
  if (withheld && next.viewErrors.length === 0) next = withExercise(next, next.query, null);
  core.markStart();  // the explorer's r returns to the view of the address
  return next;
}

// Opens the address's view; the address is left as it is until the state changes.
function openAddress() {
  state = stateOfAddress();
  addressWritten = addressOf(state);
  update();
}

function makeExercise() {
  const seed = readSeed($('seed').value);
  if (seed.error) {
    change(Object.assign({}, state, {seedError: seed.error}));
    return;
  }
  const text = core.exercise(seed.seed, Number(state.fields.kind), state.fields.method === 'textbook' ? 1 : 0);
  // The exercise is known before anything is drawn: its answers never show, nor are
  // announced.
  change(readViewFile(Object.assign({}, state, {seedError: ''}), text, true));
}

// Checks the answers as --check does; a check all right shows the answers, one in part the
// steps it graded right. Anything else (no answers, a text that cannot be read) keeps them
// hidden.
function checkAnswers() {
  const current = readFields(withAnswers(state, $('answers').value));
  const problem = tooLong(current.answers);
  const outcome = checkOutcome(problem !== '' ? problem + '\n0' : core.check(current.answers));
  const right = problem === '' ? core.checkedRight().split('\n').filter((t) => t !== '') : [];
  change(withCheck(current, Object.assign(outcome, {rule: problem === '' && core.checkedWrong() > 0, right})));
}

function wire() {
  for (const [key, count] of KEYS) {
    for (let i = 0; i < count; ++i) $(key + '-' + i).addEventListener('input', (event) => editField(event.target.id, event.target.value));
  }
  for (const id of ['kind', 'method']) $(id).addEventListener('change', () => editField(id, $(id).value));
  // The answers box's text is the state's; the check it had is out of date at once.
  $('answers').addEventListener('input', () => { state = withAnswers(state, $('answers').value); renderSoon(); });
  $('reset').addEventListener('click', () => {
    core.readQuery('');
    change(Object.assign(withEntries(withoutExercise(state), fragmentEntries(core.query()).entries), {unread: true}));
  });
  $('read-file').addEventListener('click', () => change(readViewFile(state, $('view-file').value, false)));
  $('copy').addEventListener('click', copyReports);
  $('exercise').addEventListener('click', makeExercise);
  $('show-answers').addEventListener('click', () => change(withAnswersShown(state)));
  $('check-answers').addEventListener('click', checkAnswers);
  $('download-view').addEventListener('click', () => download('view-steps.view', viewFileText(state), 'text/plain'));
  $('download-latex').addEventListener('click', () => downloadAnswers('view-steps.tex', core.latex, 'text/x-tex'));
  $('download-json').addEventListener('click', () => downloadAnswers('view-steps.json', core.json, 'application/json'));
  for (const l of LANGUAGES) {
    $('lang-' + l).addEventListener('click', () => {
      const next = spoken(withLanguage(state, l, true));
      change(Object.assign(next, {unread: true}));  // the core's texts again, in the language
    });
  }
  window.addEventListener('hashchange', () => {
    if (location.hash !== addressOf(state)) openAddress();
  });
}

// The page's words in the language of the link or the browser at once, before the core
// has started.
{
  const named = fragmentEntries(location.hash.replace(/^#/, '')).lang;
  renderWords(initialState(named !== null && LANGUAGES.includes(named) ? named : preferredLanguage()));
}

ViewStepsCore().then((module) => {
  core = bindCore(module);
  wire();
  wirePictures();
  openAddress();
  document.body.dataset.ready = 'true';
}, (error) => {
  setLines($('errors'), formatText(_('The page could not start its WebAssembly core (%s); a browser from 2021 or later runs it.'), String(error)));
});
