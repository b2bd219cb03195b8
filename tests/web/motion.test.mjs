// Frames and keys in the page: a won game's confetti comes to rest, reduced motion asks for no
// frame past a move's last step, and the keyboard reaches the menu's controls.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, openGame, until, tap } from './site.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let site;
const profiles = [];
async function browser() {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'karvo-motion-'));
  profiles.push(dir);
  return launch(dir);
}
before(async () => { site = await serve(); });
after(async () => {
  await site.close();
  for (const p of profiles) await rm(p, { recursive: true, force: true });
});

// Counts the animation frames the page runs, in window.karvoRafs.
async function countFrames(page) {
  await page.evaluateOnNewDocument(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.karvoRafs = 0;
    window.requestAnimationFrame = (cb) => raf((t) => { window.karvoRafs += 1; cb(t); });
  });
}
const frames = (page) => page.evaluate(() => window.karvoRafs);

async function gameScreen(b, beforeLoad) {
  const opened = await openGame(b, site.url, beforeLoad);
  await tap(opened.page, opened.drive, 'Canvas/MenuScreenPanel/StartButtons/PlayButton');
  await until(opened.drive, 'scene', (s) => s.name === 'MainScene');
  await opened.drive('frames 30');
  return opened;
}

test('a won game\'s confetti comes to rest and the page then runs no frame', async (t) => {
  const b = await browser();
  try {
    const { page, drive, errors } = await gameScreen(b, countFrames);
    await drive(`setboard 1024 1024 ${Array(23).fill(0).join(' ')}`);
    await drive('frames 10');
    await page.keyboard.press('ArrowLeft');
    await until(drive, 'active GameOverPanel/Confettis', (a) => a.active === true, 120);
    await sleep(7000);
    const rested = await frames(page);
    await sleep(2000);
    const later = await frames(page);
    t.diagnostic(`frames after the win: ${rested} in the first 7 s, ${later - rested} in the next 2 s`);
    assert.ok(later - rested <= 2, `${later - rested} frames in 2 s, 7 s after the win`);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

test('with prefers-reduced-motion a move asks for fewer frames: none for pops after its last step', async (t) => {
  const counts = {};
  for (const motion of ['no-preference', 'reduce']) {
    const b = await browser();
    try {
      const { page, drive, errors } = await gameScreen(b, async (p) => {
        await countFrames(p);
        await p.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: motion }]);
      });
      await drive(`setboard 2 2 0 0 0 ${Array(20).fill(0).join(' ')}`);
      await drive('frames 10');
      await sleep(500);
      const start = await frames(page);
      await page.keyboard.press('ArrowLeft');
      await sleep(1500);
      counts[motion] = (await frames(page)) - start;
      const board = (await drive('board')).board;
      assert.equal(board[0][0], 4, `the merge happened (${motion})`);
      assert.deepEqual(errors, []);
    } finally {
      await b.close();
    }
  }
  t.diagnostic(`frames for one move: ${JSON.stringify(counts)}`);
  // The pop and the new tile's growth last 0.15 s, about nine frames at 60 Hz.
  assert.ok(counts.reduce <= counts['no-preference'] - 5, JSON.stringify(counts));
});

test('Tab then Enter in the menu starts the game; the page shows no focus ring of its own', async () => {
  const b = await browser();
  try {
    const { page, drive, errors } = await openGame(b, site.url);
    await page.keyboard.press('Tab');
    await drive('frames 2');
    assert.equal((await drive('focus')).path, 'Canvas/MenuScreenPanel/StartButtons/PlayButton');
    // The page's focus is on the unseen element a screen reader reads for Play: no second ring shows.
    assert.equal(await page.evaluate(() => {
      const e = document.activeElement;
      const unseen = e && e.closest('#access') && getComputedStyle(document.getElementById('access')).opacity === '0';
      return e === document.body || e === null || e.tagName === 'CANVAS' || !!unseen;
    }), true);
    await page.keyboard.press('Enter');
    const scene = await until(drive, 'scene', (s) => s.name === 'MainScene', 120);
    assert.equal(scene.name, 'MainScene');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
