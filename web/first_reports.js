// Writes first-reports.js, the page's script that shows the built-in view's reports at
// once, before the WebAssembly core has started: the text is the core's own, written here
// by the same view-steps-core.js the page loads, so the page never shows other digits.
// Usage: node first_reports.js VIEW_STEPS_CORE_JS > first-reports.js
'use strict';
const path = require('path');

require(path.resolve(process.argv[2]))().then((core) => {
  core.cwrap('vs_read_query', 'number', ['string'])('');
  const reports = core.cwrap('vs_reports', 'string', [])();
  process.stdout.write(`// The built-in view's reports, as the core writes them (made by web/first_reports.js
// when the page was built): shown before the core has started, on the built-in view only.
'use strict';
if (location.hash.replace(/^#/, '') === '') {
  document.getElementById('reports').textContent = ${JSON.stringify(reports)};
}
`);
});
