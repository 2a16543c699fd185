// The page's CPU renderer: its frames byte for byte the native program's with --renderer cpu (and
// its simd128 kernels the portable ones'), the renderer each ?renderer= gives under SwiftShader and
// the one line for a name there is no renderer of, and the page playing in a browser with no WebGL
// at all.
//
// QUORVALE_WEB_DIR is the built page (make web), QUORVALE_BINARY the native program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, openGame, pictureBox, onPicture } from './harness.mjs';
import { browserSuite } from './suite.mjs';
import { readPng, decodePng } from './png.mjs';

const suite = browserSuite('quorvale-web-cpu-test-');
const { binary: BINARY, work } = suite;

// Rain, the squid steered, a pile of balls rolling (turned pictures), the HUD's text. No notices:
// they stay up for a time on each one's own clock.
const SCRIPT = `
0 mouse-move 600 200
3 mouse-down 1
70 mouse-up 1
80 key-down 39
140 key-up 39
150 key-down 38
170 key-up 38
200 mouse-move 300 150
200 mouse-down 1
240 mouse-up 1
`;

// The native program's last frame and state after `frames` frames of the script, with the CPU renderer.
function nativeCpuRun(frames) {
  const script = path.join(work, 'script.txt');
  const shot = path.join(work, `native-${frames}.png`);
  fs.writeFileSync(script, SCRIPT);
  const run = spawnSync(BINARY, ['--headless', '--renderer', 'cpu', '--input', script, '--frames', String(frames),
    '--screenshot', shot, '--state', '-'], { encoding: 'utf8', timeout: 300000 });
  assert.equal(run.status, 0, `native run failed: ${run.stderr}`);
  return { picture: readPng(shot), state: JSON.parse(run.stdout) };
}

// The page's frame and state after `frames` frames of the script, stepped in one task: the page's
// own loop gets no animation frame in between to add frames of its own.
async function pageRun(page, frames) {
  const [frame, state] = await page.evaluate((script, n) => {
    const q = window.quorvale;
    q.run(script);
    while (q.frames() < n) q.step(Math.min(q.limits.stepFrames, n - q.frames()));
    return [Array.from(q.frame()), q.state()];
  }, SCRIPT, frames);
  return { rgba: Buffer.from(frame), state: JSON.parse(state) };
}

// The FPS line reads each one's own clock (the page's the browser's, the headless program's a
// virtual one): its number is left out of the states, and of the frames where the two differ.
const withoutFps = (state) => JSON.stringify({ ...state, hud: state.hud.map((line) => line.replace(/FPS : [0-9]*/, 'FPS :')) });
const fpsNumber = (state) => state.hud[2].replace(/^ FPS : /, '');

// The FPS number's cells in the frame (the HUD's third line, at y 26, after the 7 characters of
// " FPS : " in 8 x 16 cells), for numbers of up to `digits` digits; null when the numbers agree.
function fpsCells(got, want) {
  if (fpsNumber(got) === fpsNumber(want)) return null;
  const digits = Math.max(fpsNumber(got).length, fpsNumber(want).length);
  return { x0: 7 * 8, x1: (7 + digits) * 8, y0: 26, y1: 26 + 16 };
}

// Pixels that differ between two 1024-wide RGBA frames, those inside `skip` left out.
function differingPixels(a, b, skip) {
  let differing = 0;
  for (let i = 0; i < a.length; i += 4) {
    const x = (i / 4) % 1024, y = Math.floor(i / 4 / 1024);
    if (skip && x >= skip.x0 && x < skip.x1 && y >= skip.y0 && y < skip.y1) continue;
    if (a.readUInt32LE(i) !== b.readUInt32LE(i)) ++differing;
  }
  return differing;
}

test('with ?renderer=cpu the page draws the native CPU renderer\'s frames byte for byte', async () => {
  const page = await openGame(suite.browser, `${suite.server.url}?renderer=cpu`);
  // The simd128 kernels the page's renderer uses (the filter, sampled runs) against the portable ones.
  assert.equal(await page.evaluate(() => window.Module._quorvale_cpu_kernel_mismatches(200000)), 0,
    'the page\'s simd128 kernels give other bits than the portable ones');
  for (const frames of [1, 120, 260]) {
    const want = nativeCpuRun(frames);
    const got = await pageRun(page, frames);
    assert.equal(got.state.renderer, 'cpu');
    assert.equal(want.state.renderer, 'cpu');
    assert.equal(withoutFps(got.state), withoutFps(want.state), `the states part by frame ${frames}`);
    assert.equal(got.rgba.length, want.picture.rgba.length);
    const skip = fpsCells(got.state, want.state);
    const differing = differingPixels(got.rgba, want.picture.rgba, skip);
    assert.equal(differing, 0, `frame ${frames}: ${differing} pixels differ from the native CPU renderer's`);
    if (skip) console.log(`# frame ${frames}: FPS ${fpsNumber(got.state)} against ${fpsNumber(want.state)}, its cells left out`);
    if (frames === 260) assert.ok(got.state.balls > 50, `the frame compared holds a pile (${got.state.balls} balls)`);
  }
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('?renderer= under SwiftShader: auto (the default) and cpu take the CPU renderer, gl GL; another name is said in one line', async () => {
  const cases = [
    { query: '', renderer: 'cpu', note: '' },
    { query: '?renderer=gl', renderer: 'gl', note: '' },
    { query: '?renderer=cpu', renderer: 'cpu', note: '' },
    { query: '?renderer=auto', renderer: 'cpu', note: '' },
    { query: '?renderer=vulkan', renderer: 'cpu', note: '?renderer=vulkan: the page draws with cpu, gl or auto' },
    { query: '?renderer=auto&level=cavern', renderer: 'cpu', note: '', level: 'cavern' },
  ];
  for (const c of cases) {
    const page = await openGame(suite.browser, `${suite.server.url}${c.query}`);
    const { state, note } = await page.evaluate(() => ({
      state: JSON.parse(window.quorvale.state()),
      note: document.getElementById('note').style.display === 'block' ? document.getElementById('note').textContent : '',
    }));
    assert.equal(state.renderer, c.renderer, c.query);
    assert.equal(note, c.note, c.query);
    if (c.level) assert.equal(state.level, c.level, c.query);
    assert.deepEqual(page.problems, [], c.query);
    await page.close();
  }
});

// The distinct colours in the picture's part of a screenshot (page pixels, at ratio 1): a blank or
// one-colour canvas has one.
function coloursShown(png, box) {
  const seen = new Set();
  const left = Math.ceil(box.left), top = Math.ceil(box.top);
  for (let row = top; row < Math.floor(box.top + box.height); row += 7) {
    for (let column = left; column < Math.floor(box.left + box.width); column += 7) {
      seen.add(png.rgba.readUInt32LE((row * png.width + column) * 4));
    }
  }
  return seen.size;
}

// (Only ?renderer=gl still needs WebGL 2, and says so: page.test.mjs.)
test('in a browser without WebGL the page plays: the default and auto draw on the CPU, rain falls, the state goes on', async () => {
  const plain = await launch(['--disable-3d-apis', '--disable-webgl']);
  try {
    for (const query of ['', '?renderer=auto']) {
      const page = await openGame(plain, `${suite.server.url}${query}`, { width: 1024, height: 768 });
      assert.equal(await page.evaluate(() => document.createElement('canvas').getContext('webgl2')), null,
        'this browser has no WebGL 2');
      const before = JSON.parse(await page.evaluate(() => window.quorvale.state()));
      assert.equal(before.renderer, 'cpu', query);
      // A real press on the picture, held for a while: balls rain where it is.
      const box = await pictureBox(page);
      const at = onPicture(box, 500, 150);
      await page.mouse.move(at.x, at.y);
      await page.mouse.down();
      await page.waitForFunction(() => JSON.parse(window.quorvale.state()).balls >= 20, { timeout: 120000 });
      await page.mouse.up();
      const after = JSON.parse(await page.evaluate(() => window.quorvale.state()));
      assert.ok(after.frame > before.frame + 20, `${query}: frames went from ${before.frame} to ${after.frame}`);
      const shot = decodePng(Buffer.from(await page.screenshot({ type: 'png' })), 'screenshot');
      assert.ok(coloursShown(shot, box) > 100, `${query}: the canvas shows ${coloursShown(shot, box)} colours`);
      assert.deepEqual(page.problems, [], query);
      await page.close();
    }
  } finally {
    await plain.close();
  }
});
