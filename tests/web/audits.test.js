// The pages as web developers audit them: Lighthouse (lighthouse.js) on each
// page of the site as nginx serves it, once as a phone and once as a desktop
// sees it. Accessibility, best practices and SEO must score 100, and the
// performance audits that judge what the site ships must pass: its bytes,
// their compression, minifying and cache policy, the page's DOM and
// viewport. The performance score itself, which is the page's main-thread
// time as this machine ran it, is printed here and judged by the benchmark
// (./bench.sh --only web). Every audit that did not pass is printed, whether
// or not it is judged.
'use strict';

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { browsers_to_run } = require('./support');
const { pages, form_factors, device_of, open_lighthouse, scores_of, failed_audits } = require('./lighthouse');

const judged_categories = ['accessibility', 'best-practices', 'seo'];
// Performance audits whose result is found in the files, headers and page
// alone, and not in how long anything took: each scores 1 when it finds
// nothing (by bytes, counts or headers). Left out: the metrics, the timed
// audits (server response, main-thread work, unused JavaScript, whose items
// pass or fail on simulated time), the ones nginx on 127.0.0.1 never fails
// (HTTP/2) and render-blocking resources, which this Lighthouse cannot read
// from Debian's Chromium's trace (the pages have their script and style in
// them).
const judged_audits = [
  'uses-text-compression', 'total-byte-weight', 'unminified-javascript', 'unminified-css',
  'unused-css-rules', 'uses-long-cache-ttl', 'redirects', 'legacy-javascript', 'duplicated-javascript',
  'uses-optimized-images', 'modern-image-formats', 'efficient-animated-content', 'font-display',
  'dom-size', 'viewport', 'no-document-write', 'uses-passive-event-listeners', 'unsized-images', 'bf-cache',
];

describe('lighthouse', { skip: !browsers_to_run().some((kind) => kind.name === 'chromium') && 'no chromium in WEB_BROWSERS' }, () => {
  let lighthouse = null;
  before(async () => { lighthouse = await open_lighthouse(); });
  after(async () => { await lighthouse?.close(); });

  for (const form_factor of form_factors) {
    for (const name of pages) {
      test(`${name} on a ${device_of[form_factor]}`, async (t) => {
        const result = await lighthouse.audit(name, form_factor);
        const scores = scores_of(result);
        t.diagnostic(`scores: ${JSON.stringify(scores)} (performance judged by ./bench.sh --only web)`);
        for (const failed of failed_audits(result)) t.diagnostic(`failed audit: ${failed}`);
        for (const warning of result.runWarnings) t.diagnostic(`warning: ${warning}`);
        const short = judged_categories.filter((id) => scores[id] !== 100);
        const failed = judged_audits.filter((id) => result.audits[id].score !== 1 &&
                                                    result.audits[id].scoreDisplayMode !== 'notApplicable')
          .map((id) => `${id}: ${result.audits[id].title}` +
                       (result.audits[id].errorMessage ? ` (${result.audits[id].errorMessage})` : ''));
        assert.deepEqual({ short, failed }, { short: [], failed: [] },
                         `scores: ${JSON.stringify(scores)}; failed audits: ${failed_audits(result).join('; ')}`);
      });
    }
  }
});
