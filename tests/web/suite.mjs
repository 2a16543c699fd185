// The set-up every browser test file shares: the built page (QUORVALE_WEB_DIR, from make web) and
// the native program (QUORVALE_BINARY), both checked before anything runs; a scratch folder; and
// one server and one Chromium for all of the file's tests, started before them and closed, the
// folder removed, after them.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch } from './harness.mjs';

// Answers { binary, work, server, browser }; server and browser are set once the tests run.
// `workPrefix` names the scratch folder; `launchArgs` go to Chromium.
export function browserSuite(workPrefix, launchArgs = []) {
  const webDir = process.env.QUORVALE_WEB_DIR;
  const binary = process.env.QUORVALE_BINARY;
  assert.ok(webDir && fs.existsSync(path.join(webDir, 'quorvale.wasm')), 'QUORVALE_WEB_DIR must hold the built page');
  assert.ok(binary && fs.existsSync(binary), 'QUORVALE_BINARY must be the native program');
  const suite = { binary, work: fs.mkdtempSync(path.join(os.tmpdir(), workPrefix)), server: null, browser: null };
  before(async () => {
    suite.server = await serve(path.resolve(webDir));
    suite.browser = await launch(launchArgs);
  });
  after(async () => {
    if (suite.browser) await suite.browser.close();
    if (suite.server) await suite.server.close();
    fs.rmSync(suite.work, { recursive: true, force: true });
  });
  return suite;
}
