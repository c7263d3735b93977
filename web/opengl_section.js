// The page's section "In OpenGL's terms": the calls of gluLookAt and glFrustum or glOrtho
// that give the view's picture, copyable as C and as JavaScript (glMatrix), as view-steps
// --opengl writes them, OpenGL's warnings, and the world drawn through P·V. One entry,
// renderOpenGlSection(core, query, paint), fills the section from the core's calls (the
// page's, as web/page_core.js declares them) for the view of query (the page's fragment
// form), the picture drawn by paint(canvas, panel, unit), the page's own painter; query null
// empties it (an exercise's answers withheld).
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);

  // text in the page's language (the document's lang, which the page sets): its
  // translation in messages.js, or text itself.
  function _(text) {
    const table = globalThis.VIEW_STEPS_MESSAGES && globalThis.VIEW_STEPS_MESSAGES[document.documentElement.lang];
    return (table && table[text]) || text;
  }

  // The section's words by their data-opengl-t names.
  function words() {
    return {
      'heading': _('In OpenGL\'s terms'),
      'intro': _('The calls that give the textbook\'s picture; view-steps --opengl explains them.'),
      'copy-c': _('Copy as C'),
      'copy-js': _('Copy as JavaScript'),
      'picture': _('The world through P·V: the house where OpenGL puts it, in the NDC cube'),
      'hidden': _('The answers of the exercise are hidden, and OpenGL\'s terms carry its total: they wait too.'),
    };
  }

  async function copy(text, done, status) {
    status.textContent = '';
    if (!navigator.clipboard || !navigator.clipboard.writeText) {
      status.textContent = _('Not copied: this browser lets a page copy only from https or from this computer. Select the calls and copy them.');
      return;
    }
    try {
      await navigator.clipboard.writeText(text);
      status.textContent = done;
    } catch (error) {
      status.textContent = _('Not copied: the browser refused. Select the calls and copy them.');
    }
  }

  let wired = false;
  function wire() {
    wired = true;
    $('opengl-copy-c').addEventListener('click', () => copy($('opengl-c').textContent, _('Copied the C calls.'), $('opengl-copy-status')));
    $('opengl-copy-js').addEventListener('click', () => copy($('opengl-js').textContent, _('Copied the JavaScript calls.'), $('opengl-copy-status')));
  }

  // Fills the section for the view of query, or empties it when query is null.
  function renderOpenGlSection(core, query, paint) {
    if (!wired) wire();
    const w = words();
    for (const e of document.querySelectorAll('[data-opengl-t]')) e.textContent = w[e.dataset.openglT];
    $('opengl-canvas').setAttribute('aria-label', w.picture);
    const hidden = query === null;
    $('opengl-hidden').hidden = !hidden;
    $('opengl-shown').hidden = hidden;
    if (hidden) return;
    const [c, js, warnings] = core.openglTexts(query).split('\f');
    $('opengl-warnings').textContent = warnings.replace(/\n$/, '');
    $('opengl-warnings').hidden = warnings === '';
    $('opengl-c').textContent = c;
    $('opengl-js').textContent = js;
    const canvas = $('opengl-canvas');
    const unit = canvas.width / 1500 * 2;
    const panel = core.openglPanel(query, canvas.width, canvas.height, unit);
    if (panel !== '') paint(canvas, JSON.parse(panel), unit);
  }

  globalThis.renderOpenGlSection = renderOpenGlSection;
})();
