// The pages as web developers audit them: Lighthouse, from the lock file, in
// the suite's Chromium, on each page of the site as nginx serves it
// (platforms/web/nginx.conf), once as a phone and once as a desktop sees it.
// Accessibility, best practices and SEO must score 100, performance at least
// 90 on the phone and 95 on the desktop; every audit that did not pass is
// printed, whether or not its category falls short.
'use strict';

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { site_dir, project_dir, browsers, browsers_to_run, launch_browser, wait_for } = require('./support');

const least_scores = {
  mobile: { performance: 90, accessibility: 100, 'best-practices': 100, seo: 100 },
  desktop: { performance: 95, accessibility: 100, 'best-practices': 100, seo: 100 },
};
const pages = ['index.html', 'ostrel.html', 'kavrin.html'];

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

// The audits that did not pass, each with what it found.
function failed_audits(result) {
  return Object.values(result.audits)
    .filter((audit) => audit.score !== null && audit.score < 1 &&
                       ['binary', 'numeric', 'metricSavings'].includes(audit.scoreDisplayMode))
    .map((audit) => `${audit.id} (${Math.round(audit.score * 100)}): ${audit.title}` +
                    (audit.displayValue ? `, ${audit.displayValue}` : ''));
}

describe('lighthouse', { skip: !browsers_to_run().some((kind) => kind.name === 'chromium') && 'no chromium in WEB_BROWSERS' }, () => {
  let nginx = null;
  let browser = null;
  let site = null;
  let lighthouse = null;
  const configs = {};
  before(async () => {
    lighthouse = (await import('lighthouse')).default;
    configs.mobile = undefined; // Lighthouse's own: a mid-range phone on a slow 4G link
    configs.desktop = (await import('lighthouse/core/config/desktop-config.js')).default;
    const port = await free_port();
    nginx = spawn(path.join(project_dir, 'platforms/web/serve-with-nginx.sh'), [site_dir, String(port)],
                  { stdio: ['ignore', 'ignore', 'pipe'] });
    process.on('exit', () => nginx.kill('SIGTERM'));
    let said = '';
    nginx.stderr.on('data', (data) => { said += data; });
    site = (name) => `http://127.0.0.1:${port}/${name}`;
    await wait_for(async () => {
      if (nginx.exitCode !== null) throw new Error(`nginx ended: ${said}`);
      try { return (await fetch(site(''))).ok; } catch { return false; }
    }, 'nginx to answer', 30, () => said);
    browser = await launch_browser(browsers.find((kind) => kind.name === 'chromium'));
  });
  after(async () => {
    await browser?.close();
    if (nginx && nginx.exitCode === null) {
      const ended = new Promise((resolve) => nginx.once('exit', resolve));
      nginx.kill('SIGTERM');
      await ended;
    }
  });

  for (const form_factor of ['mobile', 'desktop']) {
    for (const name of pages) {
      test(`${name} on a ${form_factor === 'mobile' ? 'phone' : 'desktop'}`, async (t) => {
        const port = new URL(browser.wsEndpoint()).port;
        const run = await lighthouse(site(name), { port, output: 'json', logLevel: 'error' }, configs[form_factor]);
        const result = run.lhr;
        assert.equal(result.runtimeError, undefined, JSON.stringify(result.runtimeError));
        const scores = Object.fromEntries(Object.entries(result.categories)
          .map(([id, category]) => [id, Math.round(category.score * 100)]));
        t.diagnostic(`scores: ${JSON.stringify(scores)}`);
        for (const failed of failed_audits(result)) t.diagnostic(`failed audit: ${failed}`);
        for (const warning of result.runWarnings) t.diagnostic(`warning: ${warning}`);
        const short = Object.entries(least_scores[form_factor]).filter(([id, least]) => !(scores[id] >= least));
        assert.deepEqual(short, [], `below the least scores: ${JSON.stringify(scores)}; failed audits: ${failed_audits(result).join('; ')}`);
      });
    }
  }
});
