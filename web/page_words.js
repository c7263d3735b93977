// The page's own words: _("English text") is looked up in messages.js (made from po/ at
// build time) for the page's language; the words of index.html by their data-t and data-html
// names. No state lives here but the language the texts are looked up in.

const LANGUAGES = ['en', 'es'];
let lang = 'en';  // the language _() answers in: the state's, set by the render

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
    'kind': _('kind'), 'method': _('method'),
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
    'check-stale': _('Out of date: the view or the answers changed since this check. Check the answers again.'),
    'download-view': _('Download the view file'),
    'download-latex': _('Download LaTeX'),
    'download-json': _('Download JSON'),
    'stale': _('These show the last good view, not the fields: mend the fields marked in red.'),
  };
}

// The language the browser prefers among the page's, English when it prefers none.
function preferredLanguage() {
  for (const wanted of navigator.languages || [navigator.language || '']) {
    const l = wanted.toLowerCase().split('-')[0];
    if (LANGUAGES.includes(l)) return l;
  }
  return 'en';
}
