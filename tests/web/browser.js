// The test browsers: Debian's chromium and firefox-esr in fresh profiles, driven by
// puppeteer-core (firefox over WebDriver BiDi), and a static file server on 127.0.0.1;
// every request that leaves the page's own files is recorded and refused.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require(path.join(__dirname, '../../web/node_modules/puppeteer-core'));

const TYPES = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css'};

// Serves the files of dir, and nothing else, on 127.0.0.1 at a free port.
function startServer(dir) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, name);
    if (path.dirname(file) !== dir || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The browsers prefer English, whatever the language of the shell that runs the tests: the
// language variables removed and English asked for, so that the page starts in English.
const ENGLISH = Object.fromEntries(Object.entries(process.env).filter(
  ([variable]) => !['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LANG'].includes(variable)));

// name: 'chromium' or 'firefox'.
async function launch(name) {
  if (name === 'firefox') {
    // English pages, whatever the language of the test's environment.
    const browser = await puppeteer.launch({browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
                                            protocol: 'webDriverBiDi', headless: true, env: ENGLISH,
                                            extraPrefsFirefox: {'intl.accept_languages': 'en-US',
                                                                'intl.locale.requested': 'en-US'}});
    browser.profile = null;
    browser.name = name;
    return browser;
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'view-steps-chromium-'));
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--enable-unsafe-swiftshader', '--user-data-dir=' + profile,
                '--hide-scrollbars', '--font-render-hinting=none', '--lang=en-US',
                '--accept-lang=en-US'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args: args,
                                          userDataDir: profile, env: ENGLISH});
  browser.profile = profile;
  browser.name = 'chromium';
  return browser;
}

async function close(browser) {
  await browser.close();
  if (browser.profile) fs.rmSync(browser.profile, {recursive: true, force: true});
}

// A page whose requests may only reach base's folder (and data: and blob: URLs); every
// other request is refused and listed in page.strayRequests. Errors in the page's scripts
// are listed in page.scriptErrors.
async function guardedPage(browser, base, width, height) {
  const page = await browser.newPage();
  await page.setViewport({width: width || 1280, height: height || 900});
  page.strayRequests = [];
  page.scriptErrors = [];
  const own = base.slice(0, base.lastIndexOf('/') + 1);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (url.startsWith(own) || url.startsWith('data:') || url.startsWith('blob:')) {
      request.continue();
    } else {
      page.strayRequests.push(url);
      request.abort();
    }
  });
  page.on('pageerror', (error) => page.scriptErrors.push(String(error)));
  page.on('console', (message) => {
    // The browser asks for /favicon.ico on its own; the page names its icon inline. A
    // build without translations has no messages.js, and the page speaks English.
    const url = message.location().url || '';
    if (message.type() === 'error' && !url.endsWith('/favicon.ico') && !url.endsWith('/messages.js')) page.scriptErrors.push(message.text() + ' ' + JSON.stringify(message.location()));
  });
  return page;
}

// Opens base with the fragment and waits until the core has read it.
async function openPage(page, base, fragment) {
  await page.goto(base + (fragment ? '#' + fragment : ''), {waitUntil: 'load'});
  await page.waitForSelector('body[data-ready="true"]', {timeout: 20000});
  // The first sheet is drawn a moment after the reports; it moves what lies below it.
  await page.waitForFunction(() => !document.querySelector('#sheet[aria-busy="true"]'), {timeout: 5000});
}

module.exports = {startServer, launch, close, guardedPage, openPage};
