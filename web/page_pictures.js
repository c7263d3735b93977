// The pictures: the world and the chosen stage on the canvas, the explorer's band under it
// and the sheet of every stage. The camera, the stage and the canvas's keys are the
// explorer's state machine, in the core; the slider shows its stage, or the morph into it
// while one plays.

let inks = [];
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

// The explorer's state now: camera, stage position, morph and band (hidden: whether the
// exercise's answers wait).
function canvasState(hidden) {
  return JSON.parse(core.canvasState(performance.now() / 1000, bandColumns(), hidden ? 1 : 0));
}

// The world on the left, the stage at position on the right.
function drawCanvas(explorer, position) {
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
    const panel = core.orbitPanel(at, explorer.yaw, explorer.pitch, explorer.zoom, half, height, unit);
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
function showBand(explorer, hidden) {
  const lines = hidden ? explorer.band.filter((line) => !isMatrixRow(line)) : explorer.band;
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
  // (What it said before goes: a matrix announced while the answers showed is not left in
  // it once they are hidden again.)
  $('band-news').textContent = news.join('\n');
}

// The slider, its label, the canvas and the band, for the explorer's state; a playing
// morph is drawn on in the next frame. position: the slider's own, or null for the
// explorer's; hidden: whether the exercise's answers wait.
function drawPictures(position, hidden) {
  const explorer = canvasState(hidden);
  const slider = $('stage');
  const last = core.stageCount() - 1;
  if (Number(slider.max) !== last) slider.max = String(last);
  if (position === null || explorer.morphing) {
    position = explorer.position;
    slider.value = String(position);
  }
  const panel = JSON.parse(core.orbitPanel(Math.round(position), explorer.yaw, explorer.pitch, explorer.zoom, 10, 10, 1));
  const name = panel.title.trim() + (panel.product ? ' (' + panel.product + ')' : '');
  $('stage-name').textContent = name;
  slider.setAttribute('aria-valuetext', name);
  drawCanvas(explorer, position);
  showBand(explorer, hidden);
  if (explorer.morphing) renderSoon();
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


// The pictures of the view the core holds: the canvas and the band every time (the camera
// and the morph move them), the sheet once the view, its language or the sheet's width
// changed.
function renderPictures(state) {
  drawPictures(state.stage, answersHidden(state));
  if (changed('sheet', state.query, state.lang, sheetLayoutWidth())) scheduleSheet();
}
