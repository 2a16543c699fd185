// The browser build in Debian's Chromium (headless, software WebGL2), against the native build:
// the first frame, a scripted run, real pointer and key input through the letterbox, the end of a
// run on Esc, the fixed game step at a 120 Hz display, the message where ?renderer=gl finds no WebGL2, and
// the page's script and step functions under hostile input (the same answers as --input for the
// same bytes, scripts up to and over the size limit, bad frame counts); the sound's start on the
// first input, its keys and the settings the page keeps; the levels the page plays (built-in ones
// by address and by run(), a dropped Tiled map, and the one line for a bad one); the storm script's
// states at every 1,000th frame, byte for byte the native program's.
//
// QUORVALE_WEB_DIR is the built page (make web), QUORVALE_BINARY the native program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, openGame, pictureBox, onPicture } from './harness.mjs';
import { browserSuite } from './suite.mjs';
import { readPng, matchingShare } from './png.mjs';

const suite = browserSuite('quorvale-web-test-');
const { binary: BINARY, work } = suite;

// Runs the native program headless; answers its standard output.
function native(args) {
  const run = spawnSync(BINARY, ['--headless', ...args], { encoding: 'utf8', timeout: 300000 });
  assert.equal(run.status, 0, `native run failed: ${run.stderr}`);
  return run.stdout;
}

function nativeState(script) {
  const file = path.join(work, 'script.txt');
  fs.writeFileSync(file, script);
  return JSON.parse(native(['--input', file, '--state', '-']));
}

// Runs a script in the page from its start to its "close", a few frames per task.
async function pageState(page, script) {
  await page.evaluate((text) => window.quorvale.run(text), script);
  await page.waitForFunction(() => {
    if (window.quorvale.running()) window.quorvale.step(10);
    return !window.quorvale.running();
  }, { timeout: 300000, polling: 'raf' });
  return JSON.parse(await page.evaluate(() => window.quorvale.state()));
}

test('the page loads without errors and its first frames are the native ones', async () => {
  const page = await openGame(suite.browser, suite.server.url);
  console.log(`# load to first frame: ${(await page.evaluate(() => window.quorvale.firstFrameMs)).toFixed(0)} ms`);
  // The first frame of a fresh start, read back before anything else runs, is drawn whole; by
  // the twelfth the level's tiles are copied from the frames before while the camera rests.
  for (const frames of [1, 12]) {
    const frame = await page.evaluate((n) => {
      window.quorvale.run('');
      window.quorvale.step(n);
      return Array.from(window.quorvale.frame());
    }, frames);
    const shot = path.join(work, `frame${frames}.png`);
    native(['--frames', String(frames), '--screenshot', shot]);
    const expected = readPng(shot);
    assert.equal(expected.width * expected.height * 4, frame.length);
    const share = matchingShare(Buffer.from(frame), expected.rgba, 8);
    const exact = matchingShare(Buffer.from(frame), expected.rgba, 0);
    console.log(`# frame ${frames}: ${(share * 100).toFixed(3)} % of pixels within 8 of the native frame, ` +
      `${(exact * 100).toFixed(3)} % identical`);
    assert.ok(share >= 0.995, `frame ${frames}: only ${(share * 100).toFixed(3)} % of the pixels match`);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

// Rain, a squid released, steering right and up, more rain.
const EVENTS = `
0 mouse-move 600 200
5 mouse-down 1
40 mouse-up 1
60 mouse-move 700 300
60 mouse-down 2
61 mouse-up 2
80 key-down 39
140 key-up 39
150 key-down 38
170 key-up 38
200 mouse-move 300 150
200 mouse-down 1
230 mouse-up 1
`;

function upTo(frame) {
  const kept = EVENTS.trim().split('\n').filter((line) => Number(line.split(' ')[0]) < frame);
  return `${kept.join('\n')}\n${frame - 1} close\n`;
}

function assertNear(actual, expected, tolerance, what) {
  assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} vs ${expected}`);
}

test('a scripted run gives the native run\'s lists, counts, text and positions', async () => {
  const page = await openGame(suite.browser, suite.server.url);
  const differences = [];
  for (const frames of [60, 120, 300]) {
    const script = upTo(frames);
    const want = nativeState(script);
    const got = await pageState(page, script);
    assert.equal(got.frame, frames);
    for (const key of ['frame', 'balls', 'squids', 'tentacles', 'segments']) assert.equal(got[key], want[key], key);
    assert.equal(got.ball_positions.length, want.ball_positions.length);
    assert.equal(got.squid_positions.length, want.squid_positions.length);
    assert.deepEqual(got.hud.slice(0, 2), want.hud.slice(0, 2));
    assert.equal(got.player.alive, want.player.alive);
    const positions = (s) => [...s.ball_positions, ...s.squid_positions, [s.player.x, s.player.y]];
    const mine = positions(got), theirs = positions(want);
    let largest = 0;
    mine.forEach((p, i) => { largest = Math.max(largest, Math.abs(p[0] - theirs[i][0]), Math.abs(p[1] - theirs[i][1])); });
    differences.push(`${frames} frames: largest position difference ${largest.toFixed(4)} px` +
      (JSON.stringify(got) === JSON.stringify({ ...want, hud: [...want.hud.slice(0, 2), got.hud[2]] }) ? ' (identical)' : ''));
    if (frames <= 120) {
      mine.forEach((p, i) => {
        assertNear(p[0], theirs[i][0], 0.5, `x of position ${i}`);
        assertNear(p[1], theirs[i][1], 0.5, `y of position ${i}`);
      });
    }
  }
  for (const line of differences) console.log(`# ${line}`);
  assert.deepEqual(page.problems, []);
  await page.close();
});

async function stateOf(page) {
  return JSON.parse(await page.evaluate(() => window.quorvale.state()));
}

async function framesLater(page, count) {
  const from = await page.evaluate(() => window.quorvale.frames());
  await page.waitForFunction((n) => window.quorvale.frames() >= n, { timeout: 120000 }, from + count);
}

test('a real pointer press rains balls at the pointer through the letterbox; an arrow key moves the player', async () => {
  // A window smaller than the game: the picture is scaled down and centred in the canvas.
  const page = await openGame(suite.browser, suite.server.url, { width: 900, height: 700 });
  await page.evaluate(() => window.quorvale.run(''));
  await framesLater(page, 3);
  const box = await pictureBox(page);
  assert.ok(box.width < 1000 && Math.abs(box.width / box.height - 4 / 3) < 0.01, `picture box ${JSON.stringify(box)}`);
  // Paused, the button held and one frame stepped with N: exactly one ball is dropped at the pointer
  // and has fallen one frame, however late this machine hands the page its animation frames.
  // The browser reports the pointer in whole CSS pixels, and a CSS pixel here is more than a
  // frame pixel: the pointer is put at the centre of the CSS pixel over frame pixel (512, 300),
  // and the ball must land in the frame pixel under that centre.
  await page.keyboard.press('KeyP');
  await page.waitForFunction(() => JSON.parse(window.quorvale.state()).paused === true, { timeout: 60000 });
  const near = onPicture(box, 512, 300);
  const over = { x: Math.floor(near.x) + 0.5, y: Math.floor(near.y) + 0.5 };
  const target = { x: Math.floor((over.x - box.left) * 1024 / box.width), y: Math.floor((over.y - box.top) * 768 / box.height) };
  assert.ok(Math.abs(target.x - 512) <= 1 && Math.abs(target.y - 300) <= 1, `target ${JSON.stringify(target)}`);
  await page.mouse.move(over.x, over.y);
  await page.mouse.down();
  await page.keyboard.press('KeyN');
  await page.waitForFunction(() => JSON.parse(window.quorvale.state()).balls > 0, { timeout: 60000 });
  await page.mouse.up();
  const rained = await stateOf(page);
  assert.equal(rained.balls, 1, 'one stepped frame drops one ball');
  const [bx, by] = rained.ball_positions[0];
  // One frame of fall from rest under 600 px/s² is at most 600 / 60² ≈ 0.17 px.
  assertNear(bx, rained.scroll[0] + target.x, 0.5, 'ball x');
  assert.ok(by >= rained.scroll[1] + target.y && by <= rained.scroll[1] + target.y + 0.5, `ball y ${by}`);
  await page.keyboard.press('KeyP');
  await page.waitForFunction(() => JSON.parse(window.quorvale.state()).paused === false, { timeout: 60000 });

  const prevented = page.evaluate(() => new Promise((resolve) => {
    window.addEventListener('keydown', (e) => resolve(e.defaultPrevented), { once: true });
  }));
  const before = (await stateOf(page)).player.x;
  await page.keyboard.down('ArrowRight');
  assert.equal(await prevented, true, 'the arrow key must not scroll the page');
  await framesLater(page, 30);
  await page.keyboard.up('ArrowRight');
  const after = (await stateOf(page)).player.x;
  assert.ok(after - before > 20, `the player moved from ${before} to ${after}`);

  const menu = await page.evaluate(() => !document.getElementById('canvas').dispatchEvent(
    new MouseEvent('contextmenu', { bubbles: true, cancelable: true })));
  assert.equal(menu, true, 'the context menu must not open on the canvas');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('the sound starts with the first key press; M mutes, - and + step the volume, and the page remembers them', async () => {
  const page = await openGame(suite.browser, suite.server.url);
  await page.evaluate(() => window.localStorage.clear());
  await page.evaluate(() => window.quorvale.run(''));
  await framesLater(page, 3);
  assert.equal(await page.evaluate(() => window.quorvale.sound()), 'waiting', 'no sound before any input');
  // The first key press starts it; a ball dropped by script keeps the mixer fed meanwhile.
  await page.keyboard.press('KeyM');
  await page.waitForFunction(() => window.quorvale.sound() === 'running', { timeout: 60000 });
  await page.waitForFunction(() => JSON.parse(window.quorvale.state()).muted === true, { timeout: 60000 });
  await page.keyboard.press('Minus');
  await page.keyboard.press('Minus');
  await page.keyboard.press('Equal');
  await page.waitForFunction(() => JSON.parse(window.quorvale.state()).volume === 7, { timeout: 60000 });
  await framesLater(page, 2);
  const kept = await page.evaluate(() => window.localStorage.getItem('quorvale.settings'));
  assert.match(kept, /volume = 7/);
  assert.match(kept, /muted = true/);
  // Unmuted again, and read back by the next visit's live run (the page keeps the volume and mute).
  await page.keyboard.press('KeyM');
  await page.waitForFunction(() => JSON.parse(window.quorvale.state()).muted === false, { timeout: 60000 });
  await framesLater(page, 2);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.quorvale && window.quorvale.firstFrameMs !== null, { timeout: 60000 });
  const again = await stateOf(page);
  assert.equal(again.volume, 7);
  assert.equal(again.muted, false);
  // A scripted run neither reads nor writes them: the defaults, and the storage left alone.
  const scripted = await pageState(page, '0 key-down 77\n1 key-up 77\n2 close\n');
  assert.equal(scripted.volume, 8);
  assert.equal(scripted.muted, true);
  assert.match(await page.evaluate(() => window.localStorage.getItem('quorvale.settings')), /muted = false/);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('on a touch screen one finger rains balls and a two-finger tap releases a squid', async () => {
  const page = await openGame(suite.browser, suite.server.url);
  const touch = await page.createCDPSession();
  await touch.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await page.evaluate(() => window.quorvale.run(''));
  await framesLater(page, 3);
  const box = await pictureBox(page);
  const at = (x, y) => onPicture(box, x, y);

  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(600, 250)] });
  await page.waitForFunction(() => JSON.parse(window.quorvale.state()).balls > 0, { timeout: 60000 });
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const rained = await stateOf(page);
  assertNear(rained.ball_positions[0][0], rained.scroll[0] + 600, 6, 'ball x');

  const squids = rained.squids;
  // A tap of 100 ms by the events' own clock: a loaded machine may deliver them further apart.
  const tapAt = Date.now() / 1000;
  await touch.send('Input.dispatchTouchEvent',
    { type: 'touchStart', touchPoints: [at(300, 200), at(500, 300)], timestamp: tapAt });
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [], timestamp: tapAt + 0.1 });
  await page.waitForFunction((n) => JSON.parse(window.quorvale.state()).squids > n, { timeout: 60000 }, squids);
  const released = await stateOf(page);
  const squid = released.squid_positions[released.squid_positions.length - 1];
  assertNear(squid[0], released.scroll[0] + 400, 40, 'squid x');  // between the fingers
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('Esc ends the run with its state kept, and any key restarts it', async () => {
  const page = await openGame(suite.browser, suite.server.url);
  await page.evaluate(() => window.quorvale.run(''));
  await framesLater(page, 5);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.quorvale.running(), { timeout: 60000 });
  const ended = await stateOf(page);
  assert.equal(ended.frame, await page.evaluate(() => window.quorvale.frames()));
  assert.equal(ended.squids, 1);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('ended')).display !== 'none', { timeout: 10000 });
  await page.keyboard.press('KeyA');
  await page.waitForFunction(() => window.quorvale.running(), { timeout: 10000 });
  assert.ok((await page.evaluate(() => window.quorvale.frames())) < ended.frame + 5);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('Esc, a close and the pad\'s Back twice end a scripted run in the page where they end it natively', async () => {
  const page = await openGame(suite.browser, suite.server.url);
  const cases = [
    ['Esc', '0 mouse-move 500 100\n0 mouse-down 1\n5 key-down 27\n', 5],
    ['a close', '0 mouse-move 500 100\n0 mouse-down 1\n5 close\n', 6],
    ['Back twice', '0 mouse-move 500 100\n0 mouse-down 1\n3 pad-down back\n4 pad-up back\n5 pad-down back\n', 5],
  ];
  for (const [what, script, frames] of cases) {
    const ended = await pageAnswer(page, script);
    assert.deepEqual(ended, { frame: frames }, what);
    const got = JSON.parse(await page.evaluate(() => window.quorvale.state()));
    const want = nativeState(script);
    assert.deepEqual([got.frame, got.balls, got.ball_positions], [want.frame, want.balls, want.ball_positions], what);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

// Animation frames that the test hands out itself, with the timestamps of a 120 Hz display.
function installManualFrames() {
  let queue = [];
  window.requestAnimationFrame = (callback) => { queue.push(callback); return queue.length; };
  window.cancelAnimationFrame = () => {};
  window.__animationFrame = (time) => {
    const now = queue;
    queue = [];
    for (const callback of now) callback(time);
  };
}

test('at 120 animation frames per second, 120 animation frames run 60 game frames', async () => {
  const page = await suite.browser.newPage();
  await page.evaluateOnNewDocument(installManualFrames);
  await page.goto(suite.server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.quorvale && window.__animationFrame, { timeout: 60000 });
  // The first animation frame after loading runs the first game frame. Polled by time, not by
  // animation frames (they are the test's own): on a slow machine the module is still loading at
  // the first try.
  await page.waitForFunction(() => {
    window.__animationFrame(1000);
    return window.quorvale.limits !== null && window.quorvale.frames() > 0;
  }, { timeout: 60000, polling: 100 });
  const start = await page.evaluate(() => window.quorvale.frames());
  const counts = await page.evaluate(() => {
    const seen = [];
    for (let i = 1; i <= 120; ++i) {
      window.__animationFrame(1000 + i * 1000 / 120);
      seen.push(window.quorvale.frames());
    }
    return seen;
  });
  assert.equal(counts[119] - start, 60);
  await page.close();
});

// The page's clock (performance.now, which the game's clock reads) stands still between the
// animation frames the test hands out, and reads each one's timestamp.
function installManualClock() {
  let now = 0;
  performance.now = () => now;
  const hand = () => {
    const give = window.__animationFrame;
    window.__animationFrame = (time) => { now = time; give(time); };
  };
  if (window.__animationFrame) hand();
  else Object.defineProperty(window, '__animationFrame', { configurable: true, set(f) {
    Object.defineProperty(window, '__animationFrame', { configurable: true, writable: true, value: f });
    hand();
  } });
}

// The FPS line counts the game's frames in each second of wall time: a slow display that runs two
// game frames an animation frame still shows 60, and a page that cannot keep up (at most four game
// frames an animation frame, the backlog dropped) shows the game frames it really ran.
test('the FPS line is game frames per second of wall time, whatever the display\'s rate', { timeout: 300000 }, async () => {
  for (const { hertz, fps } of [{ hertz: 60, fps: 60 }, { hertz: 30, fps: 60 }, { hertz: 120, fps: 60 }, { hertz: 10, fps: 40 }]) {
    const page = await suite.browser.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.evaluateOnNewDocument(installManualFrames);
    await page.evaluateOnNewDocument(installManualClock);
    await page.goto(suite.server.url, { waitUntil: 'load' });
    // Polled by time: the page's own animation frames are the test's.
    await page.waitForFunction(() => window.quorvale && window.quorvale.limits, { timeout: 60000, polling: 100 });
    // Read two animation frames after each second's end, once the line has been drawn.
    const seen = await page.evaluate((rate) => {
      window.quorvale.run('');
      const lines = [];
      for (let i = 1; i <= 3 * rate + 2; ++i) {
        window.__animationFrame(10000 + i * 1000 / rate);
        if (i % rate === 2 && i > rate + 2) lines.push(JSON.parse(window.quorvale.state()).hud[2].trim());
      }
      return { lines, frames: window.quorvale.frames() };
    }, hertz);
    const seconds = (3 * hertz + 2) / hertz;
    console.log(`# ${hertz} Hz display: ${seen.frames} game frames in ${seconds.toFixed(2)} s, FPS line ${seen.lines.join(' | ')}`);
    assertNear(seen.frames, fps * seconds, 4, `${hertz} Hz: game frames in ${seconds.toFixed(2)} s`);
    // The first second's window starts at the first frame; the second and third are whole.
    assert.equal(seen.lines.length, 2);
    for (const line of seen.lines) {
      const shown = /^FPS : (\d+)$/.exec(line);
      assert.ok(shown, `${hertz} Hz: FPS line '${line}'`);
      assertNear(Number(shown[1]), fps, 1, `${hertz} Hz: FPS shown`);
    }
    assert.deepEqual(problems, []);
    await page.close();
  }
});

// Without WebGL 2 the page draws on the CPU (cpu.test.mjs); only ?renderer=gl still needs it.
test('without WebGL2 the page at ?renderer=gl says so instead of staying blank', async () => {
  const plain = await launch(['--disable-3d-apis']);
  try {
    const page = await plain.newPage();
    await page.goto(`${suite.server.url}?renderer=gl`, { waitUntil: 'load' });
    const { message, hintShown } = await page.evaluate(() => {
      const problem = document.getElementById('problem');
      return {
        message: getComputedStyle(problem).display === 'none' ? '' : problem.textContent,
        hintShown: getComputedStyle(document.getElementById('hint')).display !== 'none',
      };
    });
    assert.match(message, /WebGL 2/);
    // It says what to try, and the controls hint for a game that cannot start is gone.
    assert.match(message, /hardware acceleration/);
    assert.match(message, /another browser/);
    assert.equal(hintShown, false);
  } finally {
    await plain.close();
  }
});

// --- The page's script and step functions under hostile input ----------------------------------

// The page's stated limits (docs/page.md).
const SCRIPT_LIMIT = 64 * 1024 * 1024;
const STEP_LIMIT = 60;

// How the native program answers `--input` with these bytes: { error } (its one line, the file
// named "script" as the page names it) or { frame } (the frame its state ended at).
function nativeAnswer(bytes) {
  const file = path.join(work, 'answer.txt');
  fs.writeFileSync(file, bytes);
  const run = spawnSync(BINARY, ['--headless', '--input', file, '--state', '-'], { encoding: 'utf8', timeout: 300000 });
  if (run.status === 2) return { error: run.stderr.trim().replace(`quorvale: ${file}:`, 'script:') };
  assert.equal(run.status, 0, `native run failed: ${run.stderr}`);
  return { frame: JSON.parse(run.stdout).frame };
}

// How the page answers run() with a string or, given an array of numbers, with those bytes; an
// accepted script is stepped to its end.
async function pageAnswer(page, input) {
  const answer = await page.evaluate((given) => {
    try {
      window.quorvale.run(typeof given === 'string' ? given : new Uint8Array(given));
      return {};
    } catch (e) {
      return { error: e.message };
    }
  }, input);
  if (answer.error !== undefined) return answer;
  await page.waitForFunction(() => {
    if (window.quorvale.running()) window.quorvale.step(10);
    return !window.quorvale.running();
  }, { timeout: 120000, polling: 'raf' });
  return { frame: JSON.parse(await page.evaluate(() => window.quorvale.state())).frame };
}

// The page still answers every function, and a fresh run starts and runs.
async function assertAlive(page, what) {
  const alive = await page.evaluate(() => {
    const q = window.quorvale;
    q.run('');
    const before = q.frames();
    q.step(3);
    return { ran: q.frames() - before, frame: JSON.parse(q.state()).frame, running: q.running() };
  });
  assert.deepEqual(alive, { ran: 3, frame: 3, running: true }, `after ${what}`);
}

test('the page\'s run answers as --input does for the same bytes: NUL, control and non-ASCII bytes kept', { timeout: 600000 }, async () => {
  const bytes = (text) => Array.from(Buffer.from(text, 'latin1'));
  const cases = [
    { what: 'a NUL inside an event', input: '0 mouse\0-move 1 2\n1 close\n' },
    { what: 'a NUL in a comment', input: '# note\0\n0 close\n' },
    { what: 'a NUL after the close', input: '2 close\n\0\n' },
    { what: 'a NUL alone', input: '\0' },
    { what: 'a control character', input: '0 close\x01\n' },
    { what: 'a two-byte character in an event (columns count bytes)', input: '0 mouse-moé 1 2\n' },
    { what: 'characters in a comment', input: '# é ☃ 🦑\n3 close\n' },
    { what: 'CR LF line ends', input: '0 mouse-move 5 5\r\n4 close\r\n' },
    { what: 'a byte-order mark', input: bytes('\xEF\xBB\xBF1 close\n') },
    { what: 'bytes that are not UTF-8, in a comment', input: bytes('# \xFF\xFE\x80\n2 close\n') },
    { what: 'bytes that are not UTF-8, in an event', input: bytes('0 cl\xFFose\n') },
    { what: 'a NUL among bytes', input: bytes('0 close\x00\n') },
  ];
  const page = await openGame(suite.browser, suite.server.url);
  const errors = [];
  for (const c of cases) {
    const want = nativeAnswer(Buffer.from(c.input));
    const got = await pageAnswer(page, c.input);
    assert.deepEqual(got, want, c.what);
    errors.push(want.error);
  }
  assert.ok(errors.includes('script:1: NUL byte at column 8'), errors.join(' | '));
  await assertAlive(page, 'the refused scripts');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a large script goes through the heap, one over the stated limit is refused, and the page keeps working', { timeout: 600000 }, async () => {
  const page = await openGame(suite.browser, suite.server.url);

  // About 1.4 MB: pointer moves over the first 70 frames, then the close.
  const moves = [];
  for (let i = 0; i < 70000; ++i) moves.push(`${Math.floor(i / 1000)} mouse-move ${i % 1000} ${i % 700}`);
  const large = `${moves.join('\n')}\n70 close\n`;
  assert.ok(large.length > 1300000, `${large.length} bytes`);
  assert.deepEqual(await pageAnswer(page, large), nativeAnswer(Buffer.from(large)), 'a 1.4 MB script');
  await assertAlive(page, 'a 1.4 MB script');

  // Exactly the limit (comment lines of 1024 bytes, the close last) is read; a byte more is refused,
  // leaving the run going, whether it comes as text, as one more byte of UTF-8 in the same number
  // of characters, or as bytes.
  const answers = await page.evaluate((limit) => {
    const line = `${'#'.repeat(1023)}\n`;
    const tail = '0 close\n';
    const whole = line.repeat(limit / 1024 - 1) + '#'.repeat(1024 - tail.length - 1) + '\n' + tail;
    const answer = (input) => {
      try {
        window.quorvale.run(input);
        return 'accepted';
      } catch (e) {
        return e.message;
      }
    };
    const q = window.quorvale;
    q.run('');
    q.step(2);
    const overByOne = answer(whole + '#');
    const runGoesOn = q.running() && q.frames() === 2;
    return {
      overByOne,
      runGoesOn,
      length: whole.length,
      atLimit: answer(whole),
      endsAfterOneFrame: (() => { q.step(1); return !q.running(); })(),
      overInUtf8: answer('é' + whole.slice(1)),
      overAsBytes: answer(new Uint8Array(limit + 1).fill(35)),
      farOver: answer('#'.repeat(limit * 2)),
    };
  }, SCRIPT_LIMIT);
  assert.equal(answers.runGoesOn, true, 'a refused script leaves the run going');
  assert.equal(answers.length, SCRIPT_LIMIT);
  assert.equal(answers.atLimit, 'accepted');
  assert.equal(answers.endsAfterOneFrame, true);
  for (const key of ['overByOne', 'overInUtf8', 'overAsBytes', 'farOver']) {
    assert.match(answers[key], new RegExp(`^script too large: .*at most ${SCRIPT_LIMIT} bytes`), key);
    assert.ok(!answers[key].includes('\n'), `${key}: one line`);
  }
  await assertAlive(page, 'scripts over the limit');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('step takes 0 to 60 frames a call and refuses anything else at once; advance runs a long stretch without holding the page', { timeout: 600000 }, async () => {
  const page = await openGame(suite.browser, suite.server.url);
  // Refused before any frame runs; the hanging request last, so that a page that takes the
  // others shows the fault without hanging.
  const refused = await page.evaluate((limit) => {
    const q = window.quorvale;
    q.run('');
    const answers = [];
    for (const n of [-1, 1.5, NaN, Infinity, '10', null, undefined, limit + 1, 1e9]) {
      const before = q.frames();
      let message = '';
      try {
        q.step(n);
      } catch (e) {
        message = e.message;
      }
      answers.push({ n: String(n), message, ran: q.frames() - before });
      if (!message) break;
    }
    return answers;
  }, STEP_LIMIT);
  for (const answer of refused) {
    assert.match(answer.message, new RegExp(`whole number of frames from 0 to ${STEP_LIMIT}`), `step(${answer.n})`);
    assert.equal(answer.ran, 0, `step(${answer.n}) ran frames`);
  }
  const stepped = await page.evaluate((limit) => {
    const q = window.quorvale;
    const ran = (n) => { const before = q.frames(); q.step(n); return q.frames() - before; };
    return [ran(0), ran(1), ran(limit)];
  }, STEP_LIMIT);
  assert.deepEqual(stepped, [0, 1, STEP_LIMIT]);

  // advance: a Promise; timers run while it goes, so the page is never held for the whole stretch.
  const advanced = await page.evaluate(async () => {
    const q = window.quorvale;
    q.run('');
    let ticks = 0;
    const timer = setInterval(() => { ticks += 1; }, 0);
    const start = q.frames();
    const going = q.advance(120);
    const atOnce = q.frames() - start;
    const end = await going;
    clearInterval(timer);
    return { atOnce, ran: end - start, counted: q.frames() - start, ticks };
  });
  console.log(`# advance(120): ${advanced.atOnce} frames before it answered, ${advanced.ran} in all, ${advanced.ticks} timer ticks meanwhile`);
  assert.ok(advanced.atOnce < 120, `advance ran ${advanced.atOnce} frames before answering`);
  assert.ok(advanced.ran >= 120 && advanced.ran === advanced.counted, JSON.stringify(advanced));
  assert.ok(advanced.ticks > 0, 'no timer ran while advance went on');

  // It ends with the run, refuses what step refuses beyond its own limit, and a restart ends it.
  const ends = await page.evaluate(async () => {
    const q = window.quorvale;
    const answer = async (n) => {
      try {
        return `ran to ${await q.advance(n)}`;
      } catch (e) {
        return e.message;
      }
    };
    q.run('5 close\n');
    const closed = await answer(1000);
    const running = q.running();
    const bad = [await answer(-1), await answer(2.5), await answer(1e12)];
    q.run('');
    const cut = q.advance(100000);
    q.run('');
    let restarted = '';
    try {
      await cut;
    } catch (e) {
      restarted = e.message;
    }
    return { closed, running, bad, restarted };
  });
  assert.equal(ends.closed, 'ran to 6');
  assert.equal(ends.running, false);
  for (const message of ends.bad) assert.match(message, /whole number of frames from 0 to 1000000/);
  assert.match(ends.restarted, /restarted/);
  await assertAlive(page, 'the refused steps');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// A map dropped onto the page, as the browser hands it over: a drop event whose DataTransfer holds
// the files (name and bytes), made in the page. Answers once the page has played the map or said
// why not: { level, note } (note '' when none is shown).
async function dropFiles(page, files) {
  return page.evaluate(async (given) => {
    const q = window.quorvale;
    const playFiles = q.playFiles;
    let played = null;
    q.playFiles = (list) => (played = playFiles.call(q, list));
    const transfer = new DataTransfer();
    for (const [name, bytes] of given) transfer.items.add(new File([new Uint8Array(bytes)], name));
    const stage = document.getElementById('stage');
    stage.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    stage.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    q.playFiles = playFiles;
    if (!played) return { level: null, note: 'the drop was not taken' };
    await played.catch(() => {});
    // The page's own handlers of the outcome run in a later task.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const note = document.getElementById('note');
    return { level: JSON.parse(q.state()).level, note: getComputedStyle(note).display === 'none' ? '' : note.textContent };
  }, files.map(([name, bytes]) => [name, Array.from(bytes)]));
}

const LEVELS_DIR = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'levels');
const SHAPES_FILES = ['shapes.tmj', 'BACK1.tsj', 'terrain-shapes.tsj', 'BACK1TileSet.png', 'terrain.png']
  .map((name) => [name, fs.readFileSync(path.join(LEVELS_DIR, name))]);

// The state after `frames` frames of the run just started (the page's own animation frames are
// held: installManualFrames), without the level's name.
async function stateAfter(page, frames) {
  const state = JSON.parse(await page.evaluate((n) => {
    if (window.quorvale.frames() !== 0) throw new Error(`the run is ${window.quorvale.frames()} frames on`);
    window.quorvale.step(n);
    return window.quorvale.state();
  }, frames));
  delete state.level;
  return state;
}

test('the page plays built-in levels by address and by run(), and a dropped map; a bad one is one line and changes nothing', { timeout: 300000 }, async () => {
  const cavern = await openGame(suite.browser, `${suite.server.url}?level=cavern`);
  assert.equal((await stateOf(cavern)).level, 'cavern');
  assert.deepEqual(cavern.problems, []);
  await cavern.close();

  const nope = await openGame(suite.browser, `${suite.server.url}?level=nope`);
  assert.equal((await stateOf(nope)).level, 'level0', 'an unknown level in the address plays level 0');
  assert.equal(await nope.evaluate(() => document.getElementById('note').textContent), '?level=nope: nope: no such built-in level');
  await nope.close();

  // Only the test's steps run game frames here, so that runs can be compared frame for frame.
  const page = await suite.browser.newPage();
  page.problems = [];
  page.on('console', (m) => { if (m.type() === 'error') page.problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => page.problems.push(`page error: ${e.message}`));
  await page.evaluateOnNewDocument(installManualFrames);
  await page.goto(suite.server.url, { waitUntil: 'load' });
  // Polled by a timer: the page's animation frames are held.
  await page.waitForFunction(() => window.quorvale && window.quorvale.limits && window.quorvale.running(), { timeout: 60000, polling: 100 });
  assert.equal((await stateOf(page)).level, 'level0');
  await page.evaluate(() => window.quorvale.run('', 'slopes'));
  assert.equal((await stateOf(page)).level, 'slopes');
  await page.evaluate(() => window.quorvale.run(''));
  assert.equal((await stateOf(page)).level, 'slopes', 'run without a level keeps the level played');

  // A refused level: one line, and the run that was going on goes on.
  const refused = await page.evaluate(() => {
    const q = window.quorvale;
    q.step(2);
    try { q.run('', 'nope'); return 'accepted'; } catch (e) { return e.message; }
  });
  assert.equal(refused, 'nope: no such built-in level');
  assert.deepEqual(await page.evaluate(() => [window.quorvale.running(), window.quorvale.frames()]), [true, 2]);
  assert.equal((await stateOf(page)).level, 'slopes');

  // What --export-level writes can be dropped: level 0, exported by the native program, is level 0.
  const exported = path.join(work, 'exported-level0');
  native(['--export-level', 'level0', exported]);
  const level0Files = fs.readdirSync(exported).map((name) => [name, fs.readFileSync(path.join(exported, name))]);
  await page.evaluate(() => window.quorvale.run('', 'level0'));
  const level0 = await stateAfter(page, 30);
  assert.deepEqual(await dropFiles(page, level0Files), { level: 'level0.tmj', note: '' });
  assert.deepEqual(await stateAfter(page, 30), level0, 'the exported level 0 plays as level 0');

  // The dropped map is the built-in one's file with its tile sets and pictures: the same world.
  await page.evaluate(() => window.quorvale.run('', 'shapes'));
  const builtIn = await stateAfter(page, 30);
  assert.deepEqual(await dropFiles(page, SHAPES_FILES), { level: 'shapes.tmj', note: '' });
  assert.equal(await page.evaluate(() => window.quorvale.frames()), 0, 'the drop starts a run');
  assert.deepEqual(await stateAfter(page, 30), builtIn, 'the dropped shapes map plays as the built-in one');

  // Broken drops: each says why in one line on the page, and the dropped map's run goes on.
  const shapesMap = SHAPES_FILES[0][1];
  const broken = [
    ['a tile set missing', SHAPES_FILES.filter(([name]) => name !== 'terrain-shapes.tsj'), /^shapes\.tmj.*terrain-shapes\.tsj/],
    ['a picture missing', SHAPES_FILES.filter(([name]) => name !== 'terrain.png'), /terrain\.png/],
    ['a cut map', [['shapes.tmj', shapesMap.subarray(0, shapesMap.length >> 1)], ...SHAPES_FILES.slice(1)], /^shapes\.tmj/],
    ['no map at all', SHAPES_FILES.slice(1), /^no map among the dropped files/],
    ['a picture that is no PNG', [...SHAPES_FILES.slice(0, 4), ['terrain.png', Buffer.from('not a picture')]], /terrain\.png/],
  ];
  for (const [what, files, reason] of broken) {
    const frames = await page.evaluate(() => window.quorvale.frames());
    const answer = await dropFiles(page, files);
    assert.match(answer.note, reason, what);
    assert.ok(!answer.note.includes('\n'), `${what}: one line`);
    assert.equal(answer.level, 'shapes.tmj', what);
    assert.equal(await page.evaluate(() => window.quorvale.frames()), frames, `${what}: the run goes on untouched`);
  }
  await page.evaluate(() => window.quorvale.run('', 'level0'));
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('note')).display), 'none', 'a run clears the note');
  // L steps through the built-in levels in the page as on the desktop.
  await page.focus('canvas');
  await page.keyboard.press('KeyL');
  await page.evaluate(() => window.quorvale.step(2));
  assert.equal((await stateOf(page)).level, 'cavern', 'L after level 0');
  await page.evaluate(() => window.quorvale.run('', 'level0'));
  await assertAlive(page, 'broken drops');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// A state line as the storms compare it: without the FPS line's number (the page's counter reads
// the browser's clock, the headless program a virtual one) and the renderer it names (what drew the
// frames, not the world: the ARM64 world program in the native's place draws none).
function comparableState(line) {
  return line.replace(/"( ?FPS : )[0-9]*"/, '"$1"').replace(/"renderer": "[a-z]*"/, '"renderer": ""');
}

// The page's states as --state-every writes them (line breaks and their indent as one space), at
// every `every`th frame up to `count` of them, of a run of `script` on `level` ('' for the
// default). Only step() may move this world: the page's own loop, left running, would add frames
// between the calls and land past each stop; its next animation frame goes nowhere.
async function pageStatesEvery(script, level, every, count) {
  const page = await openGame(suite.browser, suite.server.url);
  await page.evaluate(() => { window.requestAnimationFrame = () => 0; });
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
  await page.evaluate((text, name) => (name ? window.quorvale.run(text, name) : window.quorvale.run(text)), script, level);
  const got = [];
  for (let frame = every; frame <= every * count; frame += every) {
    got.push(await page.evaluate(async (until) => {
      const q = window.quorvale;
      while (q.frames() < until && q.running()) {
        q.step(Math.min(60, until - q.frames()));
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      return [q.frames(), q.state().trimEnd().replace(/\n +/g, ' ')];
    }, frame));
  }
  assert.deepEqual(page.problems, []);
  await page.close();
  return got;
}

// The storm's first 3,000 frames on the workshop, a level of objects (boxes, polygons, ropes,
// joints): the page's state at every 500th frame, objects and all, is the native program's.
test('the storm on the workshop gives the native states byte for byte, objects and all', { timeout: 900000 }, async () => {
  const script = fs.readFileSync(new URL('../data/storm-10000.txt', import.meta.url), 'utf8');
  const file = path.join(work, 'storm-workshop.txt');
  fs.writeFileSync(file, script);
  const run = spawnSync(BINARY, ['--headless', '--level', 'workshop', '--input', file, '--frames', '3000',
    '--state-every', '500', '--state', '-'], { encoding: 'utf8', timeout: 600000, maxBuffer: 256 * 1024 * 1024 });
  assert.equal(run.status, 0, `native run failed: ${run.stderr}`);
  const withoutFps = comparableState;
  const want = run.stdout.trim().split('\n');
  assert.equal(want.length, 6);
  assert.ok(JSON.parse(want[0]).objects > 0, 'the workshop has objects');
  const got = await pageStatesEvery(script, 'workshop', 500, 6);
  assert.deepEqual(got.map(([frames]) => frames), want.map((_, i) => (i + 1) * 500), 'the page stopped at each 500th frame');
  for (let i = 0; i < want.length; ++i) {
    assert.ok(withoutFps(got[i][1]) === withoutFps(want[i]), `the page parts from the native program by frame ${(i + 1) * 500}`);
  }
});

// The storm (tests/data/storm-10000.txt): the page's state at every 1,000th frame is the native
// program's (--state-every 1000) byte for byte, the FPS line of the heads-up text aside (the page's
// counter reads the browser's clock, the headless program a virtual one) and the renderer named.
test('the storm gives the native states byte for byte at every 1,000th frame', { timeout: 1500000 }, async () => {
  const script = fs.readFileSync(new URL('../data/storm-10000.txt', import.meta.url), 'utf8');
  const file = path.join(work, 'storm.txt');
  fs.writeFileSync(file, script);
  const run = spawnSync(BINARY, ['--headless', '--input', file, '--state-every', '1000', '--state', '-'],
    { encoding: 'utf8', timeout: 1200000, maxBuffer: 256 * 1024 * 1024 });
  assert.equal(run.status, 0, `native run failed: ${run.stderr}`);
  const withoutFps = comparableState;
  const want = run.stdout.trim().split('\n');
  assert.equal(want.length, 10);
  const got = await pageStatesEvery(script, '', 1000, 10);
  assert.deepEqual(got.map(([frames]) => frames), want.map((_, i) => (i + 1) * 1000), 'the page stopped at each 1,000th frame');
  for (let i = 0; i < want.length; ++i) {
    assert.ok(withoutFps(want[i]).includes('FPS : "'), 'the FPS line is where it was');
    assert.ok(withoutFps(got[i][1]) === withoutFps(want[i]), `the page parts from the native program by frame ${(i + 1) * 1000}`);
  }
});
