// Frame times of the browser build in headless Chromium beside the native program, on the same
// scenes in one run: balls rained at one point (the left button held) until there are N, then M
// frames measured. Native: the headless program run to N and to N + M frames, the difference over
// M (its start-up cancels out). Browser: the page runs N frames, then M frames are timed at once
// (quorvale.step) up to a read-back of the last frame, so the GPU work is inside the time too.
// With --compare OTHER_WEB_DIR (once or more) other builds of the page (say, the one before a
// change) are measured beside the first, scene by scene, so that their rows share the machine's
// load; with --repeat K every row is measured K times, in turn.
//
//   node bench/web_frames.mjs WEB_DIR NATIVE_BINARY [BALLS...] [--compare OTHER_WEB_DIR] [--repeat K]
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
const [webDir, binary, ...ballArgs] = argv;
if (!webDir || !binary || !(repeat >= 1)) {
  console.error('usage: node bench/web_frames.mjs WEB_DIR NATIVE_BINARY [BALLS...] [--compare OTHER_WEB_DIR] [--repeat K]');
  process.exit(2);
}
const sceneBalls = ballArgs.length ? ballArgs.map(Number) : [500, 2000];
const MEASURED = 60;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvale-web-bench-'));

function rainScript(balls) {
  return `0 mouse-move 500 100\n0 mouse-down 1\n${balls} mouse-up 1\n`;
}

function nativeSeconds(script, frames) {
  const file = path.join(work, 'rain.txt');
  fs.writeFileSync(file, script);
  const start = process.hrtime.bigint();
  const run = spawnSync(binary, ['--headless', '--input', file, '--frames', String(frames), '--state', '-'],
    { encoding: 'utf8', timeout: 1800000 });
  if (run.status !== 0) throw new Error(`native run failed: ${run.stderr}`);
  return { seconds: Number(process.hrtime.bigint() - start) / 1e9, state: JSON.parse(run.stdout) };
}

// One page per build, each in a browser of its own, measured in turn on every scene.
async function openBuild(label, dir) {
  const server = await serve(path.resolve(dir));
  const browser = await launch();
  const page = await openGame(browser, server.url);
  console.log(`${label}: load to first frame ${(await page.evaluate(() => window.quorvale.firstFrameMs)).toFixed(0)} ms`);
  return { label, page, close: async () => { await page.close(); await browser.close(); await server.close(); } };
}

async function browserMs(page, script, setup) {
  await page.evaluate((text) => window.quorvale.run(text), script);
  await page.waitForFunction((n) => {
    const q = window.quorvale;
    if (q.frames() < n) q.step(Math.min(25, n - q.frames()));
    return q.frames() >= n;
  }, { timeout: 1800000, polling: 'raf' }, setup);
  const ms = await page.evaluate((m) => {
    const start = performance.now();
    window.quorvale.step(m);
    window.quorvale.frame();
    return (performance.now() - start) / m;
  }, MEASURED);
  const counted = JSON.parse(await page.evaluate(() => window.quorvale.state())).balls;
  return { ms, counted };
}

const builds = [];
try {
  builds.push(await openBuild('page', webDir));
  for (const [i, dir] of compareDirs.entries()) builds.push(await openBuild(`compare${i + 1}`, dir));
  console.log('scene        build     balls  native ms/frame  browser ms/frame  browser/native');
  for (const balls of sceneBalls) {
    const setup = balls + 10;
    const script = rainScript(balls);
    for (let round = 0; round < repeat; ++round) {
      for (const build of builds) {
        const before = nativeSeconds(script, setup);
        const afterNative = nativeSeconds(script, setup + MEASURED);
        const nativeMs = (afterNative.seconds - before.seconds) * 1000 / MEASURED;
        const { ms, counted } = await browserMs(build.page, script, setup);
        console.log(`rain ${String(balls).padEnd(7)} ${build.label.padEnd(8)} ${String(counted).padStart(5)}  ` +
          `${nativeMs.toFixed(2).padStart(15)}  ${ms.toFixed(2).padStart(16)}  ${(ms / nativeMs).toFixed(2).padStart(14)}` +
          `   (native balls ${afterNative.state.balls})`);
      }
    }
  }
} finally {
  for (const build of builds) await build.close();
  fs.rmSync(work, { recursive: true, force: true });
}
