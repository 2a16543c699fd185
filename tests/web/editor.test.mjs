// The level editor in the page, in Debian's Chromium (headless): E opens it, a real left-button
// press paints a cell and Ctrl+Z takes it back; the browser's own Ctrl+S, Ctrl+Z and Tab do not
// act while the game has the focus (the focus stays on the game); on a Mac, Cmd does what Ctrl
// does; a tab with unsaved edits asks before it closes; Ctrl+S downloads the map with its tile
// sets and pictures, and the native program plays the downloaded map.
//
// QUORVALE_WEB_DIR is the built page (make web), QUORVALE_BINARY the native program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { openGame, pictureBox, onPicture } from './harness.mjs';
import { browserSuite } from './suite.mjs';
import { readPng } from './png.mjs';

const suite = browserSuite('quorvale-editor-test-');
const { binary: BINARY, work } = suite;

async function stateOf(page) {
  return JSON.parse(await page.evaluate(() => window.quorvale.state()));
}

async function until(page, what, test) {
  await page.waitForFunction(test, { timeout: 60000 });
  return stateOf(page);
}

// Every keydown the page sees, after the game's own handlers: its code, Ctrl, and whether the
// browser's default action was prevented.
function watchKeys() {
  window.__keys = [];
  window.addEventListener('keydown', (e) => {
    window.__keys.push({ code: e.code, ctrl: e.ctrlKey, prevented: e.defaultPrevented });
  });
}

async function keysSeen(page) {
  return page.evaluate(() => window.__keys.splice(0));
}

// Waits until the game has run `count` more frames: the game reads held buttons once a frame.
async function framesLater(page, count) {
  const from = await page.evaluate(() => window.quorvale.frames());
  await page.waitForFunction((n) => window.quorvale.frames() >= n, { timeout: 60000 }, from + count);
}

async function ctrlPress(page, code) {
  await page.keyboard.down('Control');
  await page.keyboard.press(code);
  await page.keyboard.up('Control');
}

// The editor opened, and one cell of open air (row 18 of level 0 at the view's start) painted by
// a click.
async function paintOneCell(page) {
  const box = await pictureBox(page);
  await page.keyboard.press('KeyE');
  await until(page, 'the editor on', () => JSON.parse(window.quorvale.state()).editing === true);
  const over = onPicture(box, 204, 444);
  await page.mouse.move(over.x, over.y);
  await page.mouse.down();
  await page.mouse.up();
  await until(page, 'a cell painted', () => JSON.parse(window.quorvale.state()).edited_cells === 1);
}

// The maps among the downloads once `count` of them have come (or a minute has passed), and a
// second more for the files they name.
async function downloadedMaps(done, count) {
  const maps = () => done.filter((d) => d.name && d.name.endsWith('.tmj'));
  const deadline = Date.now() + 60000;
  while (maps().length < count && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return maps();
}

// The browser's downloads into `dir`, as they complete: { name, file }.
async function watchDownloads(dir) {
  const session = await suite.browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, eventsEnabled: true });
  const names = new Map();
  const done = [];
  session.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
  session.on('Browser.downloadProgress', (e) => {
    if (e.state === 'completed') done.push({ name: names.get(e.guid), state: e.state });
    if (e.state === 'canceled') done.push({ name: names.get(e.guid), state: e.state });
  });
  return { session, done };
}

test('E opens the editor in the page; a real press paints, Ctrl+Z undoes, and Ctrl+Z and Tab stay the game\'s', { timeout: 300000 }, async () => {
  const page = await openGame(suite.browser, suite.server.url);
  await page.evaluate(watchKeys);
  await page.focus('canvas');
  const box = await pictureBox(page);

  await page.keyboard.press('KeyE');
  let state = await until(page, 'the editor on', () => JSON.parse(window.quorvale.state()).editing === true);
  assert.equal(state.edit_layer, 'foreground');
  assert.equal(state.edited_cells, 0);

  // Row 18 of level 0 at the view's start is open air: one cell painted under the pointer.
  const over = onPicture(box, 204, 444);
  await page.mouse.move(over.x, over.y);
  await page.mouse.down();
  await page.mouse.up();
  state = await until(page, 'a cell painted', () => JSON.parse(window.quorvale.state()).edited_cells > 0);
  assert.equal(state.edited_cells, 1);

  await ctrlPress(page, 'KeyZ');
  state = await until(page, 'undone', () => JSON.parse(window.quorvale.state()).edited_cells === 0);

  await page.keyboard.press('Tab');
  state = await until(page, 'the bounds layer', () => JSON.parse(window.quorvale.state()).edit_layer === 'bounds');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas', 'Tab must not move the focus');

  const keys = await keysSeen(page);
  const seen = (code, ctrl) => keys.find((k) => k.code === code && k.ctrl === ctrl);
  assert.equal(seen('KeyZ', true)?.prevented, true, 'Ctrl+Z must not reach the browser');
  assert.equal(seen('Tab', false)?.prevented, true, 'Tab must not reach the browser');
  assert.equal(seen('KeyE', false)?.prevented, false, 'E is a letter the browser may have');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('On a Mac, Cmd does what Ctrl does: Cmd+Z undoes a painted cell and stays the game\'s', { timeout: 300000 }, async () => {
  const onMac = () => Object.defineProperty(Navigator.prototype, 'platform', { get: () => 'MacIntel' });
  const page = await openGame(suite.browser, suite.server.url, { beforeLoad: onMac });
  await page.evaluate(watchKeys);
  await page.focus('canvas');
  await paintOneCell(page);

  await page.keyboard.down('Meta');
  await page.keyboard.press('KeyZ');
  await page.keyboard.up('Meta');
  await until(page, 'undone', () => JSON.parse(window.quorvale.state()).edited_cells === 0);
  const keys = await keysSeen(page);
  assert.equal(keys.find((k) => k.code === 'KeyZ')?.prevented, true, 'Cmd+Z must not reach the browser');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// A tab holding unsaved edits asks the browser's own question before it closes; one with none
// closes at once. Puppeteer's close with runBeforeUnload lets the page ask.
test('A tab with unsaved edits asks before it closes; without edits it does not', { timeout: 300000 }, async () => {
  for (const edited of [false, true]) {
    const page = await openGame(suite.browser, suite.server.url);
    await page.focus('canvas');
    if (edited) await paintOneCell(page);
    // Chromium lets a page ask only once it has had a gesture from the person: the painting click
    // is one; the untouched page gets a key press that the game ignores.
    if (!edited) await page.keyboard.press('KeyQ');
    const asked = [];
    page.on('dialog', async (dialog) => {
      asked.push(dialog.type());
      await dialog.accept();
    });
    const closed = new Promise((resolve) => page.once('close', resolve));
    await page.close({ runBeforeUnload: true });
    await Promise.race([closed, new Promise((resolve) => setTimeout(resolve, 10000))]);
    assert.deepEqual(asked, edited ? ['beforeunload'] : [], edited ? 'unsaved edits' : 'nothing edited');
  }
});

test('Ctrl+S in the page downloads the map, its tile sets and pictures, and the native program plays the map', { timeout: 300000 }, async () => {
  const downloads = path.join(work, 'downloads');
  fs.mkdirSync(downloads);
  const { session, done } = await watchDownloads(downloads);
  const page = await openGame(suite.browser, suite.server.url);
  await page.evaluate(watchKeys);
  await page.focus('canvas');
  const box = await pictureBox(page);
  await page.keyboard.press('KeyE');
  await until(page, 'the editor on', () => JSON.parse(window.quorvale.state()).editing === true);
  // A stroke of bricks along row 18, cells 4 to 12.
  const from = onPicture(box, 108, 444), to = onPicture(box, 300, 444);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await framesLater(page, 2);
  for (let i = 1; i <= 4; ++i) {
    await page.mouse.move(from.x + (to.x - from.x) * i / 4, from.y);
    await framesLater(page, 1);
  }
  await page.mouse.up();
  const painted = await until(page, 'painted', () => JSON.parse(window.quorvale.state()).edited_cells >= 9);
  assert.equal(painted.edited_cells, 9);

  await ctrlPress(page, 'KeyS');
  const keys = await keysSeen(page);
  assert.equal(keys.find((k) => k.code === 'KeyS' && k.ctrl)?.prevented, true, 'Ctrl+S must not open the browser\'s save');
  const [map] = await downloadedMaps(done, 1);
  assert.ok(map, `a map was downloaded: ${JSON.stringify(done)}`);
  assert.match(map.name, /^quorvale-level-\d{8}-\d{6}\.tmj$/);
  assert.deepEqual(done.filter((d) => d.state !== 'completed'), [], 'no download was cancelled');
  const tiled = JSON.parse(fs.readFileSync(path.join(downloads, map.name), 'utf8'));
  assert.equal(tiled.type, 'map');
  assert.ok(tiled.layers.length >= 2 && tiled.tilesets.length >= 2, 'layers and tile sets');
  // Named after the map, as the desktop names them: no download takes a name of its own choosing.
  const stem = map.name.slice(0, -'.tmj'.length) + '-';
  for (const { source } of tiled.tilesets) {
    assert.ok(source.startsWith(stem), `${source} is named after ${map.name}`);
    const set = JSON.parse(fs.readFileSync(path.join(downloads, source), 'utf8'));
    assert.ok(set.image.startsWith(stem), `${set.image} is named after ${map.name}`);
    assert.equal(set.type, 'tileset', source);
    const picture = readPng(path.join(downloads, set.image));
    assert.equal(picture.width, set.imagewidth, set.image);
  }

  // The downloaded map, played natively, holds the stroke: painted again, it changes nothing.
  const script = path.join(work, 'stroke.txt');
  fs.writeFileSync(script, '5 key-down 69\n6 key-up 69\n10 mouse-move 108 444\n11 mouse-down 1\n' +
    '12 mouse-move 300 444\n13 mouse-up 1\n');
  const run = spawnSync(BINARY, ['--headless', '--frames', '20', '--input', script, '--state', '-', '--level',
    path.join(downloads, map.name)], { encoding: 'utf8', timeout: 300000 });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(JSON.parse(run.stdout).edited_cells, 0);
  assert.deepEqual(page.problems, []);
  await page.close();
  await session.detach();
});

// The browser renames a second download of a name ("map (1).tmj"), and a map so renamed would name
// the first save's tile sets and pictures. Two saves in one second (the page's clock held still)
// must come as two maps, each with files of its own under the names it gives them.
test('Two saves of a built-in level in the same second download two maps, neither renamed', { timeout: 300000 }, async () => {
  const downloads = path.join(work, 'downloads-twice');
  fs.mkdirSync(downloads);
  const { session, done } = await watchDownloads(downloads);
  const stillClock = () => { const now = Date.now(); Date.now = () => now; };
  const page = await openGame(suite.browser, suite.server.url, { beforeLoad: stillClock });
  await page.focus('canvas');
  await paintOneCell(page);

  await ctrlPress(page, 'KeyS');
  await downloadedMaps(done, 1);
  await ctrlPress(page, 'KeyS');
  const names = (await downloadedMaps(done, 2)).map((d) => d.name).sort();
  assert.equal(names.length, 2, JSON.stringify(done));
  assert.match(names[0], /^quorvale-level-\d{8}-\d{6}-2\.tmj$/);
  assert.equal(names[1], names[0].replace(/-2\.tmj$/, '.tmj'));
  assert.deepEqual(fs.readdirSync(downloads).filter((f) => / \(\d+\)/.test(f)), [], 'no download was renamed');
  for (const name of names) {
    const tiled = JSON.parse(fs.readFileSync(path.join(downloads, name), 'utf8'));
    for (const { source } of tiled.tilesets) {
      assert.ok(source.startsWith(name.slice(0, -'.tmj'.length) + '-'), `${source} belongs to ${name}`);
      assert.ok(fs.existsSync(path.join(downloads, source)), source);
    }
  }
  assert.deepEqual(page.problems, []);
  await page.close();
  await session.detach();
});
