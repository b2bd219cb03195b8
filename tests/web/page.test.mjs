// What the page adds around the game on a phone: the browser's Back, silence while it is out of
// sight, and the driver's rectangles where a finger lands on a phone with a notch.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, openGame, until, tap } from './site.mjs';

let site;
const profiles = [];
async function browser() {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'karvo-page-'));
  profiles.push(dir);
  return launch(dir);
}
before(async () => { site = await serve(); });
after(async () => {
  await site.close();
  for (const p of profiles) await rm(p, { recursive: true, force: true });
});

const shopCard = 'ShopCenterPanel/Card/Items/TileNormal64';

test("the browser's Back is the game's back key and stays in the game", async () => {
  const b = await browser();
  try {
    const { page, drive, errors } = await openGame(b, site.url);
    await tap(page, drive, 'Canvas/MenuScreenPanel/PlayButton');
    await until(drive, 'scene', (s) => s.name === 'MainScene');
    await drive('frames 30');
    await tap(page, drive, 'Canvas/ButtonRow/ShopButton');
    await until(drive, `active ${shopCard}`, (a) => a.active);
    await page.evaluate(() => { window.sameDocument = true; });
    for (let i = 0; i < 2; ++i) {
      // The browser's own Back, as its button or a phone's back gesture gives it.
      await page.goBack({ timeout: 5000 }).catch(() => null);
      assert.equal(await page.evaluate(() => window.sameDocument), true, `Back ${i + 1} left the game`);
      await drive('frames 10');
      assert.equal((await drive('scene')).name, 'MainScene');
    }
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// The page's sound contexts, seen from outside: the page makes its own once touched.
const watchAudio = (page) => page.evaluateOnNewDocument(() => {
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) { super(...args); (window.audioContexts ||= []).push(this); }
  };
});
const audioStates = (page) => page.evaluate(() => (window.audioContexts || []).map((c) => c.state));

test('the music is suspended while the page is hidden or frozen and plays on when it is seen', async () => {
  const b = await browser();
  try {
    const { page, drive, errors } = await openGame(b, site.url, watchAudio);
    // A touch lets the page make sound; the menu's music plays.
    await tap(page, drive, 'Canvas/LevelSelector/RightArrow');
    await page.waitForFunction(() => window.audioContexts?.[0]?.state === 'running', { timeout: 10000 });
    assert.equal((await drive('pref CanPlayMusic')).value ?? 1, 1);

    // Another tab in front.
    const other = await b.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden, { timeout: 5000 });
    await page.waitForFunction(() => window.audioContexts[0].state === 'suspended', { timeout: 5000 }).catch(() => null);
    assert.deepEqual(await audioStates(page), ['suspended'], 'hidden, the page is silent');
    await page.bringToFront();
    await page.waitForFunction(() => window.audioContexts[0].state === 'running', { timeout: 5000 }).catch(() => null);
    assert.deepEqual(await audioStates(page), ['running'], 'seen again, it plays on');

    // Frozen by the browser in the background (as a phone does) and woken there: still silent
    // until seen.
    const cdp = await page.target().createCDPSession();
    await cdp.send('Page.setWebLifecycleState', { state: 'frozen' });
    await cdp.send('Page.setWebLifecycleState', { state: 'active' });
    await drive('frames 5');
    assert.equal(await page.evaluate(() => document.hidden), true);
    assert.deepEqual(await audioStates(page), ['suspended'], 'woken in the background, still silent');
    await other.bringToFront();
    await page.bringToFront();
    await page.waitForFunction(() => window.audioContexts[0].state === 'running', { timeout: 5000 }).catch(() => null);
    assert.deepEqual(await audioStates(page), ['running'], 'seen again, it plays on');
    await other.close();
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

test("with a notch and a home bar, a tap at the middle of a control's rect hits it", async () => {
  const b = await browser();
  try {
    const insets = { top: 59, bottom: 34, left: 0, right: 0 };
    const { page, drive, errors } = await openGame(b, site.url, async (p) => {
      const cdp = await p.target().createCDPSession();
      await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
    });
    const canvas = await page.evaluate(() => { const r = document.getElementById('game').getBoundingClientRect(); return { x: r.x, y: r.y }; });
    assert.deepEqual(canvas, { x: 0, y: insets.top }, 'the canvas keeps clear of the notch');
    // The game's picture sits in the middle of what the insets leave.
    const whole = await drive('rect Canvas');
    const free = 844 - insets.top - insets.bottom;
    assert.ok(Math.abs(whole.y - (insets.top + (free - whole.h) / 2)) < 1, JSON.stringify(whole));
    await tap(page, drive, 'Canvas/MenuScreenPanel/PlayButton');
    assert.equal((await until(drive, 'scene', (s) => s.name === 'MainScene')).name, 'MainScene');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
