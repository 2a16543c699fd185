// A run on a map dropped onto the page, shared with the page's button, carries the tile sets and
// pictures dropped with it: the link replays in a fresh page (and natively) without the files. A
// map whose files a link cannot carry still plays, and Share says why in one line.
//
// QUORVALE_WEB_DIR is the built page (make web), QUORVALE_BINARY the native program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { openGame, pictureBox, onPicture } from './harness.mjs';
import { browserSuite } from './suite.mjs';

const suite = browserSuite('quorvale-share-dropped-test-');
const LEVELS_DIR = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'levels');
const level = (name) => fs.readFileSync(path.join(LEVELS_DIR, name));

// The shapes level with a tile set of its own: the built-in terrain-shapes.tsj renamed and moved
// into a folder (`tileset` as the map names it), its picture under a name of its own beside it, so
// that neither is a file the program has built in. The background's BACK1.tsj and its picture are
// dropped too, as the built-in files they are: a link leaves those out.
function ownMap(tileset) {
  const map = JSON.parse(level('shapes.tmj'));
  const entry = map.tilesets.find((t) => t.source === 'terrain-shapes.tsj');
  assert.ok(entry, 'shapes.tmj names terrain-shapes.tsj');
  entry.source = tileset;
  const tiles = JSON.parse(level('terrain-shapes.tsj'));
  tiles.image = 'own-rock.png';
  return [
    ['own.tmj', Buffer.from(JSON.stringify(map))],
    [path.basename(tileset), Buffer.from(JSON.stringify(tiles))],
    ['own-rock.png', level('terrain.png')],
    ['BACK1.tsj', level('BACK1.tsj')],
    ['BACK1TileSet.png', level('BACK1TileSet.png')],
  ];
}

// Plays the files as a drop does; answers the state's level, or the page's one line why not.
async function play(page, files) {
  return page.evaluate(async (given) => {
    const list = given.map(([name, bytes]) => new File([new Uint8Array(bytes)], name));
    try {
      await window.quorvale.playFiles(list);
    } catch (e) {
      return `refused: ${e.message}`;
    }
    return JSON.parse(window.quorvale.state()).level;
  }, files.map(([name, bytes]) => [name, Array.from(bytes)]));
}

function native(args) {
  const run = spawnSync(suite.binary, args, { encoding: 'utf8', timeout: 300000 });
  assert.equal(run.status, 0, `native run failed: ${run.stderr}`);
  return run.stdout;
}

test('a run on a dropped map with its own tile set replays from its link alone', { timeout: 300000 }, async () => {
  const page = await openGame(suite.browser, suite.server.url);
  assert.equal(await play(page, ownMap('tiles/own-rock.tsj')), 'own.tmj');
  // Rain under the pointer for a while, live, as a person makes a run.
  const box = await pictureBox(page);
  const at = onPicture(box, 520, 120);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.waitForFunction(() => window.quorvale.frames() >= 60, { timeout: 60000, polling: 50 });
  await page.mouse.up();
  const shared = await page.evaluate(() => {
    document.getElementById('share').click();
    return { address: location.href, state: JSON.parse(window.quorvale.state()), note: document.getElementById('note').textContent };
  });
  assert.match(shared.address, /#run=Q2\.[^#]*\.P[A-Za-z0-9_-]+\.F\d+\./, `a link carrying files: ${shared.address.slice(0, 120)}`);
  assert.ok(shared.state.balls > 0, `it rained: ${shared.state.balls} balls`);
  assert.deepEqual(page.problems, []);
  await page.close();

  // A fresh page knows nothing of the drop: the link alone brings the map, its tile set and picture.
  const fresh = await openGame(suite.browser, shared.address);
  const end = await fresh.evaluate(async () => {
    const q = window.quorvale;
    const start = q.replaying();
    if (!start) return { error: document.getElementById('note').textContent };
    q.seek(start.frames);
    while (q.replaying().frame < start.frames) await new Promise((resolve) => setTimeout(resolve, 20));
    return { replay: q.replaying(), state: JSON.parse(q.state()) };
  });
  assert.equal(end.error, undefined, `the link did not replay: ${end.error}`);
  assert.equal(end.state.level, 'own.tmj');
  assert.equal(end.replay.diverged, null, 'the replayed world differs from the link');
  assert.equal(end.state.balls, shared.state.balls);
  assert.deepEqual(fresh.problems, []);
  await fresh.close();

  // The native program replays the same link to the same end.
  const replay = JSON.parse(native(['--headless', '--state', '-', '--replay', shared.address]));
  assert.equal(replay.level, 'own.tmj');
  assert.equal(replay.replay_diverged, null);
});

test('a dropped map naming a file above its folder plays, and Share says in one line why no link', { timeout: 300000 }, async () => {
  const page = await openGame(suite.browser, suite.server.url);
  // The drop finds files by name, so the map plays; a link could not place the file above the map.
  assert.equal(await play(page, ownMap('../own-rock.tsj')), 'own.tmj');
  await page.waitForFunction(() => window.quorvale.frames() >= 5, { timeout: 60000, polling: 50 });
  const why = await page.evaluate(() => {
    try {
      window.quorvale.share();
      return 'shared';
    } catch (e) {
      return e.message;
    }
  });
  assert.match(why, /^'own\.tmj': it names '\.\.\/own-rock\.tsj', which a link cannot carry/);
  assert.ok(!why.includes('\n'), why);
  assert.equal(JSON.parse(await page.evaluate(() => window.quorvale.state())).level, 'own.tmj');
  assert.deepEqual(page.problems, []);
  await page.close();
});
