// Lighthouse, from the lock file, in the suite's Chromium, on the pages of the
// site as nginx serves it (platforms/web/nginx.conf), as a phone and as a
// desktop sees them: for the audits (audits.test.js) and the benchmark's
// performance scores (bench.js).
'use strict';

const net = require('node:net');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { site_dir, project_dir, browsers, launch_browser, wait_for } = require('./support');

const pages = ['index.html', 'ostrel.html', 'kavrin.html'];
const form_factors = ['mobile', 'desktop'];
const device_of = { mobile: 'phone', desktop: 'desktop' };

// A port no one listens on, for nginx.
function free_port() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// nginx serving the site and a Chromium for Lighthouse. `audit(page,
// form_factor, categories)` gives Lighthouse's result for the page, with
// only those categories when they are named.
async function open_lighthouse() {
  const lighthouse = (await import('lighthouse')).default;
  const configs = {
    mobile: undefined, // Lighthouse's own: a mid-range phone on a slow 4G link
    desktop: (await import('lighthouse/core/config/desktop-config.js')).default,
  };
  const port = await free_port();
  const nginx = spawn(path.join(project_dir, 'platforms/web/serve-with-nginx.sh'), [site_dir, String(port)],
                      { stdio: ['ignore', 'ignore', 'pipe'] });
  const end_nginx = () => nginx.kill('SIGTERM');
  process.on('exit', end_nginx);
  let said = '';
  nginx.stderr.on('data', (data) => { said += data; });
  const site = (name) => `http://127.0.0.1:${port}/${name}`;
  let browser = null;
  const close = async () => {
    await browser?.close();
    if (nginx.exitCode === null) {
      const ended = new Promise((resolve) => nginx.once('exit', resolve));
      end_nginx();
      await ended;
    }
    process.off('exit', end_nginx);
  };
  try {
    await wait_for(async () => {
      if (nginx.exitCode !== null) throw new Error(`nginx ended: ${said}`);
      try { return (await fetch(site(''))).ok; } catch { return false; }
    }, 'nginx to answer', 30, () => said);
    browser = await launch_browser(browsers.find((kind) => kind.name === 'chromium'));
  } catch (error) {
    await close();
    throw error;
  }
  const audit = async (page, form_factor, categories) => {
    const flags = { port: new URL(browser.wsEndpoint()).port, output: 'json', logLevel: 'error' };
    if (categories) flags.onlyCategories = categories;
    const result = (await lighthouse(site(page), flags, configs[form_factor])).lhr;
    if (result.runtimeError) throw new Error(`Lighthouse on ${page}: ${JSON.stringify(result.runtimeError)}`);
    return result;
  };
  return { audit, close };
}

// Each category's score, out of 100.
function scores_of(result) {
  return Object.fromEntries(Object.entries(result.categories)
    .map(([id, category]) => [id, Math.round(category.score * 100)]));
}

// The audits that did not pass, each with what it found.
function failed_audits(result) {
  return Object.values(result.audits)
    .filter((audit) => audit.score !== null && audit.score < 1 &&
                       ['binary', 'numeric', 'metricSavings'].includes(audit.scoreDisplayMode))
    .map((audit) => `${audit.id} (${Math.round(audit.score * 100)}): ${audit.title}` +
                    (audit.displayValue ? `, ${audit.displayValue}` : ''));
}

module.exports = { pages, form_factors, device_of, open_lighthouse, scores_of, failed_audits };
