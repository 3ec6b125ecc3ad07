// The web figures of ./bench.sh --only web: both demos, built for the web, in
// each browser of the suite (headless Chromium, whose display runs at 60
// frames a second, and Firefox ESR on a private Xvfb), and Lighthouse's
// performance score of each page as a phone and as a desktop (in Chromium,
// lighthouse.js), each figure measured in this one run, and the table of
// them, the browsers side by side.
//   node bench.js [--short]   --short: one quick round that checks no goal
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { site_dir, serve, browsers_to_run, launch_browser, open_demo, wait_for, wait_running } = require('./support');
const { install_audio_tap } = require('./audio_tap');
const { pages, form_factors, device_of, open_lighthouse } = require('./lighthouse');

const short = process.argv.includes('--short');
const settings = short ? { loads: 1, settle_s: 0.2, measure_s: 1, presses: 3, audits: 1 }
                       : { loads: 5, settle_s: 1, measure_s: 5, presses: 20, audits: 3 };
const least_performance = { mobile: 90, desktop: 95 };

// In kavrin's page: each frame the program draws (one clear a frame), and
// when the first one was drawn and then shown.
function draw_counter() {
  window.gl_clears = 0;
  window.first_drawn_at = null;
  window.first_shown_at = null;
  for (const kind of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!kind) continue;
    const clear = kind.prototype.clear;
    kind.prototype.clear = function (mask) {
      window.gl_clears += 1;
      if (window.first_drawn_at === null) {
        window.first_drawn_at = performance.now();
        requestAnimationFrame(() => { window.first_shown_at = performance.now(); });
      }
      return clear.call(this, mask);
    };
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};
// By nearest rank.
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length, Math.max(1, Math.ceil(p / 100 * sorted.length))) - 1];
};
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Over `seconds` of the page's own clock: the browser's frames, the frames
// kavrin drew, and the lines it printed.
async function count_over(page, seconds) {
  const read = () => page.evaluate(() => ({ at: performance.now(), ticks: window.test_frames,
                                            drawn: window.gl_clears, lines: window.test_lines.length }));
  const from = await read();
  await wait_for(async () => (await read()).at >= from.at + seconds * 1000, `${seconds} s`, seconds + 30);
  const to = await read();
  const s = (to.at - from.at) / 1000;
  return { display: (to.ticks - from.ticks) / s, drawn: (to.drawn - from.drawn) / s,
           lines: (to.lines - from.lines) / s, missed: (to.ticks - from.ticks) - (to.drawn - from.drawn) };
}

async function measure_kavrin(browser, server) {
  const first_frame = [];
  let idle, held;
  for (let load = 0; load < settings.loads; ++load) {
    const { page } = await open_demo(browser, server, 'kavrin', [draw_counter]);
    first_frame.push(await wait_for(() => page.evaluate(() => window.first_shown_at), 'the first frame', 60));
    if (load === 0) {
      await wait_running(page, 'kavrin');
      await page.focus('#canvas');
      await count_over(page, settings.settle_s); // past the page's start-up
      idle = await count_over(page, settings.measure_s);
      await page.keyboard.down('Digit1');
      await wait_for(() => page.evaluate(() => window.test_lines.length > 1), 'the held 1 reported');
      held = await count_over(page, settings.measure_s);
      await page.keyboard.up('Digit1');
    }
    await page.close();
  }
  return { first_frame, idle, held };
}

async function measure_ostrel(browser, server) {
  // One steady tone, so that its first and last samples are plain to see, as
  // long as the shipped sample: the whole piece is decoded before it plays.
  const tone = path.join(fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'ostrel-bench-')), 'sonido.ogg');
  execFileSync('sox', ['-n', '-r', '22050', '-c', '2', tone, 'synth', '12', 'sine', '440', 'gain', '-6']);
  server.replaced.set('sonido.ogg', fs.readFileSync(tone));
  fs.rmSync(path.dirname(tone), { recursive: true });
  const { page } = await open_demo(browser, server, 'ostrel', [[install_audio_tap, browser.kind.output_times]]);
  await wait_running(page, 'ostrel');
  await wait_for(() => page.evaluate(() => window.audio_tap.ready), 'the audio tap');
  await page.focus('#canvas');

  // A press's time and the first sound (or the start of the silence) after it,
  // both on the page's clock: the context's time of a sample mapped through
  // the output time stamp taken at the press (when the sound device plays
  // it) or, in a browser that is not asked for that, through the context's
  // time at the press (when it reaches the context's destination).
  // `find` is given the blocks from the last one recorded before the press
  // on: a halt may come before the block after the press has been rendered.
  const time_press = async (find) => {
    const count = await page.evaluate(() => window.audio_tap.presses.length);
    const blocks_from = Math.max(0, await page.evaluate(() => window.audio_tap.blocks.length) - 1);
    await page.keyboard.press('KeyM');
    const press = await wait_for(() => page.evaluate((n) => window.audio_tap.presses[n], count), 'the press');
    const at = await wait_for(async () => {
      const blocks = await page.evaluate((n) => window.audio_tap.blocks.slice(n), blocks_from);
      return find(blocks, press);
    }, 'the change after a press of M', 10);
    if (press.output_at === undefined) return press.now + (at - press.time) * 1000 - press.at;
    return press.output_at + (at - press.output_context_time) * 1000 - press.at;
  };
  const first_sound = (blocks, press) => {
    const block = blocks.find((b) => b.time + b.seconds > press.time && b.peak > 0.05);
    return block && block.time + block.first_loud;
  };
  // The end of the last sound, once 0.2 s of silence has followed it.
  const silence = (blocks) => {
    const last = blocks.findLastIndex((b) => b.peak > 0.05);
    if (last < 0 || blocks.length - 1 - last < Math.ceil(0.2 / blocks[0].seconds)) return undefined;
    return blocks[last].time + blocks[last].after_loud;
  };
  const to_sound = [], to_silence = [];
  for (let i = 0; i < settings.presses; ++i) {
    to_sound.push(await time_press(first_sound));
    await pause(150 + Math.random() * 200); // at no fixed phase of the program's 50 ms pass
    to_silence.push(await time_press(silence));
    await pause(150 + Math.random() * 200);
  }
  await page.close();
  return { to_sound, to_silence };
}

// Lighthouse's performance score of each page on each form factor, the
// median of its runs, out of 100.
async function measure_performance() {
  const lighthouse = await open_lighthouse();
  const scores = {};
  try {
    for (const form_factor of form_factors) {
      for (const page of pages) {
        const runs = [];
        for (let run = 0; run < settings.audits; ++run) {
          const result = await lighthouse.audit(page, form_factor, ['performance']);
          runs.push(result.categories.performance.score * 100);
        }
        scores[`${page} ${form_factor}`] = median(runs);
      }
    }
  } finally {
    await lighthouse.close();
  }
  return scores;
}

// What a browser fetches for each demo, each file as a server sends it from
// the site (platforms/web/nginx.conf): its .gz or its .br beside it, the
// sample as it is.
function bytes_of(demo) {
  const size = (name) => fs.statSync(path.join(site_dir, name)).size;
  const of = (suffix) => {
    // The page has its script and style sheet in it.
    const page = [`${demo}.html`, `${demo}.svg`].reduce((sum, name) => sum + size(name + suffix), 0);
    return { js: size(`${demo}.js${suffix}`), wasm: size(`${demo}.wasm${suffix}`), page };
  };
  return { gz: of('.gz'), br: of('.br'), sample: demo === 'ostrel' ? size('sonido.ogg') : 0 };
}

(async () => {
  const server = await serve();
  const measured = [];
  try {
    for (const kind of browsers_to_run()) {
      const browser = await launch_browser(kind);
      try {
        measured.push({ name: kind.name, kavrin: await measure_kavrin(browser, server),
                        ostrel: await measure_ostrel(browser, server) });
      } finally {
        await browser.close();
      }
      if (kind.name === 'chromium') measured.at(-1).performance = await measure_performance();
    }
  } finally {
    await server.close();
  }
  const ob = bytes_of('ostrel'), kb = bytes_of('kavrin');
  const kb_of = (bytes) => bytes / 1024;
  const presses = measured[0].ostrel.to_sound.length;
  // Each row: its figure, its value in a browser's measures (or one value
  // for all; undefined in a browser that does not measure it), and its
  // goal, which must hold in every browser that measures it.
  const rows = [
    ['display rate, frames/s', (m) => m.kavrin.idle.display, null],
    ['kavrin: frames drawn/s', (m) => m.kavrin.idle.drawn, (m) => ['>=', m.kavrin.idle.display * 0.98]],
    ['kavrin: frames drawn/s, 1 held', (m) => m.kavrin.held.drawn, (m) => ['>=', m.kavrin.held.display * 0.98]],
    ['kavrin: lines/s, 1 held', (m) => m.kavrin.held.lines, (m) => ['>=', m.kavrin.held.display * 0.98]],
    ['kavrin: display frames missed while printing', (m) => m.kavrin.held.missed, () => ['<=', 0]],
    ['kavrin: page opened to first frame, median, ms', (m) => median(m.kavrin.first_frame), () => ['<=', 250]],
    ['kavrin: JavaScript, gzip, KiB', () => kb_of(kb.gz.js), () => ['<=', 53.4]],
    ['kavrin: WebAssembly, gzip, KiB', () => kb_of(kb.gz.wasm), () => ['<=', 7.0]],
    ['kavrin: page, script, style, icon, gzip, KiB', () => kb_of(kb.gz.page), null],
    ['kavrin: JavaScript, Brotli, KiB', () => kb_of(kb.br.js), null],
    ['kavrin: WebAssembly, Brotli, KiB', () => kb_of(kb.br.wasm), null],
    ['kavrin: page, script, style, icon, Brotli, KiB', () => kb_of(kb.br.page), null],
    ['ostrel: JavaScript, gzip, KiB', () => kb_of(ob.gz.js), () => ['<=', 33.8]],
    ['ostrel: WebAssembly, gzip, KiB', () => kb_of(ob.gz.wasm), () => ['<=', 7.1]],
    ['ostrel: page, script, style, icon, gzip, KiB', () => kb_of(ob.gz.page), null],
    ['ostrel: JavaScript, Brotli, KiB', () => kb_of(ob.br.js), null],
    ['ostrel: WebAssembly, Brotli, KiB', () => kb_of(ob.br.wasm), null],
    ['ostrel: page, script, style, icon, Brotli, KiB', () => kb_of(ob.br.page), null],
    ['ostrel: sample sonido.ogg, as it is, KiB', () => kb_of(ob.sample), null],
    [`ostrel: key to sound, median of ${presses}, ms`, (m) => median(m.ostrel.to_sound), () => ['<=', 50]],
    ['ostrel: key to sound, p95, ms', (m) => percentile(m.ostrel.to_sound, 95), null],
    [`ostrel: key to silence, median of ${presses}, ms`, (m) => median(m.ostrel.to_silence), null],
    ['ostrel: key to silence, p95, ms', (m) => percentile(m.ostrel.to_silence, 95), null],
    ...form_factors.flatMap((form_factor) => pages.map((page) => [
      `${path.basename(page, '.html')}: performance score, ${device_of[form_factor]}` +
        (settings.audits > 1 ? `, median of ${settings.audits}` : ''),
      (m) => m.performance?.[`${page} ${form_factor}`], () => ['>=', least_performance[form_factor]]])),
  ];
  let all_hold = true;
  const columns = measured.map((m) => m.name.padStart(9));
  console.log(`| ${'figure'.padEnd(50)} | ${columns.join(' | ')} | ${'goal'.padEnd(9)} | holds |`);
  console.log(`|${'-'.repeat(52)}|${columns.map(() => '-'.repeat(11)).join('|')}|${'-'.repeat(11)}|-------|`);
  for (const [figure, value, goal] of rows) {
    const goals = goal ? measured.map(goal) : [];
    const holds = goals.every(([sense, bound], i) => value(measured[i]) === undefined ||
      (sense === '>=' ? value(measured[i]) >= bound : value(measured[i]) <= bound));
    all_hold = all_hold && holds;
    const judged = goal && measured.some((m) => value(m) !== undefined);
    // A goal that depends on the browser is shown as the least of them.
    const bounds = goals.map(([, bound]) => +bound.toFixed(1));
    const goal_text = goal ? `${goals[0][0]} ${goals[0][0] === '>=' ? Math.max(...bounds) : Math.min(...bounds)}` : '-';
    const values = measured.map((m) => (value(m) === undefined ? '-' : value(m).toFixed(1)).padStart(9));
    console.log(`| ${figure.padEnd(50)} | ${values.join(' | ')} | ${goal_text.padEnd(9)} | ${(judged ? (holds ? 'yes' : 'NO') : '-').padEnd(5)} |`);
  }
  process.exitCode = short || all_hold ? 0 : 1;
})().catch((error) => {
  console.error(`bench: ${error.stack || error}`);
  process.exitCode = 2;
});
