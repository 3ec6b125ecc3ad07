// The site's pages as a visitor finds them: the index leads to both demos and
// says what each needs, each page has its title, its icon, its key hint and
// its console, nothing the pages ask for is missing; a click gives the canvas
// the keyboard back, a visitor with only a keyboard reaches every control and
// leaves the program by its key, the page reads on a phone, shows its
// loading, fills the screen, and says what stopped the program when the
// browser or the page fails it.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { site_dir, open_demo, close_demo, wait_for, shown_lines, status_text, wait_running, for_each_browser, phone,
        with_touch_browser } = require('./support');

for_each_browser((shared) => {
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
    // What each needs.
    const needs = await page.$$eval('ul.demos li', (items) => items.map((item) => item.textContent));
    assert.match(needs.find((text) => text.includes('ostrel')), /Needs: a keyboard or a touch screen, and sound\./);
    assert.match(needs.find((text) => text.includes('kavrin')), /Needs: WebGL, and a keyboard or a touch screen\./);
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

  // The program's standard output lines so far, from the page's pane.
  const stdout_lines = async (page) =>
    (await shown_lines(page)).filter((line) => line.stream === 'stdout').map((line) => line.text);
  const active_id = (page) => page.evaluate(() => document.activeElement.id);

  for (const demo_name of ['ostrel', 'kavrin']) {
    test(`${demo_name}: a click on the canvas gives it the keyboard back, from the page or the console`, async () => {
      const demo = await open_demo(shared.browser, shared.server, demo_name);
      const { page } = demo;
      await wait_running(page, demo_name);
      for (const away of ['body', '#output']) {
        const box = await (await page.$(away)).boundingBox();
        await page.mouse.click(box.x + 2, box.y + box.height - 2);
        assert.notEqual(await active_id(page), 'canvas', `a click on ${away} leaves the focus on the canvas`);
        await page.click('#canvas');
        assert.equal(await active_id(page), 'canvas', `after a click on ${away}`);
      }
      if (demo_name === 'kavrin') {
        await page.keyboard.press('KeyA');
        await wait_for(async () => (await stdout_lines(page)).includes('Evento KEY UP. Tecla=97'),
                       'a reaching kavrin', 20, async () => (await stdout_lines(page)).join(' | '));
      }
      await close_demo(demo);
    });
  }

  // The control that has the keyboard, as the table below names it.
  const focused = (page) => page.evaluate(() => {
    const control = document.activeElement;
    if (control.id) return `#${control.id}`;
    if (control.matches('nav a')) return 'the link back';
    if (control.matches('.touch button')) return 'the M button';
    if (control.matches('input[data-keys]')) return 'the text field';
    return control.tagName;
  });
  // From the canvas, each key as a keyboard-only visitor presses it and the
  // control that has the keyboard after it: Tab stays the program's, in the
  // canvas and in kavrin's text field alike; F2 and Shift+F2 move on and back.
  for (const [demo_name, steps] of [
    ['ostrel', [['Tab', '#canvas'], ['F2', 'the M button'], ['Shift+Tab', '#canvas'], ['Shift+F2', '#fullscreen'],
                ['Shift+Tab', 'the link back'], ['Tab', '#fullscreen'], ['Tab', '#canvas']]],
    ['kavrin', [['Tab', '#canvas'], ['F2', 'the text field'], ['Tab', 'the text field'], ['Shift+F2', '#canvas'],
                ['F2', 'the text field'], ['F2', 'the link back'], ['Tab', '#fullscreen'], ['Tab', '#canvas'],
                ['Shift+Tab', '#canvas'], ['Shift+F2', '#fullscreen']]],
  ]) {
    test(`${demo_name}: with only a keyboard, F2 and Shift+F2 leave the program, which gets every other key, Tab too`, async () => {
      const demo = await open_demo(shared.browser, shared.server, demo_name);
      const { page } = demo;
      await wait_running(page, demo_name);
      assert.equal(await focused(page), '#canvas');
      let tabs = 0;
      for (const [keys, after] of steps) {
        const [key, shift] = keys.split('+').reverse();
        if (key === 'Tab' && ['#canvas', 'the text field'].includes(await focused(page))) tabs += 1;
        if (shift) await page.keyboard.down('ShiftLeft');
        await page.keyboard.press(key);
        if (shift) await page.keyboard.up('ShiftLeft');
        assert.equal(await focused(page), after, `after ${keys}`);
      }
      if (demo_name === 'kavrin') {
        // Each Tab pressed in the program reached it; no F2 did (SDL 1.2's code for F2: 283).
        const tab_lines = async () => (await stdout_lines(page)).filter((line) => line === 'Evento KEY DOWN. Tecla=9');
        await wait_for(async () => (await tab_lines()).length === tabs, `${tabs} Tabs reported`, 20,
                       async () => (await stdout_lines(page)).join(' | '));
        assert.deepEqual((await stdout_lines(page)).filter((line) => /Tecla=283\b/.test(line)), []);
      }
      assert.equal(await status_text(page), `${demo_name} is running.`);
      await close_demo(demo);
    });
  }

  // What of the page's hints a visitor sees.
  const hints_seen = (page) => page.$$eval('.hint', (hints) =>
    hints.filter((hint) => hint.getClientRects().length).map((hint) => hint.innerText).join(' ').trim());

  for (const demo_name of ['ostrel', 'kavrin']) {
    test(`${demo_name}'s page reads on a phone: nothing wider than the screen, the text at its size, the status on the first screen`, async () => {
      await with_touch_browser(shared, async (browser) => {
        const demo = await open_demo(browser, shared.server, demo_name, [], phone);
        const { page } = demo;
        await wait_running(page, demo_name);
        const layout = await page.evaluate(() => ({
          width: window.innerWidth, scroll: document.documentElement.scrollWidth,
          canvas: document.getElementById('canvas').getBoundingClientRect().toJSON(),
          output: document.getElementById('output').getBoundingClientRect().toJSON(),
          status: document.getElementById('status').getBoundingClientRect().toJSON(),
          font: parseFloat(getComputedStyle(document.body).fontSize),
        }));
        assert.equal(layout.width, 390, JSON.stringify(layout));
        assert.ok(layout.scroll <= 390, JSON.stringify(layout));
        assert.ok(layout.canvas.right <= 390 && layout.canvas.width >= 300, JSON.stringify(layout));
        assert.ok(layout.output.right <= 390 && layout.output.top >= layout.canvas.bottom, JSON.stringify(layout));
        assert.ok(layout.font >= 15, JSON.stringify(layout));
        assert.ok(layout.status.top >= 0 && layout.status.bottom <= 844, JSON.stringify(layout));
        // The hint for a touch screen: a tap, and no click or key to leave by.
        const hint = await hints_seen(page);
        assert.match(hint, /^Tap /, hint);
        assert.doesNotMatch(hint, /Click|F2/, hint);
        await close_demo(demo);
      });
    });
  }

  test('with a mouse and a keyboard, the hints speak of a click and of the key that leaves the program', async () => {
    for (const demo_name of ['ostrel', 'kavrin']) {
      const demo = await open_demo(shared.browser, shared.server, demo_name);
      await wait_running(demo.page, demo_name);
      const hint = await hints_seen(demo.page);
      assert.match(hint, /^Click the .*F2 takes the keyboard on/s, hint);
      assert.doesNotMatch(hint, /^Tap /, hint);
      await close_demo(demo);
    }
  });

  test('the page shows how much of the program has loaded, on a slow link', async () => {
    const size = fs.statSync(path.join(site_dir, 'kavrin.js')).size;
    shared.server.slowed.set('kavrin.js', Math.ceil(size / 3)); // 3 s
    try {
      const demo = await open_demo(shared.browser, shared.server, 'kavrin');
      const { page } = demo;
      const partly = await wait_for(async () => {
        const text = await status_text(page);
        const [, got, total] = text.match(/^Loading kavrin: (\d+) KiB of (\d+) KiB\.\.\.$/) || [];
        const bar = await page.$eval('#loading', (bar) => !bar.hidden && bar.value / bar.max);
        return got > 0 && +got < +total && bar > 0 && bar < 1 && text;
      }, 'the loading progress', 20, () => status_text(page));
      assert.ok(partly);
      await wait_running(page, 'kavrin');
      assert.equal(await page.$eval('#loading', (bar) => bar.hidden), true);
      await close_demo(demo);
    } finally {
      shared.server.slowed.clear();
    }
  });

  test('the full screen button fills the screen with the canvas, which keeps the keyboard and the mouse', async () => {
    const demo = await open_demo(shared.browser, shared.server, 'kavrin');
    const { page } = demo;
    await wait_running(page, 'kavrin');
    await page.click('#fullscreen');
    await wait_for(() => page.evaluate(() => document.fullscreenElement?.id === 'screen'), 'full screen');
    const sizes = await wait_for(() => page.evaluate(() => {
      const box = document.getElementById('canvas').getBoundingClientRect();
      const fills = Math.round(box.width) === window.innerWidth || Math.round(box.height) === window.innerHeight;
      return fills && { box: box.toJSON(), width: window.innerWidth, height: window.innerHeight };
    }), 'the canvas to fill the screen');
    assert.ok(Math.abs(sizes.box.width / sizes.box.height - 4 / 3) < 0.01, JSON.stringify(sizes));
    assert.equal(await active_id(page), 'canvas');
    await page.keyboard.press('KeyA');
    const scale = sizes.box.width / 640;
    await page.mouse.move(sizes.box.x + 320.5 * scale, sizes.box.y + 240.5 * scale);
    await wait_for(async () => (await stdout_lines(page)).includes('Evento MOUSE MOVE. Coords (320,240)'),
                   'the move to the middle', 20, async () => (await stdout_lines(page)).join(' | '));
    assert.ok((await stdout_lines(page)).includes('Evento KEY UP. Tecla=97'));
    await page.evaluate(() => document.exitFullscreen());
    await close_demo(demo);
  });

  test('when the browser takes back the WebGL context, the page says so', async () => {
    const demo = await open_demo(shared.browser, shared.server, 'kavrin');
    const { page } = demo;
    await wait_running(page, 'kavrin');
    await page.evaluate(() => document.getElementById('canvas').getContext('webgl')
      .getExtension('WEBGL_lose_context').loseContext());
    await wait_for(async () => /^kavrin has stopped: the browser has taken back its WebGL context/.test(await status_text(page)),
                   'the message', 20, () => status_text(page));
    assert.equal(await page.$eval('#status', (status) => status.className), 'failed');
    await close_demo(demo);
  });

  test('an error the page did not foresee is shown on its status line', async () => {
    const demo = await open_demo(shared.browser, shared.server, 'kavrin');
    const { page } = demo;
    await wait_running(page, 'kavrin');
    await page.addScriptTag({ content: 'setTimeout(() => { throw new Error("a fault in a frame"); });' });
    await wait_for(async () => (await status_text(page)) === 'kavrin has stopped: an unexpected error: Error: a fault in a frame',
                   'the message', 20, () => status_text(page));
    await page.close();
  });
});
