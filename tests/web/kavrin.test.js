// kavrin in the browser: the real program, built for the web, on its own page
// in each browser of the suite; keys and mouse through puppeteer's input, which the
// browser takes as a user's; what it writes read from the page and its console.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { PNG } = require('pngjs');
const { project_dir, launch_browser, key_of, open_demo, close_demo, wait_for, shown_lines, status_text, wait_running,
        for_each_browser, phone } = require('./support');
const { check_against_model } = require('./kavrin_scene');

for_each_browser((shared) => {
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
    const demo = await open_demo(shared.browser, shared.server, 'kavrin');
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
    const demo = await start_kavrin();
    const { page } = demo;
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
    await close_demo(demo);
  });

  // Each key as puppeteer names it (its DOM key code and location) and the code
  // SDL 1.2 reports for it.
  const key_codes = [
    ['KeyA', 97], ['KeyM', 109], ['KeyZ', 122], ['Digit1', 49], ['Digit0', 48],
    ['Space', 32], ['Enter', 13], ['Tab', 9], ['Backspace', 8],
    ['ShiftLeft', 304], ['ShiftRight', 303], ['ControlLeft', 306], ['ControlRight', 305],
    ['AltLeft', 308], ['CapsLock', 301],
    ['ArrowLeft', 276], ['ArrowUp', 273], ['ArrowRight', 275], ['ArrowDown', 274],
    ['Insert', 277], ['Delete', 127], ['Home', 278], ['End', 279], ['PageUp', 280], ['PageDown', 281],
    ['F1', 282], ['F5', 286], ['F12', 293],
    ['Numpad0', 256], ['Numpad7', 263], ['NumpadEnter', 271], ['NumpadAdd', 270], ['NumpadDecimal', 266],
    ['NumLock', 300], ['ScrollLock', 302],
    ['Minus', 45], ['Equal', 61], ['Semicolon', 59], ['Comma', 44], ['Period', 46], ['Slash', 47],
    ['BracketLeft', 91], ['BracketRight', 93], ['Backslash', 92], ['Quote', 39], ['Backquote', 96],
  ];

  test('every key press and release is reported with SDL 1.2\'s key code', async () => {
    const demo = await start_kavrin();
    const { page, console_lines } = demo;
    const expected = [];
    for (const [key, code] of key_codes.filter(([name]) => key_of(shared.browser, name) !== null)) {
      await page.keyboard.press(key_of(shared.browser, key));
      expected.push(`Evento KEY DOWN. Tecla=${code}`, `Evento KEY UP. Tecla=${code}`);
    }
    // Shift+1 reports the 1 key, 49, inside Shift's own lines.
    await page.keyboard.down('ShiftLeft');
    await page.keyboard.press('Digit1');
    await page.keyboard.up('ShiftLeft');
    expected.push('Evento KEY DOWN. Tecla=304', 'Evento KEY DOWN. Tecla=49');
    const without_held = (lines) => lines.filter((line) => line !== 'Tecla 1 sigue pulsada');
    await wait_for(async () => without_held(await stdout_lines(page)).length >= expected.length + 2,
                   'a line for each key', 20, async () => (await stdout_lines(page)).join(' | '));
    expected.push('Evento KEY UP. Tecla=49', 'Evento KEY UP. Tecla=304');
    assert.deepEqual(without_held(await stdout_lines(page)), expected);
    // Each line on the page went to the console too, as standard output.
    const logged = console_lines.filter((line) => line.type === 'log').map((line) => line.text);
    assert.deepEqual(without_held(logged), expected);
    assert.equal((await status_text(page)), 'kavrin is running.');
    await close_demo(demo);
  });

  // The browser repeats a held key; SDL 1.2 does not.
  async function hold(page, key, frames) {
    await page.keyboard.down(key);
    const from = await page.evaluate(() => window.test_frames);
    while (await page.evaluate(() => window.test_frames) < from + frames)
      await page.keyboard.down(key); // the browser's auto-repeat: repeat is set
    await page.keyboard.up(key);
  }

  test('a held 1 is reported once down, then on every frame until it is released', async () => {
    const demo = await start_kavrin();
    const { page } = demo;
    await hold(page, 'Digit1', 40);
    await wait_for(async () => (await stdout_lines(page)).includes('Evento KEY UP. Tecla=49'), 'the release of 1');
    const lines = await page.evaluate(() => window.test_lines);
    const texts = lines.map((line) => line.text);
    assert.equal(texts[0], 'Evento KEY DOWN. Tecla=49');
    assert.equal(texts.at(-1), 'Evento KEY UP. Tecla=49');
    const held = lines.slice(1, -1);
    assert.ok(held.length >= 35, `${held.length} held lines over 40 frames`);
    assert.ok(held.every((line) => line.text === 'Tecla 1 sigue pulsada'), texts.join(' | '));
    // One line a frame: each in the frame after the one before, none missed.
    const steps = held.slice(1).map((line, i) => line.frame - held[i].frame);
    assert.deepEqual(steps.filter((step) => step !== 1), [], `frame steps: ${steps.join(',')}`);
    await close_demo(demo);
  });

  test('a held key other than 1 gives one press and one release, however long the browser repeats it', async () => {
    const demo = await start_kavrin();
    const { page } = demo;
    await hold(page, 'KeyA', 20);
    await page.keyboard.press('KeyB');
    await wait_for(async () => (await stdout_lines(page)).includes('Evento KEY UP. Tecla=98'), 'the release of b');
    assert.deepEqual(await stdout_lines(page), ['Evento KEY DOWN. Tecla=97', 'Evento KEY UP. Tecla=97',
                                                'Evento KEY DOWN. Tecla=98', 'Evento KEY UP. Tecla=98']);
    await close_demo(demo);
  });

  test('mouse motion is reported in the canvas\'s own coordinates, (0,0) at its top-left', async () => {
    const demo = await start_kavrin();
    const { page } = demo;
    const box = await (await page.$('#canvas')).boundingBox();
    const points = [[0, 0], [320, 240], [639, 479], [17, 400], [600, 3]];
    for (const [x, y] of points) await page.mouse.move(box.x + x, box.y + y);
    const expected = points.map(([x, y]) => `Evento MOUSE MOVE. Coords (${x},${y})`);
    await wait_for(async () => (await stdout_lines(page)).length >= points.length, 'a line for each motion', 20,
                   async () => (await stdout_lines(page)).join(' | '));
    assert.deepEqual(await stdout_lines(page), expected);
    // Buttons print nothing.
    await page.mouse.down();
    await page.mouse.up();
    await page.keyboard.press('KeyQ');
    await wait_for(async () => (await stdout_lines(page)).includes('Evento KEY UP. Tecla=113'), 'the release of q');
    assert.deepEqual((await stdout_lines(page)).slice(points.length),
                     ['Evento KEY DOWN. Tecla=113', 'Evento KEY UP. Tecla=113']);
    await close_demo(demo);
  });

  test('Escape is reported, then its line on standard error, and the program ends with status 0', async () => {
    const demo = await start_kavrin();
    const { page, console_lines } = demo;
    // Held: its release, if it came before the last pass, would be reported too.
    await page.keyboard.down('Escape');
    await wait_for(async () => (await status_text(page)) === 'kavrin has ended with status 0.',
                   'the program to end', 20, () => status_text(page));
    assert.deepEqual(await shown_lines(page), [
      { stream: 'stdout', text: 'Evento KEY DOWN. Tecla=27' },
      { stream: 'stderr', text: 'Escape pulsado... saliendo' },
    ]);
    assert.deepEqual(console_lines, [
      { type: 'log', text: 'Evento KEY DOWN. Tecla=27' },
      { type: 'error', text: 'Escape pulsado... saliendo' },
    ]);
    // The loop has ended: a held 1 is reported no more.
    const frames = await page.evaluate(() => window.test_frames);
    await page.keyboard.down('Digit1');
    await wait_for(() => page.evaluate((from) => window.test_frames >= from + 10, frames), '10 more frames');
    await page.keyboard.up('Digit1');
    await page.keyboard.up('Escape');
    assert.equal((await shown_lines(page)).length, 2);
    await close_demo(demo);
  });

  test('without WebGL the page shows kavrin\'s own message, and it ends with status 2', async () => {
    const no_webgl = await launch_browser(shared.kind, { webgl: false });
    try {
      const demo = await open_demo(no_webgl, shared.server, 'kavrin');
      const { page, console_lines } = demo;
      await wait_for(async () => (await status_text(page)) === 'kavrin has ended with status 2.',
                     'the program to end', 30, () => status_text(page));
      assert.deepEqual(await shown_lines(page), [
        { stream: 'stderr', text: 'Unable to create OpenGL screen: this browser gives no WebGL' },
      ]);
      assert.deepEqual(console_lines.map((line) => line.type), ['error']);
      await close_demo(demo);
    } finally {
      await no_webgl.close();
    }
  });

  test('on a touch screen, what is typed in the field below the window reaches kavrin as its keys', async () => {
    const demo = await open_demo(shared.browser, shared.server, 'kavrin', [], phone);
    const { page } = demo;
    await wait_running(page, 'kavrin');
    const box = await (await page.$('input[data-keys]')).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    assert.equal(await page.evaluate(() => document.activeElement.matches('input[data-keys]')), true);
    // As a phone's keyboard types (text, no key events), then as a keyboard's key.
    await page.keyboard.sendCharacter('a');
    await page.keyboard.sendCharacter('1');
    await page.keyboard.press('KeyB');
    const expected = ['Evento KEY DOWN. Tecla=97', 'Evento KEY UP. Tecla=97', 'Evento KEY DOWN. Tecla=49',
                      'Evento KEY UP. Tecla=49', 'Evento KEY DOWN. Tecla=98', 'Evento KEY UP. Tecla=98'];
    const keys = async () => (await stdout_lines(page)).filter((line) => line.startsWith('Evento KEY'));
    await wait_for(async () => (await keys()).length >= expected.length, 'a line for each key', 20,
                   async () => (await stdout_lines(page)).join(' | '));
    assert.deepEqual(await keys(), expected);
    assert.equal(await page.$eval('input[data-keys]', (field) => field.value), '');
    await close_demo(demo);
  });
});
