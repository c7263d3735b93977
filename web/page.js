// view-steps' web page: the fields, the fragment, the texts and the classroom, over the
// C++ core in view-steps-core.js. Every text shown or downloaded comes from the core.
'use strict';

(function () {
  // The view's keys in view-file order, with how many numbers each takes.
  const KEYS = [['vrp', 3], ['vpn', 3], ['vup', 3], ['prp', 3], ['window', 4], ['front', 1], ['back', 1]];

  const $ = (id) => document.getElementById(id);
  let core = null;        // the core's entry points, once it is loaded
  let pending = false;    // an update is due in the next animation frame
  let exercise = null;    // {query, text}: the exercise as made, for its download
  const listeners = [];   // called with the core after each good or bad reading

  // ---- The view as a query: "vrp=16,0,54&...&kind=3&method=documented" -----------------

  // The query the fields, kind and method make.
  function fieldsQuery() {
    const pairs = KEYS.map(([key, count]) => {
      const values = [];
      for (let i = 0; i < count; ++i) values.push($(key + '-' + i).value);
      return key + '=' + values.join(',');
    });
    pairs.push('kind=' + $('kind').value, 'method=' + $('method').value);
    return pairs.join('&');
  }

  // The pairs of a query, decoded; a pair that cannot be decoded stays as written.
  function queryPairs(query) {
    return query.split('&').filter((p) => p !== '').map((pair) => {
      const equals = pair.indexOf('=');
      const decode = (text) => { try { return decodeURIComponent(text); } catch (e) { return text; } };
      return equals < 0 ? [decode(pair), null] : [decode(pair.slice(0, equals)), decode(pair.slice(equals + 1))];
    });
  }

  // Puts a query's values into the fields; values given as other than their count of
  // numbers go into the first field whole, so that the user sees what was given.
  function showQuery(query) {
    for (const [key, value] of queryPairs(query)) {
      if (value === null) continue;
      if (key === 'kind' || key === 'method') {
        const names = {'parallel': '1', 'perspective': '2', 'perspective-to-parallel': '3'};
        const chosen = key === 'kind' && value in names ? names[value] : value;
        if (Array.from($(key).options).some((o) => o.value === chosen)) $(key).value = chosen;
        continue;
      }
      const entry = KEYS.find(([k]) => k === key);
      if (!entry) continue;
      const parts = value.split(',');
      for (let i = 0; i < entry[1]; ++i) {
        $(key + '-' + i).value = parts.length === entry[1] ? parts[i] : (i === 0 ? value : '');
      }
    }
  }

  // The query written for a fragment: commas stay readable.
  function fragmentOf(query) {
    return queryPairs(query).map(([k, v]) => encodeURIComponent(k) +
      (v === null ? '' : '=' + encodeURIComponent(v).replace(/%2C/g, ','))).join('&');
  }

  // The query a fragment holds, its pairs decoded, as the core reads it.
  function queryOfFragment(fragment) {
    return queryPairs(fragment).map(([k, v]) => (v === null ? k : k + '=' + v)).join('&');
  }

  // ---- Showing the core's texts ---------------------------------------------------------

  function setLines(element, text) {
    element.textContent = text.replace(/\n$/, '');
    element.hidden = text === '';
  }

  // The texts of the current view, and the errors of the last reading.
  function showTexts() {
    setLines($('errors'), core.errors());
    setLines($('warnings'), core.warnings());
    $('reports').textContent = core.reports();
    $('explain').textContent = core.explain();
    for (const listener of listeners) listener(core);
  }

  // Reads the fields into the core and shows the result; the fragment follows the fields.
  function update() {
    pending = false;
    performance.mark('view-steps edit');
    const query = fieldsQuery();
    core.readQuery(query);
    showTexts();
    // An edit's work, for the browser's performance tools and web_measure.js.
    performance.measure('view-steps update', 'view-steps edit');
    const fragment = '#' + fragmentOf(query);
    if (location.hash !== fragment) history.replaceState(null, '', fragment);
  }

  // Every edit is answered in the next animation frame, once.
  function scheduleUpdate() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(update);
  }

  // Reads the fragment (or the built-in view when there is none) into the fields and the
  // core. A bad fragment's errors are shown and the built-in view kept.
  function readFragment() {
    const query = queryOfFragment(location.hash.replace(/^#/, ''));
    core.readQuery('');
    showQuery(core.query());
    if (query !== '') {
      showQuery(query);
      core.readQuery(query);
    }
    core.markStart();  // the explorer's r returns to the view of the address
    showTexts();
  }

  // Reads a view file (pasted, or an exercise); on success the fields take its view.
  function readViewFile(text) {
    const errors = core.readFile(text);
    if (errors === 0) {
      showQuery(core.query());
      const fragment = '#' + fragmentOf(core.query());
      if (location.hash !== fragment) history.replaceState(null, '', fragment);
    }
    showTexts();
    return errors === 0;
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
    if (exercise !== null && exercise.query === core.query()) return exercise.text;
    return core.viewFile();
  }

  // ---- The classroom -----------------------------------------------------------------------

  const MAX_SEED = 4294967295;

  function makeExercise() {
    const seedText = $('seed').value.trim();
    if (!/^[0-9]+$/.test(seedText) || Number(seedText) > MAX_SEED) {
      setLines($('errors'), 'seed: "' + seedText + '" is not a seed, use a whole number from 0 to ' + MAX_SEED);
      return;
    }
    const text = core.exercise(Number(seedText), Number($('kind').value), $('method').value === 'textbook' ? 1 : 0);
    $('view-file').value = text;
    if (readViewFile(text)) exercise = {query: core.query(), text: text};
  }

  function checkAnswers() {
    const result = core.check($('answers').value);
    $('check').textContent = result.slice(0, -1);
    $('check').className = result.endsWith('1') ? 'all-correct' : 'not-all-correct';
  }

  // ---- Start -------------------------------------------------------------------------------

  function wire() {
    for (const [key, count] of KEYS) {
      for (let i = 0; i < count; ++i) $(key + '-' + i).addEventListener('input', scheduleUpdate);
    }
    $('kind').addEventListener('change', scheduleUpdate);
    $('method').addEventListener('change', scheduleUpdate);
    $('reset').addEventListener('click', () => {
      core.readQuery('');
      showQuery(core.query());
      update();
    });
    $('read-file').addEventListener('click', () => readViewFile($('view-file').value));
    $('copy').addEventListener('click', () => {
      if (navigator.clipboard) navigator.clipboard.writeText(core.reports()).catch(() => {});
    });
    $('exercise').addEventListener('click', makeExercise);
    $('check-answers').addEventListener('click', checkAnswers);
    $('download-view').addEventListener('click', () => download('view-steps.view', viewFileText(), 'text/plain'));
    $('download-latex').addEventListener('click', () => download('view-steps.tex', core.latex(), 'text/x-tex'));
    $('download-json').addEventListener('click', () => download('view-steps.json', core.json(), 'application/json'));
    window.addEventListener('hashchange', () => {
      if (location.hash !== '#' + fragmentOf(fieldsQuery())) readFragment();
    });
  }

  ViewStepsCore().then((module) => {
    const text = (name, args) => module.cwrap(name, 'string', args || []);
    core = {
      module: module,
      readQuery: module.cwrap('vs_read_query', 'number', ['string']),
      readFile: module.cwrap('vs_read_file', 'number', ['string']),
      errors: text('vs_errors'),
      query: text('vs_query'),
      reports: text('vs_reports'),
      explain: text('vs_explain'),
      warnings: text('vs_warnings'),
      latex: text('vs_latex'),
      json: text('vs_json'),
      viewFile: text('vs_view_file'),
      exercise: text('vs_exercise', ['number', 'number', 'number']),
      check: text('vs_check', ['string']),
      stageCount: module.cwrap('vs_stage_count', 'number', []),
      orbitPanel: text('vs_orbit_panel', ['number', 'number', 'number', 'number', 'number', 'number', 'number']),
      inks: text('vs_inks'),
      sheetSvg: text('vs_sheet_svg', ['number']),
      key: text('vs_key', ['number', 'number', 'number', 'number']),
      drag: module.cwrap('vs_drag', null, ['number', 'number']),
      zoom: module.cwrap('vs_zoom', null, ['number']),
      setStage: module.cwrap('vs_set_stage', null, ['number']),
      markStart: module.cwrap('vs_mark_start', null, []),
      canvasState: text('vs_canvas_state', ['number', 'number']),
    };
    wire();
    wirePictures();
    readFragment();
    document.body.dataset.ready = 'true';
  }, (error) => {
    setLines($('errors'), 'The page could not start its WebAssembly core (' + error + '); a browser from 2021 or later runs it.');
  });

  // ---- The pictures: the world and the chosen stage on the canvas ------------------------
  // The camera, the stage and the canvas's keys are the explorer's state machine, in the
  // core; the slider shows its stage, or the morph into it while one plays.

  let inks = [];
  let morphFrame = null;  // the animation frame of a playing morph
  let sheetTimer = null;  // the sheet's redraw, due once the edits pause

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
    for (const [lx, ly, size, ink, text] of panel.labels) {
      context.fillStyle = inks[ink].color;
      context.font = size + 'px sans-serif';
      context.fillText(text, lx, ly);
    }
    context.fillStyle = '#1b1b1b';
    context.font = 'bold ' + 14 * unit + 'px sans-serif';
    context.fillText(panel.title.trim(), 8 * unit, 18 * unit);
    context.font = 13 * unit + 'px sans-serif';
    if (panel.product !== '') context.fillText(panel.product, 8 * unit, 36 * unit);
    if (panel.notice !== '') {
      context.fillStyle = '#a00000';
      context.fillText(panel.notice, 8 * unit, height - 10 * unit, width - 16 * unit);
    }
    context.restore();
  }

  // The explorer's state now: camera, stage position, morph and band.
  function canvasState() {
    const columns = Math.max(30, Math.floor($('band').clientWidth / 9));
    return JSON.parse(core.canvasState(performance.now() / 1000, columns));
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

  // The explorer's band under the canvas: the selected number marked, warnings marked.
  function showBand(state) {
    const band = $('band');
    band.textContent = '';
    for (const line of state.band) {
      for (const [text, ink] of line) {
        const span = document.createElement(ink === 'selected' ? 'mark' : 'span');
        if (ink === 'warning') span.className = 'warning';
        span.textContent = text;
        band.appendChild(span);
      }
      band.appendChild(document.createTextNode('\n'));
    }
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

  // The sheet of every stage, once the edits pause: it is the costliest picture.
  function scheduleSheet() {
    clearTimeout(sheetTimer);
    sheetTimer = setTimeout(() => {
      $('sheet').innerHTML = core.sheetSvg(1500);
      $('sheet').dataset.view = core.query();  // which view it shows
    }, 150);
  }

  // A key on the canvas, as the explorer's window takes it. Tab is left to move the focus
  // on; ] and [ walk the numbers instead.
  const KEY_CODES = {ArrowUp: 3, ArrowDown: 4, ArrowLeft: 5, ArrowRight: 6, Enter: 7, Backspace: 8, Escape: 9};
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
      showQuery(core.query());
      const fragment = '#' + fragmentOf(core.query());
      if (location.hash !== fragment) history.replaceState(null, '', fragment);
      showTexts();
    } else {
      drawPictures();
    }
    if (outcome.action === 'write-view') download('view-steps.view', viewFileText(), 'text/plain');
    if (outcome.action === 'write-sheet') download('view-steps-stages.svg', core.sheetSvg(1500), 'image/svg+xml');
    if (outcome.action === 'quit') $('canvas').blur();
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
      requestAnimationFrame(() => drawPictures(Number($('stage').value)));
    });
    canvas.addEventListener('pointerup', () => { drag = null; });
    canvas.addEventListener('wheel', (event) => {
      event.preventDefault();
      core.zoom(event.deltaY < 0 ? 1 : -1);
      requestAnimationFrame(() => drawPictures(Number($('stage').value)));
    }, {passive: false});
    window.addEventListener('resize', () => requestAnimationFrame(() => drawPictures(Number($('stage').value))));
  }
})();
