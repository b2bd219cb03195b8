// What the page adds around the game on a phone: the browser's Back, silence while it is out of
// sight, the driver's rectangles where a finger lands on a phone with a notch, and what a home
// screen takes from it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { testBrowsers, openGame, until, tap, siteDir, findObject } from './site.mjs';

let site;
let browsers;
const browser = () => browsers.browser();
before(async () => {
  browsers = await testBrowsers('karvo-page-');
  site = browsers.site;
});
after(() => browsers.done());

const shopCard = 'ShopCenterPanel/Card/Items/TileNormal64';

test("the browser's Back is the game's back key and stays in the game", async () => {
  const b = await browser();
  try {
    const { page, drive, errors } = await openGame(b, site.url);
    await tap(page, drive, await findObject(drive, 'Canvas/MenuScreenPanel', 'PlayButton'));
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
      // As the back key on a phone: the first closes the shop, the next finds no panel to close.
      assert.equal((await drive(`active ${shopCard}`)).active, false, `the shop is open after Back ${i + 1}`);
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
    await tap(page, drive, await findObject(drive, 'Canvas/MenuScreenPanel', 'PlayButton'));
    assert.equal((await until(drive, 'scene', (s) => s.name === 'MainScene')).name, 'MainScene');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// Where an icon has its colour: every corner opaque (a launcher's shape, not the picture, makes the
// edge), and on the diagonal just outside the middle circle of 80% only the background (the tiles
// stay where every launcher's shape keeps them).
const iconFacts = (page, src) => page.evaluate(async (url) => {
  const img = new Image();
  img.src = url;
  await img.decode();
  const n = img.naturalWidth;
  const c = document.createElement('canvas');
  c.width = c.height = n;
  const g = c.getContext('2d');
  g.drawImage(img, 0, 0);
  const at = (x, y) => Array.from(g.getImageData(Math.round(x), Math.round(y), 1, 1).data);
  const edge = n / 2 + (0.4 * n) / Math.SQRT2 + 2;
  return {
    size: n,
    corners: [at(0, 0), at(n - 1, 0), at(0, n - 1), at(n - 1, n - 1)].map((p) => p[3]),
    outsideSafeZone: [at(edge, edge), at(n - edge, edge), at(edge, n - edge), at(n - edge, n - edge)],
    background: at(n / 2, 1),
  };
}, src);

test('installed: the manifest has an id, the maskable and home-screen icons fill their square', async () => {
  const b = await browser();
  try {
    const { page, errors } = await openGame(b, site.url);
    const head = await page.evaluate(() => ({
      manifest: document.querySelector('link[rel=manifest]').href,
      apple: document.querySelector('link[rel=apple-touch-icon]').href,
      description: document.querySelector('meta[name=description]')?.content ?? '',
    }));
    assert.ok(head.description.length > 20, 'the page describes itself');
    const manifest = await (await fetch(head.manifest)).json();
    assert.equal(new URL(manifest.id, head.manifest).href, site.url, 'the app is known by its place');
    const maskable = manifest.icons.filter((i) => (i.purpose || 'any').split(' ').includes('maskable'));
    assert.ok(maskable.length > 0, 'a maskable icon');
    for (const src of [...maskable.map((i) => new URL(i.src, head.manifest).href), head.apple]) {
      const icon = await iconFacts(page, src);
      assert.deepEqual(icon.corners, [255, 255, 255, 255], `${src}: opaque corners`);
      for (const p of icon.outsideSafeZone) assert.deepEqual(p, icon.background, `${src}: nothing but background outside the safe circle`);
    }
    // How launchers show it: cut to a circle and to a rounded square, beside the plain icon.
    await page.setContent(`<body style="margin:0;background:#dfe6ee;display:grid;grid-template-columns:repeat(2,160px);align-content:start;gap:24px;padding:24px">
      <img src="${new URL(maskable[0].src, head.manifest).href}" style="width:160px;height:160px;border-radius:50%">
      <img src="${new URL(maskable[0].src, head.manifest).href}" style="width:160px;height:160px;border-radius:22%">
      <img src="${head.apple}" style="width:160px;height:160px;border-radius:22%">
      <img src="${new URL('icons/karvo2048-192.png', head.manifest).href}" style="width:160px;height:160px"></body>`);
    await page.evaluate(() => Promise.all([...document.images].map((i) => i.decode())));
    // This file may run before the one that makes the folder of shots.
    await mkdir(path.resolve(siteDir, '../web-shots'), { recursive: true });
    await page.screenshot({ path: path.resolve(siteDir, '../web-shots/icons.png') });
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
