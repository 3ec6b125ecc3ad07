// The site's pages as a visitor finds them: the index leads to both demos,
// each page has its title, its icon, its key hint and its console, and
// nothing the pages ask for is missing.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { wait_running, share_site_and_browser } = require('./support');

const shared = share_site_and_browser();

// Opens a page and notes every request that failed or was refused.
async function visit(name) {
  const page = await shared.browser.newPage();
  const failed = [];
  page.on('requestfailed', (request) => failed.push(request.url()));
  page.on('response', (response) => { if (response.status() >= 400) failed.push(response.url()); });
  await page.goto(shared.server.url(name));
  return { page, failed };
}

const images_shown = (page) => page.$$eval('img', (images) => images.map((image) => image.complete && image.naturalWidth > 0));

test('the index leads to both demos, each with its icon', async () => {
  const { page, failed } = await visit('');
  assert.equal(await page.title(), 'SDL 1.2 demos: ostrel and kavrin');
  const links = await page.$$eval('a', (anchors) => anchors.map((a) => a.getAttribute('href')));
  assert.deepEqual(links.sort(), ['kavrin.html', 'ostrel.html']);
  await page.waitForFunction(() => [...document.images].every((image) => image.complete));
  assert.deepEqual(await images_shown(page), [true, true]);
  assert.deepEqual(failed, []);
  await page.close();
});

for (const [demo, title, hint, keys] of [
  ['ostrel', 'ostrel: the music toggle demo', /press M to start the music/, 'M'],
  ['kavrin', 'kavrin: the input event demo', /Escape ends the program/, 'Escape'],
]) {
  test(`${demo}'s page: title, icon, key hint, console, and the canvas has the keyboard`, async () => {
    const { page, failed } = await visit(`${demo}.html`);
    await wait_running(page, demo);
    assert.equal(await page.title(), title);
    assert.match(await page.$eval('.hint', (p) => p.textContent), hint);
    assert.ok((await page.$$eval('.hint kbd', (k) => k.map((e) => e.textContent))).includes(keys));
    assert.deepEqual(await images_shown(page), [true]);
    assert.equal(await page.$eval('link[rel=icon]', (link) => link.getAttribute('href')), `${demo}.svg`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
    assert.ok(await page.$('#output'));
    assert.equal(await page.evaluate(() => document.body.innerHTML.toLowerCase().includes('emscripten')), false);
    assert.deepEqual(failed, []);
    await page.close();
  });
}
