// Shared runs between the page and the native program, in Debian's Chromium (headless): a run
// shared in the page (its Share button) replays natively to the same world, a link made natively
// with --share replays in the page to the same world, and a malformed or oversized link gets its
// one-line message. The runs stay short (90 frames): long enough for rain, a squid and steering,
// short of where the two builds' worlds still part today; nothing here depends on the length.
//
// QUORVALE_WEB_DIR is the built page (make web), QUORVALE_BINARY the native program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { openGame } from './harness.mjs';
import { browserSuite } from './suite.mjs';

const suite = browserSuite('quorvale-share-test-');
const { binary: BINARY, work } = suite;

const FRAMES = 90;
const SCRIPT = '0 mouse-move 600 200\n2 mouse-down 1\n40 mouse-up 1\n45 mouse-move 700 300\n' +
  '45 mouse-down 2\n46 mouse-up 2\n50 key-down 39\n80 key-up 39\n';

function native(args) {
  const run = spawnSync(BINARY, args, { encoding: 'utf8', timeout: 300000 });
  assert.equal(run.status, 0, `native run failed: ${run.stderr}`);
  return run.stdout;
}

// The world's part of a state: what the link's hash covers.
function world(state) {
  const { scroll, background_scroll, balls, squids, tentacles, segments, ball_positions, squid_positions,
    segment_positions, player } = state;
  return { scroll, background_scroll, balls, squids, tentacles, segments, ball_positions, squid_positions,
    segment_positions, player };
}

async function stepTo(page, frames) {
  await page.evaluate((n) => {
    while (window.quorvale.frames() < n) window.quorvale.step(Math.min(60, n - window.quorvale.frames()));
  }, frames);
}

test('a run shared with the page\'s button replays natively to the same world', async () => {
  const page = await openGame(suite.browser, suite.server.url);
  // The run, its frames, the button's click and the state in one task: no frame of the page's own
  // runs between them.
  const { address, state } = await page.evaluate((script, n) => {
    window.quorvale.run(script);
    while (window.quorvale.frames() < n) window.quorvale.step(Math.min(60, n - window.quorvale.frames()));
    document.getElementById('share').click();
    return { address: location.href, state: window.quorvale.state() };
  }, SCRIPT, FRAMES);
  const pageState = JSON.parse(state);
  // Made by the page, the link names the program's version, as the native program's does.
  const version = native(['--version']).trim().replace(/^quorvale /, '').replaceAll('.', '_');
  assert.match(address, new RegExp(`#run=Q2\\.V${version}\\.Llevel0\\.F90\\.H[0-9a-f]{16}\\.S[A-Za-z0-9_-]+$`));
  const shown = await page.evaluate(() => document.getElementById('shared').textContent);
  const link = address.slice(address.indexOf('#run=') + 5);
  assert.ok(shown.startsWith(`Link: ${link.length} characters`), shown);
  const replay = JSON.parse(native(['--headless', '--state', '-', '--replay', address]));
  assert.equal(replay.replay_diverged, null, 'the native world differs from the page\'s hash');
  assert.equal(replay.replay_made_by, version.replaceAll('_', '.'));
  assert.equal(replay.frame, pageState.frame);
  assert.deepEqual(world(replay), world(pageState));
  assert.ok(pageState.balls >= 38, `it rained: ${pageState.balls} balls`);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a link made natively replays in the page from its address to the same world', async () => {
  const file = path.join(work, 'run.txt');
  fs.writeFileSync(file, SCRIPT);
  const link = native(['--share', file, '--frames', String(FRAMES)]).trim();
  const want = JSON.parse(native(['--headless', '--state', '-', '--input', file, '--frames', String(FRAMES)]));
  const page = await openGame(suite.browser, `${suite.server.url}#run=${link}`);
  // It plays at normal speed from frame 0, with the replay's bar under the picture.
  const start = await page.evaluate(() => window.quorvale.replaying());
  assert.ok(start && start.frames === FRAMES && start.frame < 30, JSON.stringify(start));
  assert.equal(await page.evaluate(() => document.getElementById('replay').classList.contains('on')), true);
  await stepTo(page, FRAMES);
  // At its end the replay holds: more steps run no frame.
  await page.evaluate(() => window.quorvale.step(10));
  const end = await page.evaluate(() => window.quorvale.replaying());
  assert.deepEqual(end, { frame: FRAMES, frames: FRAMES, diverged: null });
  const got = JSON.parse(await page.evaluate(() => window.quorvale.state()));
  assert.deepEqual(world(got), world(want));
  // Dragged back to frame 30 and on to the end, the world is the same again.
  assert.equal(await page.evaluate(() => window.quorvale.seek(30)), 30);
  assert.equal(await page.evaluate((n) => window.quorvale.seek(n), FRAMES), FRAMES);
  assert.deepEqual(world(JSON.parse(await page.evaluate(() => window.quorvale.state()))), world(want));
  // Taken over, the run goes on past the link's end under the page's own input.
  const taken = await page.evaluate(() => {
    const before = window.quorvale.frames();
    window.quorvale.takeOver();
    window.quorvale.step(10);
    return { ran: window.quorvale.frames() - before, replaying: window.quorvale.replaying() };
  });
  assert.deepEqual(taken, { ran: 10, replaying: null });
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a malformed or oversized link is refused with one clear line', async () => {
  const cases = [
    ['Q1.Llevel0.F90', 'cut short'],
    ['Q1.Llevel0.F90.H0000000000000000.S$$$', 'stray character'],
    ['Q7.Llevel0.F90.H0000000000000000.SeNo', 'format 7'],
  ];
  for (const [link, says] of cases) {
    const page = await openGame(suite.browser, `${suite.server.url}#run=${link}`);
    const note = await page.evaluate(() => document.getElementById('note').textContent);
    assert.ok(note.startsWith('This link cannot be played: ') && note.includes(says), note);
    assert.equal(await page.evaluate(() => window.quorvale.replaying()), null);
    assert.equal(await page.evaluate(() => window.quorvale.running()), true, 'the page plays on');
    await page.close();
  }
  const page = await openGame(suite.browser, suite.server.url);
  const error = await page.evaluate(() => {
    try {
      window.quorvale.replay('Q'.repeat(2 * 1024 * 1024 + 1));
      return '';
    } catch (e) {
      return e.message;
    }
  });
  assert.match(error, /at most 2097152/);
  await page.close();
});

// A link's text made here: the level, a frame count, a hash that is never compared (the runs end
// before their link does) and the packed script's bytes (docs/sharing.md).
function linkOf(level, frames, packedScript) {
  const script = zlib.deflateSync(Buffer.from(packedScript), { level: 9 }).toString('base64url');
  return `Q1.L${level}.F${frames}.H${'0'.repeat(16)}.S${script}`;
}
// key-down 27 (Esc) at frame 40: kind 0, a gap of 15 or more with the rest (25) after it, the code.
const ESC_AT_40 = [0xf0, 25, 27];

// A fresh run's first frame, played and read back in one task (no frame of the page's own runs
// between), as its FNV-1a worked out in the page (the frame is 3 MB).
async function firstFrameHash(page) {
  return page.evaluate(() => {
    window.quorvale.run('');
    window.quorvale.step(1);
    let hash = 0x811c9dc5;
    for (const byte of window.quorvale.frame()) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
    return hash;
  });
}

test('a well-formed link naming a level the page lacks gets its one-line message', async () => {
  const page = await openGame(suite.browser, `${suite.server.url}#run=${linkOf('nosuchlevel', 90, ESC_AT_40)}`);
  const note = await page.evaluate(() => document.getElementById('note').textContent);
  assert.equal(note, 'This link cannot be played: nosuchlevel: no such built-in level');
  assert.equal(await page.evaluate(() => window.quorvale.replaying()), null);
  assert.equal(await page.evaluate(() => window.quorvale.running()), true, 'the page plays on');
  // Given to the page's function, the same link answers the same line.
  const thrown = await page.evaluate((link) => {
    try {
      window.quorvale.replay(link);
      return '';
    } catch (e) {
      return e.message;
    }
  }, linkOf('nosuchlevel', 90, ESC_AT_40));
  assert.match(thrown, /nosuchlevel: no such built-in level/);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a quit met while seeking ends the run there and the page draws on', async () => {
  const page = await openGame(suite.browser, suite.server.url);
  const firstFrame = await firstFrameHash(page);
  // Esc is read in frame 40: the seek stops with 40 frames done and the run ends in order.
  const seek = await page.evaluate((link) => {
    window.quorvale.replay(link);
    const reached = window.quorvale.seek(80);
    return { reached, running: window.quorvale.running(), frame: JSON.parse(window.quorvale.state()).frame };
  }, linkOf('level0', 90, ESC_AT_40));
  assert.deepEqual(seek, { reached: 40, running: false, frame: 40 });
  // The next run is drawn: nothing of the seek's unseen frames is left switched on.
  assert.equal(await firstFrameHash(page), firstFrame);
  assert.deepEqual(page.problems, []);
  await page.close();
});
