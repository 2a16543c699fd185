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
