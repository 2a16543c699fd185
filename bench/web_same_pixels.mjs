// Whether two builds of the page draw the same pixels: each replays the same input scripts and
// reads its frame back at the same frames, byte for byte, and its state (all but the heads-up text). For changes to the page's drawing that
// must not change a pixel (the page's frames cannot be held to the native program's byte for byte:
// SwiftShader and llvmpipe round some filtered texels apart). The FPS line is not compared.
//
//   node bench/web_same_pixels.mjs WEB_DIR OTHER_WEB_DIR
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, openGame } from '../tests/web/harness.mjs';

const [first, second] = process.argv.slice(2);
if (!first || !second) {
  console.error('usage: node bench/web_same_pixels.mjs WEB_DIR OTHER_WEB_DIR');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
// The stored 600-frame run (rain, squids, steering), a still camera and a scroll with a grab.
const SCRIPTS = [
  { name: 'untouched-600', text: fs.readFileSync(path.join(here, '../tests/data/untouched-600.txt'), 'utf8'),
    frames: [1, 2, 3, 12, 100, 300, 600] },
  { name: 'still', text: '', frames: [1, 2, 3, 4, 30] },
  { name: 'rain-scroll-grab', text: '0 mouse-move 500 100\n0 mouse-down 1\n60 mouse-up 1\n70 key-down 39\n150 key-up 39\n' +
      '160 key-down 37\n200 key-up 37\n210 mouse-move 512 400\n210 mouse-down 3\n230 mouse-move 600 300\n260 mouse-up 3\n',
    frames: [3, 90, 200, 240, 420] },
];

async function framesOf(dir) {
  const server = await serve(path.resolve(dir));
  const browser = await launch();
  const shots = new Map();
  try {
    const page = await openGame(browser, server.url);
    // Each shot from a fresh start in one task, so that none of the page's own animation frames
    // runs in between.
    for (const script of SCRIPTS) {
      for (const frame of script.frames) {
        const bytes = await page.evaluate((text, n) => {
          const q = window.quorvale;
          q.run(text);
          while (q.frames() < n) q.step(Math.min(60, n - q.frames()));
          return { frame: Array.from(q.frame()), state: q.state() };
        }, script.text, frame);
        shots.set(`${script.name} frame ${frame}`, { bytes: Buffer.from(bytes.frame), state: bytes.state });
      }
    }
    await page.close();
  } finally {
    await browser.close();
    await server.close();
  }
  return shots;
}

// The FPS line counts frames against the wall clock, so it is left out of the comparison.
const FPS_LINE = { y0: 26, y1: 40, x1: 200 };

const a = await framesOf(first);
const b = await framesOf(second);
let differing = 0;
for (const [name, { bytes, state }] of a) {
  const { bytes: other, state: otherState } = b.get(name);
  // The world too, as the state writes it.
  const sameWorld = JSON.stringify({ ...JSON.parse(state), hud: null }) === JSON.stringify({ ...JSON.parse(otherState), hud: null });
  if (!sameWorld) ++differing;
  let channels = 0, largest = 0;
  for (let i = 0; i < bytes.length; ++i) {
    const x = (i >> 2) % 1024, y = Math.floor((i >> 2) / 1024);
    if (y >= FPS_LINE.y0 && y < FPS_LINE.y1 && x < FPS_LINE.x1) continue;
    const d = Math.abs(bytes[i] - other[i]);
    if (d) { ++channels; largest = Math.max(largest, d); }
  }
  if (channels) ++differing;
  console.log(`${name}: ${channels === 0 ? 'identical' : `${channels} channels differ, by up to ${largest}`}` +
    `${sameWorld ? '' : '; the state differs'}`);
}
console.log(differing === 0 ? 'all frames and states identical' : `${differing} differences`);
process.exit(differing === 0 ? 0 : 1);
