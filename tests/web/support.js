// The browser suite's helpers: the built site served from a private HTTP
// server, Debian's Chromium (headless) and Firefox ESR (on a private X
// server) started by puppeteer-core, a private sound server, a page's console
// lines as the program wrote them and its uncaught errors, and waiting for
// what a test checks.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawn } = require('node:child_process');
const assert = require('node:assert/strict');
const puppeteer = require('puppeteer-core');

// The site that `cmake --build` made for the web (./test.sh --target web sets it).
const site_dir = path.resolve(process.env.WEB_SITE_DIR || path.join(__dirname, '../../build/web/site'));
const project_dir = path.resolve(__dirname, '../..');

const content_types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.svg': 'image/svg+xml', '.ogg': 'audio/ogg', '.png': 'image/png',
};

// Serves `dir` on a port of its own on 127.0.0.1. `replaced` maps a file name
// to the bytes served instead, or to null for a file that is not there;
// `slowed` a file name to the bytes a second it is sent at, as a slow link
// would.
async function serve(dir = site_dir) {
  const replaced = new Map();
  const slowed = new Map();
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    let body = replaced.has(name) ? replaced.get(name) : undefined;
    if (body === undefined && !name.split('/').includes('..')) {
      try { body = fs.readFileSync(path.join(dir, name)); } catch { body = null; }
    }
    if (body === null) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    response.writeHead(200, { 'Content-Type': content_types[path.extname(name)] || 'application/octet-stream',
                              'Content-Length': body.length, 'Cache-Control': 'no-store' });
    const rate = slowed.get(name);
    if (!rate) {
      response.end(body);
      return;
    }
    const part = Math.max(1, Math.round(rate / 20));
    let sent = 0;
    const send = () => {
      response.write(body.subarray(sent, sent + part));
      sent += part;
      if (sent < body.length) setTimeout(send, 50);
      else response.end();
    };
    send();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: (name) => `http://127.0.0.1:${server.address().port}/${name}`,
    replaced,
    slowed,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

function command_path(names, what) {
  for (const name of names) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error(`no ${what} on PATH: scripts/install-deps.sh --web installs it`);
}

// The private servers below end with the test process, also when it is
// stopped by a signal (which otherwise ends it without its exit handlers).
for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15]])
  process.once(signal, () => process.exit(128 + number));

// A private X server, made once per test process and ended with it: Firefox
// has WebGL only in a window (headless, it finds no GL driver).
let x_display = null;
function start_x_server() {
  if (x_display) return x_display;
  x_display = new Promise((resolve, reject) => {
    const log = path.join(os.tmpdir(), `demo-xvfb-${process.pid}.log`);
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
                         { stdio: ['ignore', 'ignore', fs.openSync(log, 'w'), 'pipe'] });
    const said = () => fs.readFileSync(log, 'utf8');
    let display = null;
    server.on('error', reject);
    server.on('exit', (code) => {
      const ended = `Xvfb${display ? ` on ${display}` : ''} ended with status ${code}: ${said()}`;
      if (display) console.error(ended);
      else reject(new Error(ended));
    });
    // The display's number, then a newline, each written on its own: the
    // pipe stays open until both have come, since a server whose newline
    // finds the pipe closed ends at once ("Cannot write display number").
    let number = '';
    server.stdio[3].on('data', (data) => {
      number += data;
      if (!number.includes('\n')) return;
      server.stdio[3].destroy();
      display = `:${number.trim()}`;
      resolve(display);
    });
    process.on('exit', () => {
      server.kill();
      fs.rmSync(log, { force: true });
    });
    server.unref();
  });
  return x_display;
}

// A private PulseAudio with a null sink, made once per test process: the
// browsers' sound device. Firefox with none keeps its audio suspended.
let sound_server = null;
function start_sound_server() {
  if (sound_server) return sound_server;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-pulse-'));
  const socket = path.join(dir, 'native');
  fs.mkdirSync(path.join(dir, 'run'), { mode: 0o700 });
  const env = { ...process.env, XDG_RUNTIME_DIR: path.join(dir, 'run'), HOME: dir,
                DBUS_SESSION_BUS_ADDRESS: `unix:path=${dir}/no-bus` };
  const log = fs.openSync(path.join(dir, 'pulseaudio.log'), 'w');
  const server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--log-target=stderr',
                                      `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
                                      '--load=module-null-sink sink_name=demo_sink'],
                       { env, stdio: ['ignore', log, log] });
  process.on('exit', () => {
    server.kill('SIGKILL');
    fs.rmSync(dir, { recursive: true, force: true });
  });
  server.unref();
  sound_server = wait_for(() => fs.existsSync(socket), 'the sound server', 15,
                          () => fs.readFileSync(path.join(dir, 'pulseaudio.log'), 'utf8'))
    .then(() => `unix:${socket}`);
  return sound_server;
}

// The browsers of the suite and the benchmark, each launched with WebGL or
// without, with the private sound server or with none. `keys`: puppeteer's
// key names that reach the browser as another key, and the name that reaches
// it as the key (null: no way to send it). Through WebDriver, puppeteer's
// Enter is the keypad's, Return (U+E006) the main one, and Caps Lock, Num
// Lock and Scroll Lock have no key value at all.
const browsers = [
  {
    name: 'chromium',
    keys: {},
    // A viewport with touch (`phone`) makes its screen a touch screen.
    touch_at_launch: false,
    // Headless, it plays to a device of its own.
    needs_sound_server: false,
    output_times: true,
    // Headless, WebGL through SwiftShader, the background network,
    // component updates, sync and QUIC off.
    options: async ({ webgl }) => ({
      browser: 'chrome', executablePath: process.env.CHROMIUM || command_path(['chromium', 'chromium-browser'], 'chromium'),
      headless: true,
      args: [
        '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--no-first-run', '--disable-quic', '--no-default-browser-check',
        ...(webgl ? [] : ['--disable-3d-apis']),
        ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
      ],
    }),
  },
  {
    name: 'firefox',
    needs_sound_server: true,
    // Its getOutputTimestamp (and outputLatency), the first time a page asks,
    // holds its audio graph's lock while it asks the sound server for the
    // output's latency, and that server may at that moment be waiting for the
    // graph's next block of sound, which waits for the lock: the page's
    // thread, and with it every key press the driver sends, then waits
    // forever. The page is never asked for it.
    output_times: false,
    keys: { Enter: '\uE006', NumpadEnter: '\uE007', Space: ' ', CapsLock: null, NumLock: null, ScrollLock: null },
    // A viewport with touch does not make its screen a touch screen, as a
    // page sees it (its pointer coarse, its touch points): the browser is
    // launched with one instead.
    touch_at_launch: true,
    // In a window on the private X server, WebGL through Mesa's llvmpipe.
    options: async ({ webgl, touch }) => ({
      browser: 'firefox', executablePath: process.env.FIREFOX || command_path(['firefox-esr', 'firefox'], 'firefox-esr'),
      headless: false,
      env: { DISPLAY: await start_x_server() },
      extraPrefsFirefox: {
        ...(webgl ? {} : { 'webgl.disabled': true }),
        // A finger: a coarse pointer that cannot hover (1), five touch points.
        ...(touch ? { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1,
                      'dom.maxtouchpoints.testing.value': 5 } : {}),
      },
    }),
  },
];

// The browsers to run: all, or those that WEB_BROWSERS names (comma separated).
function browsers_to_run() {
  const names = (process.env.WEB_BROWSERS || '').split(',').filter(Boolean);
  const chosen = names.length ? browsers.filter((kind) => names.includes(kind.name)) : browsers;
  if (names.length && chosen.length !== names.length)
    throw new Error(`WEB_BROWSERS=${process.env.WEB_BROWSERS}: the browsers are ${browsers.map((kind) => kind.name)}`);
  return chosen;
}

// Launches `kind`, reaching nothing on the network but this machine, with a
// profile of its own that goes with it. sound: the private sound server, or
// none at all; touch: a touch screen, for a kind whose screen is one only
// from its launch (touch_at_launch).
async function launch_browser(kind, { webgl = true, sound = true, touch = false } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `demo-${kind.name}-`));
  const options = await kind.options({ webgl, touch });
  const sound_env = sound ? { PULSE_SERVER: await start_sound_server() }
                          : { PULSE_SERVER: `unix:${profile}/no-sound-server`, AUDIODEV: 'null' };
  const browser = await puppeteer.launch({
    ...options, userDataDir: profile,
    env: { ...process.env, ...options.env, ...sound_env },
    defaultViewport: { width: 1400, height: 900, deviceScaleFactor: 1 },
  });
  browser.kind = kind;
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A phone's screen: 390 pixels wide, touch, the page laid out for it.
const phone = { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

// Runs `body` with a browser of `shared`'s kind whose screen is a phone's
// touch screen: the shared one, or one launched for it and closed after.
async function with_touch_browser(shared, body) {
  if (!shared.kind.touch_at_launch) return body(shared.browser);
  const browser = await launch_browser(shared.kind, { touch: true });
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

// A key as the driver sends it to the browser (see `browsers`): null if it cannot.
function key_of(browser, key) {
  return key in browser.kind.keys ? browser.kind.keys[key] : key;
}

// In every page, before its own scripts: a count of the browser's frames
// (one per requestAnimationFrame turn), and the frame in which each line the
// program wrote was written (taken from the page's Module as it is set, so
// that the page's own console calls stay its own).
function frame_counter() {
  window.test_frames = 0;
  const tick = () => { window.test_frames += 1; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  window.test_lines = [];
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set: (value) => {
      if (value !== module) {
        for (const [name, type] of [['print', 'log'], ['printErr', 'error']]) {
          const write = value[name];
          value[name] = (text) => {
            window.test_lines.push({ type, text, frame: window.test_frames, at: performance.now() });
            write(text);
          };
        }
      }
      module = value;
    },
  });
}

// Opens a demo's page and collects what the program writes to the console;
// `before_scripts` run in it before its own (each a function, or a function
// and its arguments); `viewport`, if given, is the page's before it opens.
async function open_demo(browser, server, name, before_scripts = [], viewport = null) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  const console_lines = [];
  // Every line of the page's console, the test's own scripts' too, from the start.
  const said = [];
  page.on('console', (message) => {
    said.push(message.text());
    // The page's own lines (its script, in the page, is named demo.js), not
    // the browser's (a missing file's 404, say) nor the test's own scripts'.
    if (message.stackTrace().some((frame) => /(^|\/)demo\.js$/.test(frame.url || '')))
      console_lines.push({ type: message.type(), text: message.text() });
  });
  const page_errors = [];
  page.on('pageerror', (error) => page_errors.push(String(error)));
  await page.evaluateOnNewDocument(frame_counter);
  for (const script of before_scripts) await page.evaluateOnNewDocument(...[script].flat());
  await page.goto(server.url(`${name}.html`));
  return { page, console_lines, page_errors, said };
}

// Waits, polling, for `check` to give a true value, and returns it; fails
// after `seconds` with `what` and, if given, what `describe` says.
async function wait_for(check, what, seconds = 20, describe) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) {
      const said = describe ? `: ${await describe()}` : '';
      throw new Error(`waited ${seconds} s for ${what}${said}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The lines on the page's console pane, each with the stream it came from.
function shown_lines(page) {
  return page.$$eval('#output div', (lines) => lines.map((line) => ({ stream: line.className, text: line.textContent })));
}

function status_text(page) {
  return page.$eval('#status', (status) => status.textContent);
}

// Waits until the program is running: its runtime is up and main has begun.
async function wait_running(page, name) {
  await wait_for(async () => (await status_text(page)).includes(`${name} is running`),
                 `${name} to start`, 30, () => status_text(page));
}

// Each test file's tests, once in each browser (browsers_to_run), under the
// browser's name: `body` gets what they share, the site served once and the
// browser, made before the first test and closed after the last.
function for_each_browser(body) {
  const { describe, before, after } = require('node:test');
  for (const kind of browsers_to_run()) {
    describe(kind.name, () => {
      const shared = { kind, server: null, browser: null };
      before(async () => {
        shared.server = await serve();
        shared.browser = await launch_browser(kind);
      });
      after(async () => {
        await shared.browser?.close();
        await shared.server?.close();
      });
      body(shared);
    });
  }
}

// Closes a page that open_demo opened, once it has shown that nothing on it
// failed uncaught: no error thrown or promise rejected that no one handled.
async function close_demo({ page, page_errors }) {
  await page.close();
  assert.deepEqual(page_errors, [], 'uncaught errors on the page');
}

module.exports = {
  site_dir, project_dir, serve, browsers, browsers_to_run, launch_browser, phone, with_touch_browser, key_of, open_demo, close_demo, wait_for, shown_lines,
  status_text, wait_running, for_each_browser,
};
