// The explorer's keys, the pointer and the wheel on the canvas, and the stage slider: each
// hands its event to the explorer's state machine in the core, then changes the page's
// state or asks for a render.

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
  const moved = Object.assign({}, state, {stage: null});
  // A view the keys made is the core's: the fields take it, with nothing to read.
  change(outcome.viewChanged ? withEntries(withReading(moved, core.query(), []), fragmentEntries(core.query()).entries) : moved);
  keepSelectionInView();
  if (outcome.action === 'write-view') download('view-steps.view', viewFileText(state), 'text/plain');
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

function wirePictures() {
  inks = JSON.parse(core.inks());
  $('stage').addEventListener('input', () => {
    const position = Number($('stage').value);
    core.setStage(Math.round(position));
    change(Object.assign({}, state, {stage: position}));
  });
  // The arrows go from stage to stage; the slider's fine steps are the morph's.
  $('stage').addEventListener('keydown', (event) => {
    const value = Number($('stage').value);
    const moves = {ArrowRight: Math.floor(value) + 1, ArrowUp: Math.floor(value) + 1,
                   ArrowLeft: Math.ceil(value) - 1, ArrowDown: Math.ceil(value) - 1};
    if (!(event.key in moves)) return;
    event.preventDefault();
    core.setStage(moves[event.key]);
    change(Object.assign({}, state, {stage: null}));
  });
  // Play: the morph into the slider's stage from the one before (into stage 1 from the world).
  $('play').addEventListener('click', () => {
    if (Math.round(Number($('stage').value)) === 0) core.setStage(1);
    core.key(0, 32, 0, performance.now() / 1000);
    change(Object.assign({}, state, {stage: null}));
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
  // The camera is the core's: a drag or the wheel turns it, and the canvas is drawn in the
  // next frame, once however many events ask for it.
  canvas.addEventListener('pointermove', (event) => {
    if (drag === null) return;
    core.drag(event.clientX - drag.x, event.clientY - drag.y);
    drag = {x: event.clientX, y: event.clientY};
    renderSoon();
  });
  canvas.addEventListener('pointerup', () => { drag = null; });
  // The wheel zooms with Ctrl, or once the picture has the focus; else it scrolls the page.
  canvas.addEventListener('wheel', (event) => {
    if (!event.ctrlKey && document.activeElement !== canvas) return;
    event.preventDefault();
    core.zoom(event.deltaY < 0 ? 1 : -1);
    renderSoon();
  }, {passive: false});
  window.addEventListener('resize', () => {
    characterWidth = 0;
    renderSoon();
  });
}
