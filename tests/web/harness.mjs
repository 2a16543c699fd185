// What every browser test needs: a static server for the page (on a free loopback port, started
// and stopped by the test itself), Debian's Chromium driven through the DevTools protocol, and the
// page's console errors.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import puppeteer from 'puppeteer-core';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// Serves `dir` on 127.0.0.1 at a port the system picks; answers { url, close }.
export async function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

export const CHROMIUM = process.env.QUORVALE_CHROMIUM || '/usr/bin/chromium';

// Software WebGL2 through SwiftShader; no sandbox as root; none of Chromium's own connections,
// which a closed network refuses; a fresh profile each time.
export async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-chromium-'));
  const args = [
    '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--disable-default-apps', '--disable-extensions', `--user-data-dir=${profile}`,
    // Animation frames keep coming when the page is not the focused window.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  args.push(...extraArgs);
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, protocolTimeout: 120000 });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Opens the page at a viewport of width x height and waits for its first game frame. Console
// errors and page errors are collected in page.problems.
export async function openGame(browser, url, { width = 1024, height = 868, beforeLoad } = {}) {
  const page = await browser.newPage();
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  await page.setViewport({ width, height });
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.quorvale && window.quorvale.firstFrameMs !== null, { timeout: 60000 });
  return page;
}

// Where the game's 1024 x 768 frame sits in the canvas, as the page's Letterbox places it in the
// canvas's device pixels: { left, top, width, height } in CSS pixels of the page, and the device
// pixel rectangle within the canvas ({ x, y, width, height, ratio, canvas: { width, height } }).
export async function pictureBox(page) {
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, cssWidth: r.width, cssHeight: r.height, width: c.width, height: c.height,
      ratio: window.devicePixelRatio };
  });
  const fit = Math.min(canvas.width / 1024, canvas.height / 768);
  const width = Math.min(Math.max(Math.round(1024 * fit), 1), canvas.width);
  const height = Math.min(Math.max(Math.round(768 * fit), 1), canvas.height);
  const x = Math.floor((canvas.width - width) / 2), y = Math.floor((canvas.height - height) / 2);
  const perCss = canvas.width / canvas.cssWidth;
  return {
    left: canvas.left + x / perCss, top: canvas.top + y / perCss, width: width / perCss, height: height / perCss,
    device: { x, y, width, height, ratio: canvas.ratio, canvas: { width: canvas.width, height: canvas.height,
      cssWidth: canvas.cssWidth, cssHeight: canvas.cssHeight } },
  };
}

// The page point over the centre of frame pixel (x, y).
export function onPicture(box, x, y) {
  return { x: box.left + (x + 0.5) * box.width / 1024, y: box.top + (y + 0.5) * box.height / 768 };
}
