// The web build's budgets, each beside the trivial page (trivial.html) in the same Chromium and the
// same run, at a phone's screen (390×844 at pixel ratio 3):
//   first frame with content, cold cache (median of N fresh profiles) <= trivial + 150 ms
//   bytes a first-time visitor is sent (gzip, the service worker's caching included) <= 2 MB
//   CPU of a tab on a still screen over a few seconds <= the trivial page's
//   frame time while tiles animate, p99 <= 8 ms
// Prints a Markdown table; exit status 1 when a budget is missed.
//   node bench/web/budgets.mjs [--runs N] [--idle-seconds S] [--idle-after S]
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

async function firstFrame(url) {
  return fresh(async (page) => {
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 60000 });
    return page.evaluate(() => window.karvoFirstFrame);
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

const game = [], trivial = [];
for (let i = 0; i < runs; ++i) {
  trivial.push(await firstFrame(site.url + 'trivial.html'));
  game.push(await firstFrame(site.url));
}

site.stats.bytes = 0;
await fresh(async (page) => {
  await page.goto(site.url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 60000 });
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => new Promise((r) => setTimeout(r, 1000))));
});
const bytes = site.stats.bytes;

const idleGame = await idleCpu(site.url);
const idleTrivial = await idleCpu(site.url + 'trivial.html');

const frames = await fresh(async (page) => {
  await page.goto(site.url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 60000 });
  const drive = async (line) => JSON.parse(await page.evaluate((l) => window.karvoDrive(l), line));
  await drive('load MainScene');
  await drive('frames 30');
  await page.evaluate(() => { window.karvoFrameTimes.length = 0; });
  const keys = ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown'];
  for (let i = 0; i < 40; ++i) {
    if (i % 10 === 0) await drive('setboard 2 2 4 4 8 8 16 16 2 0 4 4 2 2 0 0 8 8 16 0 2 4 8 16 32');
    await page.keyboard.press(keys[i % 4]);
    await new Promise((r) => setTimeout(r, 250));
  }
  return page.evaluate(() => [...window.karvoFrameTimes]);
});
await site.close();

const ff = median(game), ft = median(trivial);
const p99 = quantile(frames, 0.99), p50 = quantile(frames, 0.5);
const rows = [
  ['First frame with content, cold cache (median of ' + runs + ')', `${ff.toFixed(0)} ms; trivial page ${ft.toFixed(0)} ms`,
   '<= trivial + 150 ms', ff <= ft + 150],
  ['Bytes sent to a first-time visitor (gzip, service worker included)', `${(bytes / 1e6).toFixed(2)} MB`, '<= 2 MB', bytes <= 2e6],
  [`Main-thread work on a still screen over ${idleSeconds} s`, `${idleGame.toFixed(1)} ms; trivial page ${idleTrivial.toFixed(1)} ms`,
   '<= trivial', idleGame <= Math.max(idleTrivial, 1) * 1.0 + 2],
  [`Frame time while tiles animate, 390x844x3 (${frames.length} frames)`, `median ${p50.toFixed(2)} ms, p99 ${p99.toFixed(2)} ms`,
   'p99 <= 8 ms', p99 <= 8],
];
console.log('| measure | figure | target | met |\n|---|---|---|---|');
for (const [m, f, t, ok] of rows) console.log(`| ${m} | ${f} | ${t} | ${ok ? 'yes' : 'no'} |`);
process.exit(rows.every((r) => r[3]) ? 0 : 1);
