// docs/page.md's pictures of the page: node tests/web/shots.mjs WEB_DIR OUT_DIR
// writes OUT_DIR/page-1280x800.png (a desktop browser window) and OUT_DIR/page-phone.png (a phone
// held upright, 390 x 844 at 3 device pixels each, its touch controls shown by a first touch).
// Both after some rain, with the game running live in headless Chromium (software WebGL), so the
// FPS line is what this machine gave the page.
import path from 'node:path';
import { serve, launch, openGame, pictureBox, onPicture } from './harness.mjs';

const [webDir, outDir] = process.argv.slice(2);
if (!webDir || !outDir) {
  console.error('usage: node tests/web/shots.mjs WEB_DIR OUT_DIR');
  process.exit(2);
}

const server = await serve(path.resolve(webDir));
const browser = await launch(['--force-color-profile=srgb']);
const settle = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
try {
  const desktop = await openGame(browser, server.url, { width: 1280, height: 800 });
  const box = await pictureBox(desktop);
  const rain = onPicture(box, 600, 200);
  await desktop.mouse.move(rain.x, rain.y);
  await desktop.mouse.down();
  await settle(1500);
  await desktop.mouse.up();
  await settle(2500);
  await desktop.screenshot({ path: path.join(outDir, 'page-1280x800.png') });
  await desktop.close();

  const phone = await browser.newPage();
  await phone.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await phone.goto(server.url, { waitUntil: 'load' });
  await phone.waitForFunction(() => window.quorvale && window.quorvale.firstFrameMs !== null, { timeout: 60000 });
  const touch = await phone.createCDPSession();
  const onPhone = onPicture(await pictureBox(phone), 500, 200);
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...onPhone, id: 1 }] });
  await settle(1500);
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await settle(2500);
  // Shown at the phone's CSS size: a third of its device pixels is plenty for docs/page.md.
  const shot = await phone.screenshot({ type: 'png', captureBeyondViewport: false });
  const small = await browser.newPage();
  await small.setViewport({ width: 390, height: 844 });
  await small.setContent(`<body style="margin:0"><img src="data:image/png;base64,${Buffer.from(shot).toString('base64')}" width="390" height="844"></body>`);
  await small.screenshot({ path: path.join(outDir, 'page-phone.png'), clip: { x: 0, y: 0, width: 390, height: 844 } });
  await phone.close();
} finally {
  await browser.close();
  await server.close();
}
