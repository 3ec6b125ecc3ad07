// kavrin in the browser: the real program, built for the web, on its own page
// in headless Chromium; keys and mouse through puppeteer's input, which the
// browser takes as a user's; what it writes read from the page and its console.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { PNG } = require('pngjs');
const { project_dir, serve, launch_browser, open_demo, wait_for, shown_lines, status_text, wait_running } = require('./support');
const { check_against_model } = require('./kavrin_scene');

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch_browser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The canvas as the page shows it, decoded.
async function picture_of(page) {
  const canvas = await page.$('#canvas');
  return PNG.sync.read(Buffer.from(await canvas.screenshot({ type: 'png' })));
}

function lit_pixels(picture) {
  let lit = 0;
  for (let i = 0; i < picture.data.length; i += 4) lit += picture.data[i] > 128;
  return lit;
}

// Opens kavrin's page and waits for its first frame on the canvas.
async function start_kavrin() {
  const demo = await open_demo(browser, server, 'kavrin');
  await wait_running(demo.page, 'kavrin');
  demo.first_frame = await wait_for(async () => {
    const picture = await picture_of(demo.page);
    return lit_pixels(picture) > 0 && picture;
  }, 'the first frame on the canvas', 30);
  await demo.page.focus('#canvas');
  return demo;
}

// The program's standard output lines so far, from the page's pane.
async function stdout_lines(page) {
  return (await shown_lines(page)).filter((line) => line.stream === 'stdout').map((line) => line.text);
}

test('the canvas shows the scene the projection gives, equal to the native first frame', async () => {
  const { page, page_errors } = await start_kavrin();
  const picture = await picture_of(page);
  assert.equal(picture.width, 640);
  assert.equal(picture.height, 480);
  const check = check_against_model(picture);
  assert.deepEqual(check.faults, []);
  assert.ok(check.lit > 20000, `only ${check.lit} lit pixels`);

  const native = PNG.sync.read(fs.readFileSync(path.join(project_dir, 'docs/kavrin.png')));
  assert.equal(native.width, 640);
  let differ = 0;
  for (let i = 0; i < native.data.length; i += 4)
    differ += native.data[i] !== picture.data[i] || native.data[i + 1] !== picture.data[i + 1] ||
              native.data[i + 2] !== picture.data[i + 2];
  assert.equal(differ, 0, `${differ} pixels differ from docs/kavrin.png`);

  assert.equal(await page.$eval('#caption', (caption) => caption.textContent), 'SDL');
  assert.equal(await page.title(), 'kavrin: the input event demo');
  assert.deepEqual(page_errors, []);
  await page.close();
});
