// Frame times of the browser build in headless Chromium beside the native program, on the same
// scenes in one run: balls rained at one point (the left button held) until there are N, then
// (N + 10 frames in, at least 250) frames measured. Native: the headless program run to that frame
// and 240 frames further, the difference over 240; each length is run three times and the quickest taken, since a process's start-up
// varies by more than a frame's cost. Browser: the page runs N frames, then 60 frames are timed at
// once (quorvale.step) up to a read-back of the last frame, so the GPU work is inside the time too.
// A page's own animation loop runs only while that page is measured: left running, an idle page
// keeps its GPU process drawing on one of the cores while the native program or another page is
// measured. Stopped during its own measurement too, the page lost the overlap of its script and
// its GPU process that a person's page has (the drawing then waited for the read-back: 93 against
// 39 ms a frame at 500 balls).
// With --compare OTHER_WEB_DIR (once or more) other builds of the page (say, the one before a
// change) are measured beside the first, scene by scene, so that their rows share the machine's
// load; with --repeat K every row is measured K times, in turn. With --renderer R (cpu, gl or auto)
// both draw with that renderer: the native program with --renderer R, the pages at ?renderer=R
// (without it each uses its default: auto for both).
//
//   node bench/web_frames.mjs WEB_DIR NATIVE_BINARY [BALLS...] [--compare OTHER_WEB_DIR] [--repeat K]
//                             [--renderer R]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, openGame } from '../tests/web/harness.mjs';

const argv = process.argv.slice(2);
// Every value of an option given (possibly more than once), taken out of argv.
function takeOption(name) {
  const values = [];
  for (let at = argv.indexOf(name); at >= 0; at = argv.indexOf(name)) values.push(argv.splice(at, 2)[1]);
  return values;
}
const compareDirs = takeOption('--compare');
const repeat = Number(takeOption('--repeat').pop() || 1);
const renderer = takeOption('--renderer').pop();
const [webDir, binary, ...ballArgs] = argv;
if (!webDir || !binary || !(repeat >= 1) || (renderer !== undefined && !['cpu', 'gl', 'auto'].includes(renderer))) {
  console.error('usage: node bench/web_frames.mjs WEB_DIR NATIVE_BINARY [BALLS...] [--compare OTHER_WEB_DIR] ' +
    '[--repeat K] [--renderer cpu|gl|auto]');
  process.exit(2);
}
const rendererArgs = renderer === undefined ? [] : ['--renderer', renderer];
const rendererQuery = renderer === undefined ? '' : `?renderer=${renderer}`;
const sceneBalls = ballArgs.length ? ballArgs.map(Number) : [500, 2000];
const MEASURED = 60;
const NATIVE_MEASURED = 240;
const NATIVE_TRIES = 3;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-web-bench-'));

// No rain at all for 0 (a press and release in one frame would still drop a ball).
function rainScript(balls) {
  if (balls === 0) return '0 mouse-move 500 100\n';
  return `0 mouse-move 500 100\n0 mouse-down 1\n${balls} mouse-up 1\n`;
}

function nativeSeconds(script, frames) {
  const file = path.join(work, 'rain.txt');
  fs.writeFileSync(file, script);
  const start = process.hrtime.bigint();
  const run = spawnSync(binary, ['--headless', ...rendererArgs, '--input', file, '--frames', String(frames), '--state', '-'],
    { encoding: 'utf8', timeout: 1800000 });
  if (run.status !== 0) throw new Error(`native run failed: ${run.stderr}`);
  return { seconds: Number(process.hrtime.bigint() - start) / 1e9, state: JSON.parse(run.stdout) };
}

function quickestNative(script, frames) {
  let best = null;
  for (let i = 0; i < NATIVE_TRIES; ++i) {
    const run = nativeSeconds(script, frames);
    if (!best || run.seconds < best.seconds) best = run;
  }
  return best;
}

// The native program's ms per frame from frame `setup` on, and what it held at the end.
function nativeMs(script, setup) {
  const before = quickestNative(script, setup);
  const after = quickestNative(script, setup + NATIVE_MEASURED);
  return { ms: (after.seconds - before.seconds) * 1000 / NATIVE_MEASURED, balls: after.state.balls };
}

// One page per build, each in a browser of its own, measured in turn on every scene.
async function openBuild(label, dir) {
  const server = await serve(path.resolve(dir));
  const browser = await launch();
  const page = await openGame(browser, server.url + rendererQuery);
  // The page waits, paused, until it is measured: its loop's next animation frame is held while
  // it is paused and handed over on resume.
  await page.evaluate(() => {
    const own = window.requestAnimationFrame.bind(window);
    let held = null;
    window.__paused = false;
    window.requestAnimationFrame = (callback) => {
      if (!window.__paused) return own(callback);
      held = callback;
      return 0;
    };
    window.__resume = () => {
      window.__paused = false;
      if (held) own(held);
      held = null;
    };
  });
  await pause(page);
  console.log(`${label}: load to first frame ${(await page.evaluate(() => window.quorvale.firstFrameMs)).toFixed(0)} ms`);
  return { label, page, close: async () => { await page.close(); await browser.close(); await server.close(); } };
}

async function pause(page) {
  await page.evaluate(() => { window.__paused = true; });
  // The frame already asked for runs once more; after it the loop holds.
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
}

async function browserMs(page, script, setup) {
  await page.evaluate(() => window.__resume());
  await page.evaluate((text) => window.quorvale.run(text), script);
  await page.waitForFunction((n) => {
    const q = window.quorvale;
    if (q.frames() < n) q.step(Math.min(25, n - q.frames()));
    return q.frames() >= n;
  }, { timeout: 1800000, polling: 10 }, setup);
  const ms = await page.evaluate((m) => {
    const start = performance.now();
    window.quorvale.step(m);
    window.quorvale.frame();
    return (performance.now() - start) / m;
  }, MEASURED);
  const counted = JSON.parse(await page.evaluate(() => window.quorvale.state())).balls;
  await pause(page);
  return { ms, counted };
}

const builds = [];
try {
  builds.push(await openBuild('page', webDir));
  for (const [i, dir] of compareDirs.entries()) builds.push(await openBuild(`compare${i + 1}`, dir));
  console.log(`renderer: ${renderer || 'each one\'s default'}`);
  console.log('scene        build     balls  native ms/frame  browser ms/frame  browser/native');
  for (const balls of sceneBalls) {
    // At least 250 frames first: the browser compiles hot WebAssembly again, optimised, after a
    // while, and a scene of no balls measured 10 frames after the page's start timed its first
    // code (1.1 ms a frame against 0.5 once warm).
    const setup = Math.max(balls + 10, 250);
    const script = rainScript(balls);
    for (let round = 0; round < repeat; ++round) {
      const native = nativeMs(script, setup);
      for (const build of builds) {
        const { ms, counted } = await browserMs(build.page, script, setup);
        console.log(`rain ${String(balls).padEnd(7)} ${build.label.padEnd(8)} ${String(counted).padStart(5)}  ` +
          `${native.ms.toFixed(2).padStart(15)}  ${ms.toFixed(2).padStart(16)}  ${(ms / native.ms).toFixed(2).padStart(14)}` +
          `   (native balls ${native.balls})`);
      }
    }
  }
} finally {
  for (const build of builds) await build.close();
  fs.rmSync(work, { recursive: true, force: true });
}
