// The page on the screens people have: the frame scaled into the canvas at its device pixels by the
// desktop window's own pass (against the native window at the same size), the browser's keys kept
// from the browser while the game has the focus, F12 as a download, and the touch controls of a
// phone (the stick against the arrow key, the squid button, rain under another finger, the hint).
//
// QUORVALE_WEB_DIR is the built page (make web), QUORVALE_BINARY the native program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { openGame, pictureBox, onPicture } from './harness.mjs';
import { browserSuite } from './suite.mjs';
import { readPng, decodePng, matchingShare } from './png.mjs';

// Screenshots in the page's own colours, as the native program writes them.
const suite = browserSuite('quorvale-web-devices-', ['--force-color-profile=srgb']);
const { binary: BINARY, work } = suite;

function native(args) {
  const run = spawnSync(BINARY, ['--headless', ...args], { encoding: 'utf8', timeout: 300000 });
  assert.equal(run.status, 0, `native run failed: ${run.stderr}`);
  return run.stdout;
}

// Paused from the first frame: the world stands still, so the page's live frames and the native
// run show the same picture whenever they are taken (but for the frame-rate line).
const PAUSED = '0 key-down 80\n';

// --- The frame in the canvas ---------------------------------------------------------------------

// The usage and count lines of the heads-up text: frame rows 0-24, columns 0-399 (the FPS line
// below them counts each clock's own frames).
const TEXT = { columns: 400, rows: 25 };

test('the canvas is drawn at its device pixels and its heads-up text is the desktop window\'s at the same size', { timeout: 600000 }, async () => {
  const cases = [
    { width: 1280, height: 800, ratio: 1 },  // a little under 1 x: the mean of the covered pixels
    { width: 977, height: 733, ratio: 1 },   // further under
    { width: 390, height: 844, ratio: 3 },   // a phone upright: 1170 device pixels across, about 1.14 x
    { width: 2560, height: 1440, ratio: 1 }, // about 1.8 x: sharp-bilinear
  ];
  const script = path.join(work, 'paused.txt');
  fs.writeFileSync(script, PAUSED);
  for (const c of cases) {
    const what = `${c.width} x ${c.height} at ${c.ratio}`;
    const page = await suite.browser.newPage();
    page.problems = [];
    page.on('pageerror', (e) => page.problems.push(e.message));
    await page.setViewport({ width: c.width, height: c.height, deviceScaleFactor: c.ratio });
    await page.goto(suite.server.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.quorvale && window.quorvale.firstFrameMs !== null, { timeout: 60000 });
    await page.evaluate((s) => window.quorvale.run(s), PAUSED);
    await page.waitForFunction(() => window.quorvale.frames() >= 5, { timeout: 60000 });
    const box = await pictureBox(page);
    const canvas = box.device.canvas;
    // The drawing buffer is the canvas's CSS size in device pixels: the browser shows it as drawn.
    assert.equal(canvas.width, Math.round(canvas.cssWidth * c.ratio), `${what}: buffer width`);
    assert.equal(canvas.height, Math.round(canvas.cssHeight * c.ratio), `${what}: buffer height`);
    assert.ok(Number.isInteger(canvas.cssWidth) && Number.isInteger(canvas.cssHeight), `${what}: CSS size ${canvas.cssWidth} x ${canvas.cssHeight}`);
    const shotBytes = await page.screenshot({
      type: 'png',
      clip: { x: box.left - box.device.x / c.ratio, y: box.top - box.device.y / c.ratio, width: canvas.cssWidth, height: canvas.cssHeight },
    });
    const shown = decodePng(Buffer.from(shotBytes), `${what} screenshot`);
    assert.equal(shown.width, canvas.width, `${what}: screenshot width`);
    assert.equal(shown.height, canvas.height, `${what}: screenshot height`);

    const windowShot = path.join(work, 'window.png');
    native(['--window', `${canvas.cssWidth}x${canvas.cssHeight}`, '--pixel-ratio', String(c.ratio), '--input', script,
      '--frames', '5', '--window-shot', windowShot]);
    const desktop = readPng(windowShot);
    assert.equal(desktop.width, shown.width, `${what}: the native window's drawable`);
    assert.equal(desktop.height, shown.height, `${what}: the native window's drawable`);

    const scale = box.device.width / 1024;
    let checked = 0, within = 0, largest = 0, bright = 0;
    for (let y = box.device.y; y < box.device.y + Math.floor(TEXT.rows * scale); ++y) {
      for (let x = box.device.x; x < box.device.x + Math.floor(TEXT.columns * scale); ++x) {
        const o = (y * shown.width + x) * 4;
        let difference = 0;
        for (let k = 0; k < 3; ++k) difference = Math.max(difference, Math.abs(shown.rgba[o + k] - desktop.rgba[o + k]));
        largest = Math.max(largest, difference);
        within += difference <= 1;
        bright += shown.rgba[o] > 200 && shown.rgba[o + 1] > 200 && shown.rgba[o + 2] > 200;
        ++checked;
      }
    }
    console.log(`# ${what}: picture ${box.device.width} x ${box.device.height} at (${box.device.x}, ${box.device.y}) in ` +
      `${canvas.width} x ${canvas.height}; heads-up text: ${within} of ${checked} pixels within 1 of the native window, ` +
      `largest difference ${largest}`);
    assert.ok(bright > 50, `${what}: no text in the region checked`);
    assert.equal(within, checked, `${what}: ${checked - within} pixels differ by more than 1 (largest ${largest})`);
    assert.deepEqual(page.problems, []);
    await page.close();
  }
});

// --- Keys ---------------------------------------------------------------------------------------

// Every keydown the page sees, with whether it was kept from the browser by then (the page's own
// handlers listen first: capturing, on the window).
function recordKeys() {
  window.__keys = [];
  window.addEventListener('keydown', (e) => window.__keys.push({ code: e.code, kept: e.defaultPrevented }));
}

// Presses a key (with Ctrl when asked) in the page; answers whether its keydown was kept from
// the browser.
async function keptFromBrowser(page, code, control = false) {
  await page.evaluate(() => { window.__keys = []; });
  if (control) await page.keyboard.down('Control');
  await page.keyboard.press(code);
  if (control) await page.keyboard.up('Control');
  await page.waitForFunction((c) => window.__keys.some((k) => k.code === c), { timeout: 30000 }, code);
  return page.evaluate((c) => window.__keys.find((k) => k.code === c).kept, code);
}

test('while the canvas has the focus the browser gets none of the game\'s keys, and F12 downloads the frame as a PNG', { timeout: 300000 }, async () => {
  const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
  const session = await suite.browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const page = await openGame(suite.browser, suite.server.url, { beforeLoad: recordKeys });
  await page.evaluate(() => window.quorvale.run(''));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');

  const kept = [['F1'], ['F1'], ['F2'], ['F2'], ['F2'], ['F3'], ['F3'], ['F11'], ['F11'], ['Tab'], ['KeyS', true],
    ['KeyZ', true], ['ArrowLeft'], ['ArrowUp'], ['ArrowRight'], ['ArrowDown']];
  for (const [code, control] of kept) {
    assert.equal(await keptFromBrowser(page, code, control), true, `${control ? 'Ctrl+' : ''}${code} reached the browser`);
  }
  assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas', 'Tab moved the focus');
  // Keys without a browser default the game needs kept are left alone, and with the focus
  // elsewhere the browser has its keys back.
  assert.equal(await keptFromBrowser(page, 'KeyQ'), false, 'a plain letter was kept from the browser');
  await page.evaluate(() => document.getElementById('canvas').blur());
  assert.equal(await keptFromBrowser(page, 'F1'), false, 'F1 kept without the focus');
  await page.evaluate(() => document.getElementById('canvas').focus());
  assert.equal(await keptFromBrowser(page, 'F1'), true, 'F1 reached the browser with the focus back');
  assert.equal(await keptFromBrowser(page, 'F1'), true);

  // F12, paused: kept from the browser, and the frame it was pressed in (every frame is that
  // frame) arrives as a download of the desktop's name, the PNG the desktop writes.
  assert.equal(await keptFromBrowser(page, 'KeyP'), false);
  await page.waitForFunction(() => JSON.parse(window.quorvale.state()).paused === true, { timeout: 60000 });
  assert.equal(await keptFromBrowser(page, 'F12'), true, 'F12 reached the browser');
  let names = [];
  const until = Date.now() + 60000;
  while (Date.now() < until) {
    names = fs.readdirSync(downloads).filter((n) => n.endsWith('.png'));
    if (names.length > 0) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(names.length, 1, `downloads: ${fs.readdirSync(downloads).join(', ')}`);
  assert.match(names[0], /^quorvale-\d{8}-\d{6}-\d{3}\.png$/);
  const saved = readPng(path.join(downloads, names[0]));
  assert.deepEqual([saved.width, saved.height], [1024, 768]);
  const frame = Buffer.from(await page.evaluate(() => Array.from(window.quorvale.frame())));
  // Between the FPS line (which counts on) and the note naming the download at the bottom.
  const rows = (rgba) => rgba.subarray(40 * 1024 * 4, 700 * 1024 * 4);
  const share = matchingShare(rows(saved.rgba), rows(frame), 0);
  assert.equal(share, 1, `the download is not the frame: ${(share * 100).toFixed(2)} % of pixels equal`);
  // Nothing was written into the page's own file system, which nobody sees.
  const inMemory = await page.evaluate(() => (typeof FS === 'object' ? FS.readdir('/').filter((n) => n.endsWith('.png')) : []));
  assert.deepEqual(inMemory, []);
  assert.deepEqual(page.problems, []);
  await page.close();
  await session.send('Browser.setDownloadBehavior', { behavior: 'default' });
});

// --- Touch controls -----------------------------------------------------------------------------

// Animation frames that the test hands out itself: no game frame runs but those it steps.
function installManualFrames() {
  window.requestAnimationFrame = () => 0;
  window.cancelAnimationFrame = () => {};
}

// A phone upright (390 x 844 CSS pixels at 3 device pixels each) with a touch screen.
async function openPhone() {
  const page = await suite.browser.newPage();
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(e.message));
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await page.evaluateOnNewDocument(installManualFrames);
  await page.goto(suite.server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.quorvale && window.quorvale.limits, { timeout: 60000, polling: 100 });
  const touch = await page.createCDPSession();
  return { page, touch };
}

async function rect(page, id) {
  return page.evaluate((which) => {
    const r = document.getElementById(which).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2, radius: r.width / 2, shown: r.width > 0 };
  }, id);
}

const FRAMES = 60;

async function stepped(page, frames) {
  return page.evaluate((n) => { window.quorvale.step(n); return JSON.parse(window.quorvale.state()); }, frames);
}

test('on a phone the stick held right pushes the squid as the Right key does, the squid button releases one above it, another finger rains', { timeout: 300000 }, async () => {
  const { page, touch } = await openPhone();
  const hint = () => told(page);

  // Input from the page (keys, the pointer, the stick) is taken when a frame is shown and acts
  // from the next one: held before frame 0, it acts from frame 1, as "1 key-down 39" in a script.
  const byKey = await page.evaluate((n) => {
    window.quorvale.run('1 key-down 39\n');
    window.quorvale.step(n);
    return JSON.parse(window.quorvale.state());
  }, FRAMES);
  // The keyboard's own Right at the same moment is that too.
  await page.evaluate(() => window.quorvale.run(''));
  await page.keyboard.down('ArrowRight');
  const byKeyboard = await stepped(page, FRAMES);
  await page.keyboard.up('ArrowRight');
  assert.deepEqual(byKeyboard.player, byKey.player);
  const still = await page.evaluate((n) => {
    window.quorvale.run('');
    window.quorvale.step(n);
    return JSON.parse(window.quorvale.state());
  }, FRAMES);
  assert.ok(byKey.player.x - still.player.x > 20, `Right moved the squid only from ${still.player.x} to ${byKey.player.x}`);

  // The controls are not there until the first touch (on the title: nothing in the game).
  assert.equal((await hint()).stick, false, 'the stick shows before any touch');
  const title = await page.evaluate(() => { const r = document.querySelector('h1').getBoundingClientRect(); return { x: r.left + 10, y: r.top + 10 }; });
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...title, id: 9 }] });
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const shown = await hint();
  assert.equal(shown.stick, true, 'no stick after the first touch');
  assert.match(shown.how, /stick/);
  assert.doesNotMatch(shown.how, /Arrow keys/);
  assert.equal(shown.turn, true, 'upright, the page does not say that landscape shows more');
  // Upright, the picture takes the whole width.
  const box = await pictureBox(page);
  assert.equal(box.device.x, 0);
  assert.equal(box.device.width, box.device.canvas.width);

  // The stick pushed all the way right from frame 0 for the same frames.
  await page.evaluate(() => window.quorvale.run(''));
  const stick = await rect(page, 'stick');
  const right = { x: stick.x + stick.radius * 0.9, y: stick.y, id: 1 };
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [right] });
  const byStick = await stepped(page, FRAMES);
  assert.deepEqual(
    { player: byStick.player, scroll: byStick.scroll, squids: byStick.squid_positions },
    { player: byKey.player, scroll: byKey.scroll, squids: byKey.squid_positions },
    'the stick held right is the Right key held');

  // Another finger on the picture rains there while the stick is held.
  const at = onPicture(box, 700, 300);
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [right, { ...at, id: 2 }] });
  const rained = await stepped(page, 2);
  assert.ok(rained.balls > 0, 'no rain under the second finger');
  assert.ok(Math.abs(rained.ball_positions[0][0] - (rained.scroll[0] + 700)) < 6, `ball at ${rained.ball_positions[0]}`);
  assert.ok(rained.player.x > byStick.player.x, 'the stick stopped pushing when the second finger came');
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  assert.equal(await page.evaluate(() => document.getElementById('knob').style.transform), '', 'the stick was not let go');

  // The squid button: one squid, above the player's own as it is shown.
  await page.evaluate(() => window.quorvale.run(''));
  await stepped(page, 30);
  const button = await rect(page, 'squid');
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: button.x, y: button.y, id: 3 }] });
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const squid = await stepped(page, 3);
  assert.equal(squid.squids, 2, 'the squid button released no squid');
  const [sx, sy] = squid.squid_positions[squid.squid_positions.length - 1];
  assert.ok(Math.abs(sx - squid.player.x) < 40 && squid.player.y - sy > 100, `squid at ${sx}, ${sy}; player at ${squid.player.x}, ${squid.player.y}`);
  assert.equal(squid.balls, 0, 'the squid button rained');

  assert.deepEqual(page.problems, []);
  await page.close();
});

async function told(page) {
  return page.evaluate(() => ({
    how: document.getElementById('how').textContent,
    turn: getComputedStyle(document.getElementById('turn')).display !== 'none',
    stick: getComputedStyle(document.getElementById('stick')).display !== 'none',
  }));
}

test('without a touch the hint speaks of keys and no controls show; a phone held sideways is not asked to turn', { timeout: 120000 }, async () => {
  const page = await openGame(suite.browser, suite.server.url, { width: 1280, height: 800 });
  const desktop = await told(page);
  assert.match(desktop.how, /Arrow keys/);
  assert.equal(desktop.turn, false);
  assert.equal(desktop.stick, false);
  await page.close();

  const phone = await suite.browser.newPage();
  await phone.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await phone.goto(suite.server.url, { waitUntil: 'load' });
  const touch = await phone.createCDPSession();
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 20, y: 10, id: 1 }] });
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const sideways = await told(phone);
  assert.match(sideways.how, /stick/);
  assert.equal(sideways.stick, true);
  assert.equal(sideways.turn, false);
  await phone.close();
});
