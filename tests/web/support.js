// The browser suite's helpers: the built site served from a private HTTP
// server, Debian's Chromium started headless by puppeteer-core, a page's
// console lines as the program wrote them, and waiting for what a test checks.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const puppeteer = require('puppeteer-core');

// The site that `cmake --build` made for the web (./test.sh --target web sets it).
const site_dir = path.resolve(process.env.WEB_SITE_DIR || path.join(__dirname, '../../build/web/site'));
const project_dir = path.resolve(__dirname, '../..');

const content_types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.svg': 'image/svg+xml', '.ogg': 'audio/ogg', '.png': 'image/png',
};

// Serves `dir` on a port of its own on 127.0.0.1. `replaced` maps a file name
// to the bytes served instead, or to null for a file that is not there.
async function serve(dir = site_dir) {
  const replaced = new Map();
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
                              'Cache-Control': 'no-store' });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: (name) => `http://127.0.0.1:${server.address().port}/${name}`,
    replaced,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

function chromium_path() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH: scripts/install-deps.sh --web installs it');
}

// Headless Chromium, WebGL through SwiftShader, reaching nothing on the network
// but this machine, with a profile of its own that goes with it.
async function launch_browser(extra_args = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'demo-chromium-'));
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--no-default-browser-check',
    ...extra_args,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromium_path(), headless: true, userDataDir: profile, args,
    defaultViewport: { width: 1400, height: 900, deviceScaleFactor: 1 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// In every page, before its own scripts: a count of the browser's frames
// (one per requestAnimationFrame turn), and the frame in which each console
// line was written.
function frame_counter() {
  window.test_frames = 0;
  const tick = () => { window.test_frames += 1; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  window.test_lines = [];
  for (const type of ['log', 'error']) {
    const write = console[type].bind(console);
    console[type] = (...words) => {
      window.test_lines.push({ type, text: words.join(' '), frame: window.test_frames, at: performance.now() });
      write(...words);
    };
  }
}

// Opens a demo's page and collects what the program writes to the console.
async function open_demo(browser, server, name, before_scripts = []) {
  const page = await browser.newPage();
  const console_lines = [];
  page.on('console', (message) => {
    // The page's own lines, not the browser's (a missing file's 404, say).
    if (message.stackTrace().some((frame) => (frame.url || '').endsWith('/demo.js')))
      console_lines.push({ type: message.type(), text: message.text() });
  });
  const page_errors = [];
  page.on('pageerror', (error) => page_errors.push(String(error)));
  await page.evaluateOnNewDocument(frame_counter);
  for (const script of before_scripts) await page.evaluateOnNewDocument(script);
  await page.goto(server.url(`${name}.html`));
  return { page, console_lines, page_errors };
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

// What every test file of the suite shares: the site served once and one
// browser, made before its first test and closed after its last.
function share_site_and_browser() {
  const { before, after } = require('node:test');
  const shared = { server: null, browser: null };
  before(async () => {
    shared.server = await serve();
    shared.browser = await launch_browser();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
  });
  return shared;
}

module.exports = {
  site_dir, project_dir, serve, launch_browser, open_demo, wait_for, shown_lines, status_text, wait_running,
  share_site_and_browser,
};
