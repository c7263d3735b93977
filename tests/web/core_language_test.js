// The page's core speaks the language setLanguage chooses, with the texts of the same
// catalog as view-steps: its explanation, warnings and errors in Spanish and in English are
// the bytes view-steps prints under LANGUAGE=es and with no language set; the reports never
// change; the kinds and methods it offers are the command's, labelled in the language.
// messages.js, the page's own texts, is a script that sets VIEW_STEPS_MESSAGES.
// Usage: node core_language_test.js VIEW_STEPS WEB_DIR
'use strict';
const {spawnSync} = require('child_process');
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const [viewSteps, webDir] = process.argv.slice(2);

// view-steps in a language: 'es' through LANGUAGE, 'en' with no language variable at all.
function native(language, args) {
  const env = {...process.env};
  for (const name of ['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LANG']) delete env[name];
  if (language === 'es') env.LANGUAGE = 'es';
  const r = spawnSync(viewSteps, args, {encoding: 'latin1', env});
  return {stdout: r.stdout, stderr: r.stderr, status: r.status};
}

// The fixed cases: a view that lands, one that does not (the documented kind 2), one with
// warnings, and one that cannot be read.
const CASES = [
  {query: 'vrp=16,0,54&vpn=1,0,1&vup=0,1,0&prp=0,25,28.2&window=-20,20,-5,35&front=-1&back=-30&kind=3&method=textbook'},
  {query: 'vrp=16,0,54&vpn=1,0,1&vup=0,1,0&prp=0,25,28.2&window=-20,20,-5,35&front=-1&back=-30&kind=2&method=documented'},
  {query: 'vrp=0,0,0&vpn=0,0,1&vup=0,1,0&prp=0,0,10&window=2,-2,3,-3&front=-5&back=-5&kind=1&method=textbook'},
  {query: 'vrp=1,2&vpn=0,0,1&vup=0,1,0&prp=0,0,10&window=-2,2,-3,3&front=-1&back=-5&kind=1&method=textbook', bad: true},
];

function flags(query) {
  return query.split('&').map((pair) => '--' + pair.replace(/^(\w+)=/, '$1='));
}

async function main() {
  const module = await require(path.resolve(webDir, 'view-steps-core.js'))();
  const text = (name) => module.cwrap(name, 'string', []);
  const bytes = (s) => Buffer.from(s, 'utf8').toString('latin1');
  // The core takes a text as its bytes and their length, so that a NUL is read, not an end.
  const readQueryBytes = module.cwrap('vs_read_query', 'number', ['array', 'number']);
  const readQuery = (s) => { const b = Buffer.from(s, 'utf8'); return readQueryBytes(b, b.length); };
  const setLanguage = module.cwrap('setLanguage', null, ['string']);
  const [reports, explain, warnings, errors] = ['vs_reports', 'vs_explain', 'vs_warnings', 'vs_errors'].map(text);

  const seen = {};
  for (const language of ['es', 'en', 'es']) {
    setLanguage(language);
    for (const {query, bad} of CASES) {
      const n = native(language, flags(query).concat(['--explain']));
      const what = language + ': ' + query;
      if (bad) {
        assert.notStrictEqual(readQuery(query), 0, what);
        // The page names a field by its key; view-steps by its flag.
        assert.strictEqual(bytes(errors()), n.stderr.replace(/^--/gm, ''), 'errors, ' + what);
        continue;
      }
      assert.strictEqual(readQuery(query), 0, what);
      assert.strictEqual(bytes(reports() + explain()), n.stdout, 'reports and explanation, ' + what);
      assert.strictEqual(bytes(warnings()), n.stderr, 'warnings, ' + what);
      (seen[language] = seen[language] || []).push(explain());
    }
  }
  // Not the same text twice: the two languages differ, in the words a reader sees.
  assert.match(seen.es[0], /^Explicación para comprobar a mano\n/);
  assert.match(seen.en[0], /^Explained for checking by hand\n/);
  assert.match(seen.es[1], /^No coincide con el volumen de vista canónico/m);

  // The kinds and methods the page offers are the command's: each kind labelled as an
  // exercise's first line names it, in the language; every name of a choice taken by
  // view-steps as that choice, and its label refused.
  // vs_choices: a line each, key, value, label and names apart by tabs.
  const vsChoices = module.cwrap('vs_choices', 'string', []);
  const choices = () => {
    const offered = {};
    for (const line of vsChoices().replace(/\n$/, '').split('\n')) {
      const [key, value, label, ...names] = line.split('\t');
      (offered[key] = offered[key] || []).push({value, label, names});
    }
    return offered;
  };
  for (const language of ['es', 'en']) {
    setLanguage(language);
    const offered = choices();
    assert.deepStrictEqual(offered.kind.map((c) => c.value), ['1', '2', '3'], language);
    assert.deepStrictEqual(offered.method.map((c) => c.value), ['documented', 'textbook'], language);
    for (const c of offered.kind) {
      const first = native(language, ['exercise', '7', '--kind', c.value]).stdout.split('\n')[0];
      assert.ok(first.includes(' ' + bytes(c.label) + ', '), language + ': ' + c.label + ' in ' + first);
    }
    for (const key of ['kind', 'method']) {
      for (const c of offered[key]) {
        const as = native(language, ['--' + key + '=' + c.value]);
        assert.strictEqual(as.status, 0, language + ': ' + c.value);
        for (const name of c.names) {
          assert.deepStrictEqual(native(language, ['--' + key + '=' + name]), as, language + ': ' + key + ' ' + name);
        }
        if (!c.names.includes(c.label)) {
          assert.strictEqual(native(language, ['--' + key + '=' + c.label]).status, 2, language + ': ' + c.label);
        }
      }
    }
  }
  assert.deepStrictEqual(choices().kind.map((c) => c.names), [['1', 'parallel'], ['2', 'perspective'], ['3', 'perspective-to-parallel']]);

  // A language switched after the view was read changes its texts at once.
  readQuery(CASES[0].query);
  setLanguage('en');
  assert.match(explain(), /^Explained for checking by hand\n/);

  const sandbox = {};
  vm.runInNewContext(fs.readFileSync(path.join(webDir, 'messages.js'), 'utf8'), sandbox);
  const messages = sandbox.VIEW_STEPS_MESSAGES;
  assert.strictEqual(typeof messages.es, 'object');
  for (const [english, spanish] of Object.entries(messages.es)) {
    assert.ok(typeof spanish === 'string' && spanish.length > 0, 'messages.js: ' + english);
  }
  console.log('core language ok');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
