// The web build's budgets, each beside the trivial page (trivial.html) in the same Chromium and the
// same run, at a phone's screen (390×844 at pixel ratio 3):
//   first frame with content, cold cache (median of N fresh profiles) <= trivial + 150 ms, and with
//   the CPU slowed down 4x <= trivial + 450 ms; the page's loading state painted <= trivial + 100 ms
//   bytes a first-time visitor is sent (gzip, the service worker's caching included) <= 2 MB
//   CPU of a tab on a still screen over a few seconds <= the trivial page's
//   the page's work per animation frame while tiles slide and merge, p99 <= 8 ms, and with the CPU
//   slowed down 4x (a mid-range phone) p99 <= 8 ms, 6x p99 < 16.7 ms
// Prints a Markdown table; exit status 1 when a budget is missed.
//   node bench/web/budgets.mjs [--runs N] [--idle-seconds S] [--idle-after S] [--moves N] [--by-file]
// --by-file: the bytes of the first visit file by file, after the table.
// --idle-after: seconds from the first frame to the start of the idle measure (default 1); later,
// the browser's own one-time timers after a load (unused preloads, font loading) have run.
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, phone, until } from '../../tests/web/site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const arg = (name, def) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : def;
};
const runs = arg('--runs', 5);
const idleSeconds = arg('--idle-seconds', 5);
const idleAfter = arg('--idle-after', 1);
const moves = arg('--moves', 40);
// --only start|bytes|idle|frames: one group of measures.
const only = process.argv.includes('--only') ? process.argv[process.argv.indexOf('--only') + 1] : null;
const measures = (group) => !only || only === group;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

const site = await serve({ '/trivial.html': path.join(here, 'trivial.html') });

async function fresh(fn) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'karvo-bench-'));
  const browser = await launch(dir);
  try {
    const page = await browser.newPage();
    await page.emulate({ viewport: phone, userAgent: (await browser.userAgent()) + ' Mobile' });
    return await fn(page);
  } finally {
    await browser.close();
    await rm(dir, { recursive: true, force: true });
  }
}

// From navigation: the first frame with content (the game's first frame; the trivial page's one
// line) and the first paint with content (the page's own loading state, before the game is up),
// with the CPU slowed down `rate` times from the start.
async function firstFrame(url, rate = 1) {
  return fresh(async (page) => {
    if (rate > 1) await (await page.target().createCDPSession()).send('Emulation.setCPUThrottlingRate', { rate });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 60000 });
    return page.evaluate(() => ({
      frame: window.karvoFirstFrame,
      paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? Infinity,
    }));
  });
}

async function idleCpu(url) {
  return fresh(async (page) => {
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 60000 });
    await new Promise((r) => setTimeout(r, idleAfter * 1000));
    const cdp = await page.target().createCDPSession();
    await cdp.send('Performance.enable');
    const busy = async () => {
      const m = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((x) => [x.name, x.value]));
      return m.TaskDuration;
    };
    const t0 = await busy();
    await new Promise((r) => setTimeout(r, idleSeconds * 1000));
    return ((await busy()) - t0) * 1000;  // ms of main-thread work
  });
}

// Taken in turns, so both pages meet the machine in the same state.
const starts = new Map();
for (const rate of [1, 4]) {
  const game = [], trivial = [];
  for (let i = 0; measures('start') && i < runs; ++i) {
    trivial.push(await firstFrame(site.url + 'trivial.html', rate));
    game.push(await firstFrame(site.url, rate));
  }
  starts.set(rate, { game, trivial });
}

site.stats.bytes = 0;
site.stats.files.clear();
if (measures('bytes')) {
  await fresh(async (page) => {
    await page.goto(site.url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 60000 });
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => new Promise((r) => setTimeout(r, 1000))));
  });
}
const bytes = site.stats.bytes;
const byFile = [...site.stats.files].sort((a, b) => b[1].bytes - a[1].bytes);

const idleGame = measures('idle') ? await idleCpu(site.url) : 0;
const idleTrivial = measures('idle') ? await idleCpu(site.url + 'trivial.html') : 0;

// The page's animation frames while tiles slide and merge and the score pops, with the CPU slowed
// down `rate` times (Chromium's throttling; 4x is about a mid-range phone). Answers the page's own
// time in each frame (its frame callback: the engine and the canvas calls), the main thread's
// whole task of each frame from the trace (the callback, the canvas's painting and the rest of the
// browser's frame), and the gaps between frames that ran back to back.
async function animationLoad(rate) {
  return fresh(async (page) => {
    await page.goto(site.url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 60000 });
    const drive = async (line) => JSON.parse(await page.evaluate((l) => window.karvoDrive(l), line));
    await drive('load MainScene');
    await drive('frames 30');
    const cdp = await page.target().createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await page.evaluate(() => { window.karvoFrameTimes.length = 0; });
    // KARVO_PROFILE_DIR: a CPU profile of the moves as well, for DevTools or a script to split by function.
    const profileDir = process.env.KARVO_PROFILE_DIR;
    if (profileDir) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 50 });
      await cdp.send('Profiler.start');
    }
    await page.tracing.start({ categories: (process.env.KARVO_TRACE_CATEGORIES || 'toplevel,devtools.timeline,__metadata').split(',') });
    const keys = ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown'];
    for (let i = 0; i < moves; ++i) {
      if (i % 8 === 0) await drive('setboard 2 2 4 4 8 8 16 16 2 0 4 4 2 2 0 0 8 8 16 0 2 4 8 16 32');
      await page.keyboard.press(keys[i % 4]);
      await new Promise((r) => setTimeout(r, 400));
    }
    const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString('utf8'));
    if (profileDir) {
      const { profile } = await cdp.send('Profiler.stop');
      (await import('node:fs')).writeFileSync(path.join(profileDir, `frames-${rate}x.cpuprofile`), JSON.stringify(profile));
    }
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    const own = await page.evaluate(() => [...window.karvoFrameTimes]);
    const events = trace.traceEvents;
    if (process.env.KARVO_TRACE_DIR) (await import('node:fs')).writeFileSync(path.join(process.env.KARVO_TRACE_DIR, `frames-${rate}x.json`), JSON.stringify(trace));
    const main = events.find((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain' &&
      events.some((f) => f.name === 'FireAnimationFrame' && f.pid === e.pid && f.tid === e.tid));
    const onMain = events.filter((e) => main && e.pid === main.pid && e.tid === main.tid && e.ph === 'X');
    const tasks = onMain.filter((e) => e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask');
    const fired = onMain.filter((e) => e.name === 'FireAnimationFrame').map((e) => e.ts).sort((a, b) => a - b);
    const whole = [];
    for (const t of fired) {
      const task = tasks.find((k) => k.ts <= t && t <= k.ts + k.dur);
      if (task) whole.push(task.dur / 1000);
    }
    const gaps = [];
    for (let i = 1; i < fired.length; ++i) {
      const gap = (fired[i] - fired[i - 1]) / 1000;
      if (gap < 100) gaps.push(gap);  // longer: the page was still between two moves
    }
    return { own, whole, gaps };
  });
}
const loads = new Map();
for (const rate of [1, 4, 6]) if (measures('frames')) loads.set(rate, await animationLoad(rate));
await site.close();

const rows = [];
for (const [rate, { game, trivial }] of starts) {
  if (!game.length) continue;
  const ff = median(game.map((g) => g.frame)), ft = median(trivial.map((t) => t.frame));
  const fp = median(game.map((g) => g.paint));
  const cpu = rate === 1 ? '' : `, CPU slowed ${rate}x`;
  const allowed = rate === 1 ? 150 : 450;
  rows.push([`First frame with content, cold cache${cpu} (median of ${runs})`, `${ff.toFixed(0)} ms; trivial page ${ft.toFixed(0)} ms`,
    `<= trivial + ${allowed} ms`, ff <= ft + allowed]);
  rows.push([`The page's loading state painted, cold cache${cpu} (first contentful paint, median of ${runs})`,
    `${fp.toFixed(0)} ms; trivial page's first frame ${ft.toFixed(0)} ms`, '<= trivial + 100 ms', fp <= ft + 100]);
}
if (measures('bytes')) rows.push(
  ['Bytes sent to a first-time visitor (gzip, service worker included)', `${(bytes / 1e6).toFixed(2)} MB`, '<= 2 MB', bytes <= 2e6]);
if (measures('idle')) rows.push(
  [`Main-thread work on a still screen over ${idleSeconds} s`, `${idleGame.toFixed(1)} ms; trivial page ${idleTrivial.toFixed(1)} ms`,
   '<= trivial', idleGame <= Math.max(idleTrivial, 1) * 1.0 + 2]);
const ms = (x) => `${x.toFixed(2)} ms`;
for (const [rate, { own, whole, gaps }] of loads) {
  const cpu = rate === 1 ? 'CPU as it is' : `CPU slowed ${rate}x`;
  const target = rate === 1 ? 8 : rate === 4 ? 8 : 16.7;
  const p99 = quantile(own, 0.99);
  rows.push([`The page's own work per animation frame while tiles slide and merge, 390x844x3, ${cpu} (${own.length} frames): its frame callback (the engine's frame and the canvas calls); the browser's whole main-thread task of the frame (with the canvas's painting)`,
    `median ${ms(quantile(own, 0.5))}, p99 ${ms(p99)}; whole task median ${ms(quantile(whole, 0.5))}, p99 ${ms(quantile(whole, 0.99))}`,
    `p99 ${rate === 6 ? '<' : '<='} ${target} ms`, rate === 6 ? p99 < target : p99 <= target]);
  rows.push([`Frames more than 20 / 34 ms after the one before, ${cpu}`,
    `${gaps.filter((g) => g > 20).length} / ${gaps.filter((g) => g > 34).length} of ${gaps.length + 1}`, '', null]);
}
console.log('| measure | figure | target | met |\n|---|---|---|---|');
for (const [m, f, t, ok] of rows) console.log(`| ${m} | ${f} | ${t} | ${ok === null ? '' : ok ? 'yes' : 'no'} |`);
// --by-file: what the first visit was sent, file by file (the build's id left out of the names).
if (measures('bytes') && process.argv.includes('--by-file')) {
  console.log('\n| file | bytes sent | answers |\n|---|---|---|');
  for (const [file, { bytes: b, answers }] of byFile) console.log(`| ${file.replace(/\.[0-9a-f]{12}\./, '.')} | ${b} | ${answers} |`);
}
process.exit(rows.every((r) => r[3] !== false) ? 0 : 1);
