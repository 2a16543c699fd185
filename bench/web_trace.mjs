// Where the page's frame time goes: a Chromium trace of the page in headless Chromium (SwiftShader),
// summed per process, thread and event. Two phases are traced, each after the bench's set-up (balls
// rained at one point until there are N):
//   step  - M frames run at once (quorvale.step) up to a read-back, as bench/web_frames.mjs times them;
//   live  - the page's own animation frames for SECONDS, as a person sees it (game frames, the
//           scaling pass into the canvas, the compositor showing the canvas).
// For each thread: its busy time (top-level events, nested ones not counted twice) and the events
// that take the most of it (self time: an event's own time without the events nested in it).
//
//   node bench/web_trace.mjs WEB_DIR [BALLS] [--viewport WxH] [--seconds S] [--out trace.json]
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch, openGame } from '../tests/web/harness.mjs';

const args = process.argv.slice(2);
const webDir = args[0];
if (!webDir) {
  console.error('usage: node bench/web_trace.mjs WEB_DIR [BALLS] [--viewport WxH] [--seconds S] [--out FILE]');
  process.exit(2);
}
function option(name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
}
const balls = Number(args[1] && !args[1].startsWith('--') ? args[1] : 0);
const [width, height] = option('--viewport', '1024x868').split('x').map(Number);
const seconds = Number(option('--seconds', '3'));
const out = option('--out', '');
const MEASURED = 60;

const CATEGORIES = ['toplevel', 'v8', 'v8.execute', 'blink', 'cc', 'viz', 'gpu', 'gpu.service', 'gpu.angle',
  'disabled-by-default-gpu.service', 'disabled-by-default-gpu.decoder', 'disabled-by-default-devtools.timeline',
  'devtools.timeline', 'benchmark', 'renderer.scheduler', 'disabled-by-default-viz.gpu_composite_time'];

// Self time of every complete event per (process, thread, name), and each thread's busy time.
function summarise(events, windowStart, windowEnd) {
  const names = new Map();  // pid -> process name
  const threads = new Map();  // pid:tid -> thread name
  for (const e of events) {
    if (e.ph !== 'M') continue;
    if (e.name === 'process_name') names.set(e.pid, e.args.name);
    if (e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args.name);
  }
  // B/E pairs become complete events.
  const complete = [];
  const open = new Map();
  for (const e of events) {
    if (e.ts === undefined) continue;
    const key = `${e.pid}:${e.tid}`;
    if (e.ph === 'X') complete.push({ key, name: e.name, ts: e.ts, end: e.ts + (e.dur || 0) });
    else if (e.ph === 'B') {
      if (!open.has(key)) open.set(key, []);
      open.get(key).push(e);
    } else if (e.ph === 'E') {
      const begin = open.get(key)?.pop();
      if (begin) complete.push({ key, name: begin.name, ts: begin.ts, end: e.ts });
    }
  }
  const perThread = new Map();
  for (const c of complete) {
    const ts = Math.max(c.ts, windowStart), end = Math.min(c.end, windowEnd);
    if (end <= ts) continue;
    if (!perThread.has(c.key)) perThread.set(c.key, []);
    perThread.get(c.key).push({ name: c.name, ts, end });
  }
  const rows = [];
  for (const [key, list] of perThread) {
    list.sort((a, b) => a.ts - b.ts || b.end - a.end);
    const self = new Map();
    const stack = [];
    let busy = 0;
    const close = (until) => {
      while (stack.length && stack[stack.length - 1].end <= until) {
        const done = stack.pop();
        self.set(done.name, (self.get(done.name) || 0) + done.end - done.ts - done.children);
        if (stack.length) stack[stack.length - 1].children += done.end - done.ts;
        else busy += done.end - done.ts;
      }
    };
    for (const e of list) {
      close(e.ts);
      const end = stack.length ? Math.min(e.end, stack[stack.length - 1].end) : e.end;
      stack.push({ name: e.name, ts: e.ts, end, children: 0 });
    }
    close(Infinity);
    const [pid] = key.split(':');
    rows.push({ process: `${names.get(Number(pid)) || pid}`, thread: threads.get(key) || key, busy, self });
  }
  return rows.sort((a, b) => b.busy - a.busy);
}

function report(title, rows, spanUs, frames) {
  console.log(`\n== ${title}: ${(spanUs / 1000).toFixed(1)} ms of wall time, ${frames} game frames ==`);
  console.log('ms per game frame, busy (top-level events) per thread; under it the largest self times');
  for (const row of rows.slice(0, 10)) {
    if (row.busy / frames < 50) continue;  // under 0.05 ms a frame
    console.log(`${(row.busy / 1000 / frames).toFixed(2).padStart(8)}  ${row.process} / ${row.thread}`);
    const top = [...row.self].sort((a, b) => b[1] - a[1]).slice(0, 6);
    for (const [name, us] of top) {
      if (us / frames < 50) continue;
      console.log(`${''.padStart(12)}${(us / 1000 / frames).toFixed(2).padStart(8)}  ${name}`);
    }
  }
}

async function traced(page, browserSession, body) {
  const chunks = [];
  const done = new Promise((resolve) => {
    browserSession.on('Tracing.dataCollected', (d) => chunks.push(...d.value));
    browserSession.once('Tracing.tracingComplete', resolve);
  });
  await browserSession.send('Tracing.start', { traceConfig: { includedCategories: CATEGORIES, recordMode: 'recordAsMuchAsPossible' },
    transferMode: 'ReportEvents' });
  const marks = await body();
  await browserSession.send('Tracing.end');
  await done;
  browserSession.removeAllListeners('Tracing.dataCollected');
  return { events: chunks, marks };
}

// The trace clock of a moment in the page: a console.timeStamp's event carries it.
const server = await serve(path.resolve(webDir));
const browser = await launch();
try {
  const page = await openGame(browser, server.url, { width, height });
  const session = await browser.target().createCDPSession();
  const script = `0 mouse-move 500 100\n0 mouse-down 1\n${balls} mouse-up 1\n`;
  await page.evaluate((text) => window.quorvale.run(text), script);
  const setup = balls + 10;
  await page.waitForFunction((n) => {
    const q = window.quorvale;
    if (q.frames() < n) q.step(Math.min(25, n - q.frames()));
    return q.frames() >= n;
  }, { timeout: 1800000, polling: 'raf' }, setup);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return `canvas ${c.width} x ${c.height} drawing buffer, ${c.clientWidth} x ${c.clientHeight} CSS px, ratio ${devicePixelRatio}`;
  });
  console.log(`viewport ${width} x ${height}, ${canvas}, ${balls} balls`);

  const mark = (name) => page.evaluate((n) => console.timeStamp(n), name);
  const step = await traced(page, session, async () => {
    await mark('quorvale-step-start');
    const ms = await page.evaluate((m) => {
      const start = performance.now();
      window.quorvale.step(m);
      window.quorvale.frame();
      return (performance.now() - start) / m;
    }, MEASURED);
    await mark('quorvale-step-end');
    return { ms };
  });
  const live = await traced(page, session, async () => {
    const before = await page.evaluate(() => window.quorvale.frames());
    await mark('quorvale-live-start');
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    await mark('quorvale-live-end');
    const after = await page.evaluate(() => window.quorvale.frames());
    return { frames: after - before };
  });
  const span = (trace, from, to) => {
    const at = (n) => trace.events.find((e) => e.name === 'TimeStamp' && e.args?.data?.message === n)?.ts;
    return [at(from), at(to)];
  };
  const [s0, s1] = span(step, 'quorvale-step-start', 'quorvale-step-end');
  console.log(`step: ${step.marks.ms.toFixed(2)} ms a frame (performance.now())`);
  report('step (60 frames at once, then a read-back)', summarise(step.events, s0, s1), s1 - s0, MEASURED);
  const [l0, l1] = span(live, 'quorvale-live-start', 'quorvale-live-end');
  report(`live (the page's own animation frames, ${seconds} s)`, summarise(live.events, l0, l1), l1 - l0,
    Math.max(1, live.marks.frames));
  if (out) fs.writeFileSync(out, JSON.stringify({ traceEvents: [...step.events, ...live.events] }));
  await page.close();
} finally {
  await browser.close();
  await server.close();
}
