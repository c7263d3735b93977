// The Spanish of po/es.po as a test reads it, apart from the page's own reading of it
// (po/catalog.py): each msgid's msgstr, its strings joined and unescaped.
'use strict';
const fs = require('fs');
const path = require('path');

const PO = path.join(__dirname, '../../po/es.po');
const ESCAPES = {n: '\n', t: '\t', '"': '"', '\\': '\\'};

// A quoted PO string's text.
const unquoted = (line) => line.trim().slice(1, -1).replace(/\\(.)/g, (all, c) => ESCAPES[c]);

// The catalog's singular entries: Map msgid -> msgstr (the header's empty msgid left out).
function spanishCatalog() {
  const catalog = new Map();
  let field = null;
  const entry = {};
  const flush = () => {
    if (entry.msgid && entry.msgstr !== undefined) catalog.set(entry.msgid, entry.msgstr);
    delete entry.msgid;
    delete entry.msgstr;
  };
  for (const line of fs.readFileSync(PO, 'utf8').split('\n')) {
    const start = /^(msgid|msgstr) (".*")$/.exec(line);
    if (start) {
      if (start[1] === 'msgid') flush();
      field = start[1];
      entry[field] = unquoted(start[2]);
    } else if (line.startsWith('"') && field) {
      entry[field] += unquoted(line);
    } else {
      field = null;
    }
  }
  flush();
  return catalog;
}

// The Spanish of msgid in po/es.po; an error when the catalog has none.
function spanish(msgid) {
  const text = spanishCatalog().get(msgid);
  if (!text) throw new Error('po/es.po has no Spanish for ' + JSON.stringify(msgid));
  return text;
}

module.exports = {spanish};
