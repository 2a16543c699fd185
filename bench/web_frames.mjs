// Frame times of the browser build in headless Chromium beside the native program, on the same
// scenes in one run: balls rained at one point (the left button held) until there are N, then M
// frames measured. Native: the headless program run to N and to N + M frames, the difference over
// M (its start-up cancels out). Browser: the page runs N frames, then M frames are timed at once
// (quorvale.step) up to a read-back of the last frame, so the GPU work is inside the time too.
//
//   node bench/web_frames.mjs WEB_DIR NATIVE_BINARY [BALLS...]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, openGame } from '../tests/web/harness.mjs';

const [webDir, binary, ...ballArgs] = process.argv.slice(2);
if (!webDir || !binary) {
  console.error('usage: node bench/web_frames.mjs WEB_DIR NATIVE_BINARY [BALLS...]');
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

const server = await serve(path.resolve(webDir));
const browser = await launch();
try {
  const page = await openGame(browser, server.url);
  console.log(`load to first frame: ${(await page.evaluate(() => window.quorvale.firstFrameMs)).toFixed(0)} ms`);
  console.log('scene        balls  native ms/frame  browser ms/frame  browser/native');
  for (const balls of sceneBalls) {
    const setup = balls + 10;
    const script = rainScript(balls);
    const before = nativeSeconds(script, setup);
    const afterNative = nativeSeconds(script, setup + MEASURED);
    const nativeMs = (afterNative.seconds - before.seconds) * 1000 / MEASURED;

    await page.evaluate((text) => window.quorvale.run(text), script);
    await page.waitForFunction((n) => {
      const q = window.quorvale;
      if (q.frames() < n) q.step(Math.min(25, n - q.frames()));
      return q.frames() >= n;
    }, { timeout: 1800000, polling: 'raf' }, setup);
    const browserMs = await page.evaluate((m) => {
      const start = performance.now();
      window.quorvale.step(m);
      window.quorvale.frame();
      return (performance.now() - start) / m;
    }, MEASURED);
    const counted = JSON.parse(await page.evaluate(() => window.quorvale.state())).balls;
    console.log(`rain ${String(balls).padEnd(7)} ${String(counted).padStart(5)}  ${nativeMs.toFixed(2).padStart(15)}` +
      `  ${browserMs.toFixed(2).padStart(16)}  ${(browserMs / nativeMs).toFixed(2).padStart(14)}` +
      `   (native balls ${afterNative.state.balls})`);
  }
  await page.close();
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
