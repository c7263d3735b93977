// How soon the page shows its first reports, against a static page holding the same text,
// in headless Chromium and Firefox ESR: both opened from file://, one after the other, LOADS
// times each (9 unless given), in fresh tabs. A load's time is the performance.now() of
// the first animation frame whose page holds the reports (the frame that shows them),
// from the navigation's start. The static page is the page itself with the reports
// written into it and no scripts: the same HTML and style sheet, nothing to start.
// Usage: node page_start.js WEB_DIR [LOADS]    (after script/web)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require(path.join(__dirname, '../web/node_modules/puppeteer-core'));

const dir = path.resolve(process.argv[2]);
const loads = Number(process.argv[3] || 9);
const sorted = (values) => values.slice().sort((a, b) => a - b);
const median = (values) => sorted(values)[Math.floor(values.length / 2)];

// Runs in every document before its own scripts: polls each animation frame for reports.
const WATCH = `(() => {
  const look = () => {
    const reports = document.getElementById('reports');
    if (reports && reports.textContent.length > 0) window.firstReports = performance.now();
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
})();`;

// The static page: index.html with the core's reports in #reports and no scripts, in a
// folder beside the page's own files.
async function writeStaticPage(browser) {
  const page = await browser.newPage();
  await page.goto('file://' + dir + '/index.html', {waitUntil: 'load'});
  await page.waitForSelector('body[data-ready="true"]', {timeout: 20000});
  const reports = await page.$eval('#reports', (e) => e.textContent);
  await page.close();
  const escaped = reports.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  const html = fs.readFileSync(path.join(dir, 'index.html'), 'utf8')
    .replace(/<script[^>]*><\/script>\n?/g, '')
    .replace(/(<pre id="reports"[^>]*>)<\/pre>/, (_, open) => open + escaped + '</pre>');
  if (!html.includes(escaped)) throw new Error('index.html has no empty <pre id="reports">');
  const staticDir = fs.mkdtempSync(path.join(os.tmpdir(), 'view-steps-static-'));
  fs.writeFileSync(path.join(staticDir, 'index.html'), html);
  fs.copyFileSync(path.join(dir, 'style.css'), path.join(staticDir, 'style.css'));
  return staticDir;
}

// Milliseconds from navigation to the first frame with reports, for one load of url.
async function firstReports(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(WATCH);
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForFunction(() => window.firstReports !== undefined, {timeout: 20000});
  const ms = await page.evaluate(() => window.firstReports);
  await page.close();
  return ms;
}

async function measure(name, launchOptions) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'view-steps-start-'));
  const browser = await puppeteer.launch(Object.assign({headless: true, userDataDir: profile}, launchOptions));
  let staticDir = null;
  try {
    staticDir = await writeStaticPage(browser);
    const urls = {page: 'file://' + dir + '/index.html', static: 'file://' + staticDir + '/index.html'};
    await firstReports(browser, urls.page);  // a first load of each, not counted
    await firstReports(browser, urls.static);
    const times = {page: [], static: []};
    for (let i = 0; i < loads; ++i) {
      // Alternating which goes first, so that neither always follows the other.
      const order = i % 2 === 0 ? ['page', 'static'] : ['static', 'page'];
      for (const which of order) times[which].push(await firstReports(browser, urls[which]));
    }
    const ratios = times.page.map((t, i) => t / times.static[i]);
    const spread = (values) => sorted(values)[0].toFixed(0) + '-' + sorted(values)[values.length - 1].toFixed(0);
    console.log(name + ': page ' + median(times.page).toFixed(0) + ' ms (' + spread(times.page) + '), static ' +
                median(times.static).toFixed(0) + ' ms (' + spread(times.static) + '), ratio of medians ' +
                (median(times.page) / median(times.static)).toFixed(2) + ' (per pair ' +
                sorted(ratios)[0].toFixed(2) + '-' + sorted(ratios)[ratios.length - 1].toFixed(2) + '), ' +
                loads + ' loads each');
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
    if (staticDir) fs.rmSync(staticDir, {recursive: true, force: true});
  }
}

async function main() {
  const chromiumArgs = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                        '--no-first-run', '--enable-unsafe-swiftshader', '--hide-scrollbars'];
  if (process.getuid && process.getuid() === 0) chromiumArgs.push('--no-sandbox');
  await measure('chromium', {executablePath: '/usr/bin/chromium', args: chromiumArgs});
  await measure('firefox', {browser: 'firefox', executablePath: '/usr/bin/firefox-esr'});
}

main().catch((e) => { console.error(e); process.exit(1); });
