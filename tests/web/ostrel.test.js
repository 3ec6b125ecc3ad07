// ostrel in the browser: the real program, built for the web, on its own page
// in each browser of the suite; M through puppeteer's input, which the browser takes
// as a user's; what reaches the page's audio output tapped and read as notes.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launch_browser, open_demo, close_demo, wait_for, shown_lines, status_text, wait_running, for_each_browser, phone } =
  require('./support');
const { install_audio_tap, tune_notes, plays_in, describe } = require('./audio_tap');

for_each_browser((shared) => {
  // A tune of the first `notes` notes, each `seconds` long, as Ogg Vorbis.
  function tune(notes, seconds) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-tune-'));
    const file = path.join(dir, 'sonido.ogg');
    const args = ['-n', '-r', '22050', '-c', '2', file];
    tune_notes.slice(0, notes).forEach((hz, i) => {
      if (i) args.push(':');
      args.push('synth', String(seconds), 'sine', String(hz), 'gain', '-6');
    });
    execFileSync('sox', args);
    const bytes = fs.readFileSync(file);
    fs.rmSync(dir, { recursive: true });
    return bytes;
  }

  // In the page before its own scripts: the sound's state, on the console,
  // once the page first shows it.
  function say_sound_shown() {
    document.addEventListener('DOMContentLoaded', () => {
      const line = document.getElementById('sound');
      const observer = new MutationObserver(() => {
        if (line.hidden) return;
        observer.disconnect();
        console.info(`test: ${line.textContent}`);
      });
      observer.observe(line, { attributes: true, childList: true, subtree: true });
    });
  }

  // Opens ostrel's page with `music` served as its "sonido.ogg" (null: none),
  // in `browser` with `viewport`, and waits for the program and the tap.
  // `untouched`: nothing is asked of the page until it shows the sound's
  // state. (Through WebDriver BiDi each script call counts, while it runs, as
  // the visitor's activation of the page, and a context opened then may
  // start its sound with no key.)
  async function start_ostrel(music, { browser = shared.browser, viewport = null, untouched = false } = {}) {
    shared.server.replaced.set('sonido.ogg', music);
    const demo = await open_demo(browser, shared.server, 'ostrel', [install_audio_tap, say_sound_shown], viewport);
    const { page } = demo;
    if (untouched)
      await wait_for(() => demo.said.some((text) => text.startsWith('test: Sound: ')), 'the sound\'s state', 30,
                     () => JSON.stringify(demo.said));
    await wait_running(page, 'ostrel');
    await wait_for(() => page.evaluate(() => window.audio_tap.ready), 'the audio tap');
    await page.focus('#canvas');
    // Waits for the sound's state beside the canvas to read `text`.
    demo.wait_for_sound = (text) =>
      wait_for(async () => (await page.$eval('#sound', (line) => !line.hidden && line.textContent)) === text,
               `"${text}"`, 20, () => page.$eval('#sound', (line) => line.textContent));
    demo.blocks = () => page.evaluate(() => window.audio_tap.blocks);
    // Waits until `seconds` more of the page's audio have been recorded.
    demo.record_for = async (seconds) => {
      const from = await page.evaluate(() => window.audio_tap.context.currentTime);
      await wait_for(async () => {
        const blocks = await demo.blocks();
        return blocks.length && blocks.at(-1).time >= from + seconds;
      }, `${seconds} s of the page's audio`);
    };
    demo.wait_for_plays = async (count, what) =>
      wait_for(async () => plays_in(await demo.blocks()).length >= count, what, 20,
               async () => describe(await demo.blocks()));
    // Waits for the sound to end: the last play followed by `quiet` s of silence.
    demo.wait_for_silence = async (quiet = 0.3) =>
      wait_for(async () => {
        const blocks = await demo.blocks();
        const plays = plays_in(blocks);
        return plays.length && blocks.at(-1).time - plays.at(-1).end >= quiet;
      }, 'silence', 20, async () => describe(await demo.blocks()));
    demo.presses = () => page.evaluate(() => window.audio_tap.presses);
    return demo;
  }

  // Once the program halts the piece the sound ends at once: within a few of
  // the audio's render blocks. (How long a press takes to reach the halt, the
  // program's pass, is the benchmark's to measure: on a loaded machine the
  // browser may hold a pass back.)
  const stop_allowance = 0.15;

  // Checks that the program printed nothing and is still running, and closes its page.
  async function expect_nothing_printed(demo) {
    assert.deepEqual(await shown_lines(demo.page), []);
    assert.deepEqual(demo.console_lines, []);
    assert.equal(await status_text(demo.page), 'ostrel is running.');
    await close_demo(demo);
  }

  for (const shift of [false, true]) {
    test(`${shift ? 'Shift+M' : 'M'} starts the piece at its beginning, and again silences it at once`, async () => {
      const demo = await start_ostrel(tune(4, 1.0));
      const { page } = demo;
      const press_m = async () => {
        if (shift) await page.keyboard.down('ShiftLeft');
        await page.keyboard.press('KeyM');
        if (shift) await page.keyboard.up('ShiftLeft');
      };
      await press_m();
      await demo.wait_for_plays(1, 'sound after M');
      await wait_for(async () => plays_in(await demo.blocks())[0].notes.length >= 1, 'the first note');
      assert.equal(plays_in(await demo.blocks())[0].notes[0], 0, describe(await demo.blocks()));

      await press_m();
      await demo.wait_for_silence();
      await demo.record_for(1.0);
      const blocks = await demo.blocks();
      const plays = plays_in(blocks);
      assert.equal(plays.length, 1, describe(blocks));
      assert.deepEqual(plays[0].notes, [0], describe(blocks));
      // Stopped within its first note, by the press: nothing else stops it.
      const press = (await demo.presses()).filter((p) => p.code === 'KeyM')[1];
      const stops = await page.evaluate(() => window.audio_tap.stops);
      assert.equal(stops.length, 1, JSON.stringify(stops));
      assert.ok(stops[0].time >= press.time, JSON.stringify([press, stops]));
      assert.ok(plays[0].end <= stops[0].time + stop_allowance,
                `sound until ${plays[0].end.toFixed(3)} s, the halt at ${stops[0].time.toFixed(3)} s`);
      await expect_nothing_printed(demo);
    });
  }

  test('a piece that ends by itself is released: each next press plays it whole, from the beginning', async () => {
    const demo = await start_ostrel(tune(3, 0.3));
    const { page } = demo;
    for (let play = 1; play <= 2; ++play) {
      await page.keyboard.press('KeyM');
      await demo.wait_for_plays(play, `play ${play}`);
      await demo.wait_for_silence();
    }
    const blocks = await demo.blocks();
    const plays = plays_in(blocks);
    assert.equal(plays.length, 2, describe(blocks));
    for (const play of plays) {
      assert.deepEqual(play.notes, [0, 1, 2], describe(blocks));
      assert.ok(Math.abs(play.end - play.start - 0.9) < 0.1, describe(blocks));
    }
    await expect_nothing_printed(demo);
  });

  test('without the file a press is silent; once it is in place, the next press plays it', async () => {
    const demo = await start_ostrel(null);
    const { page } = demo;
    await page.keyboard.press('KeyM');
    await demo.record_for(1.0);
    assert.deepEqual(plays_in(await demo.blocks()), []);

    await page.evaluate((bytes) => Module.FS.writeFile('sonido.ogg', new Uint8Array(bytes)), [...tune(3, 0.3)]);
    await page.keyboard.press('KeyM');
    await demo.wait_for_plays(1, 'sound after the file was put in place');
    await demo.wait_for_silence();
    const blocks = await demo.blocks();
    const plays = plays_in(blocks);
    assert.equal(plays.length, 1, describe(blocks));
    assert.deepEqual(plays[0].notes, [0, 1, 2], describe(blocks));
    await expect_nothing_printed(demo);
  });

  test('a press after the file has changed plays the new piece', async () => {
    const demo = await start_ostrel(tune(3, 0.3));
    const { page } = demo;
    await page.keyboard.press('KeyM');
    await demo.wait_for_plays(1, 'the first piece');
    await demo.wait_for_silence();
    await page.evaluate((bytes) => Module.FS.writeFile('sonido.ogg', new Uint8Array(bytes)), [...tune(1, 0.6)]);
    await page.keyboard.press('KeyM');
    await demo.wait_for_plays(2, 'the changed piece');
    await demo.wait_for_silence();
    const blocks = await demo.blocks();
    const plays = plays_in(blocks);
    assert.equal(plays.length, 2, describe(blocks));
    assert.deepEqual(plays.map((play) => play.notes), [[0, 1, 2], [0]], describe(blocks));
    assert.ok(Math.abs(plays[1].end - plays[1].start - 0.6) < 0.1, describe(blocks));
    await expect_nothing_printed(demo);
  });

  test('a held M starts the piece once, however long the browser repeats it', async () => {
    const demo = await start_ostrel(tune(3, 0.4));
    const { page } = demo;
    await page.keyboard.down('KeyM');
    await demo.wait_for_plays(1, 'sound after M');
    // The browser's auto-repeat, over most of the piece: each would toggle it.
    const from = (await demo.blocks()).at(-1).time;
    while ((await demo.blocks()).at(-1).time < from + 0.8) await page.keyboard.down('KeyM');
    await page.keyboard.up('KeyM');
    await demo.wait_for_silence();
    const blocks = await demo.blocks();
    const plays = plays_in(blocks);
    assert.equal(plays.length, 1, describe(blocks));
    assert.deepEqual(plays[0].notes, [0, 1, 2], describe(blocks));
    await expect_nothing_printed(demo);
  });

  test('the page shows the sound\'s state: blocked until a key, playing while the piece plays, then silent', async () => {
    const demo = await start_ostrel(tune(3, 0.3), { untouched: true });
    const { page } = demo;
    await demo.wait_for_sound('Sound: blocked by the browser until you press a key or tap the page.');
    await page.keyboard.press('KeyM');
    await demo.wait_for_sound('Sound: playing.');
    await demo.wait_for_plays(1, 'sound after M');
    await demo.wait_for_silence();
    await demo.wait_for_sound('Sound: silent.');
    await expect_nothing_printed(demo);
  });

  test('with no sound device the page says so, and a press plays nothing and prints nothing',
       { skip: !shared.kind.needs_sound_server && `${shared.kind.name} has a sound device of its own` }, async () => {
    const silent = await launch_browser(shared.kind, { sound: false });
    try {
      const demo = await start_ostrel(tune(3, 0.3), { browser: silent });
      await demo.page.keyboard.press('KeyM');
      await demo.wait_for_sound('Sound: none. The browser has no sound device to play to.');
      assert.deepEqual(plays_in(await demo.blocks()), []);
      await expect_nothing_printed(demo);
    } finally {
      await silent.close();
    }
  });

  // In the page before its own scripts: a browser that gives pages no Web Audio.
  function no_web_audio() {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  }

  test('in a browser without Web Audio the page says so, and ostrel runs on silent through its presses', async () => {
    shared.server.replaced.set('sonido.ogg', tune(3, 0.3));
    const demo = await open_demo(shared.browser, shared.server, 'ostrel', [no_web_audio, say_sound_shown]);
    const { page } = demo;
    await wait_running(page, 'ostrel');
    const text = 'Sound: none. This browser gives the page no Web Audio, so ostrel runs silent.';
    await wait_for(async () => (await page.$eval('#sound', (line) => !line.hidden && line.textContent)) === text,
                   `"${text}"`, 20, () => page.$eval('#sound', (line) => line.textContent));
    assert.equal(await page.$eval('#sound', (line) => line.className), 'no-web-audio');
    await page.focus('#canvas');
    for (let press = 0; press < 3; ++press) await page.keyboard.press('KeyM');
    // The program has read the presses: its SDL's queue is empty again.
    await wait_for(() => page.evaluate(() => SDL.events.length === 0), 'the presses read', 20,
                   () => page.evaluate(() => JSON.stringify(SDL.events)));
    assert.equal(await page.$eval('#sound', (line) => line.textContent), text);
    await expect_nothing_printed(demo);
  });

  test('on a touch screen, the M below the window starts and stops the piece as the key does', async () => {
    const demo = await start_ostrel(tune(4, 1.0), { viewport: phone });
    const { page } = demo;
    const tap_m = async () => {
      const box = await (await page.$('.touch button')).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    };
    await tap_m();
    await demo.wait_for_plays(1, 'sound after the tap');
    await wait_for(async () => plays_in(await demo.blocks())[0].notes.length >= 1, 'the first note');
    await tap_m();
    await demo.wait_for_silence();
    const plays = plays_in(await demo.blocks());
    assert.equal(plays.length, 1, describe(await demo.blocks()));
    assert.equal(plays[0].notes[0], 0, describe(await demo.blocks()));
    assert.ok(plays[0].end - plays[0].start < 3, describe(await demo.blocks()));
    await expect_nothing_printed(demo);
  });
});
