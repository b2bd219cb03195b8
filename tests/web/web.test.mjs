// The web build in Debian's Chromium on a phone's screen: real taps and swipes on the canvas,
// the shop, the language chooser, what a reload, a crashed page and a closed tab keep, and a
// visit with the network gone, and a game in progress continued after a reload and a crash.
// Screenshots land in build/web-shots/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, openGame, until, tap, siteDir, waitReady, swipeOnBoard, playFromMenu } from './site.mjs';

const shots = path.resolve(siteDir, '../web-shots');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let site;
const profiles = [];
async function browser() {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'karvo-web-'));
  profiles.push(dir);
  return launch(dir);
}

before(async () => {
  site = await serve();
  await mkdir(shots, { recursive: true });
});
after(async () => {
  await site.close();
  for (const p of profiles) await rm(p, { recursive: true, force: true });
});

const boardLine = (rows) => `setboard ${rows.flat().join(' ')}`;
function changedCells(board, expected) {
  let n = 0;
  for (let r = 0; r < 5; ++r) for (let c = 0; c < 5; ++c) n += board[r][c] !== expected[r][c] ? 1 : 0;
  return n;
}
// The board after a move, apart from the one new tile (a 2 or a 4 on a cell that was empty).
function assertMoved(after, expected) {
  const grown = [];
  for (let r = 0; r < 5; ++r)
    for (let c = 0; c < 5; ++c)
      if (after[r][c] !== expected[r][c]) grown.push({ r, c, v: after[r][c], was: expected[r][c] });
  assert.equal(grown.length, 1, `one new tile besides the move: ${JSON.stringify(after)}`);
  assert.equal(grown[0].was, 0);
  assert.ok([2, 4].includes(grown[0].v));
}

async function playOneMove(page, drive, rows, dx, dy, expected) {
  assert.equal((await drive(boardLine(rows))).ok, true);
  await drive('frames 30');
  await swipeOnBoard(page, drive, dx, dy);
  // The new tile comes a moment after the tiles slid.
  const a = await until(drive, 'board', (b) => changedCells(b.board, expected) === 1, 300);
  assertMoved(a.board, expected);
}

test('a phone plays: menu, Play by touch, swipes, the shop and the language chooser', async () => {
  const b = await browser();
  try {
    const { page, drive, errors } = await openGame(b, site.url);
    assert.deepEqual(await drive('scene'), { ok: true, name: 'MainMenu', index: 0 });
    const play = await drive('rect Canvas/MenuScreenPanel/StartButtons/PlayButton');
    assert.ok(play.x > 0 && play.x + play.w < 390 && play.y > 0 && play.y + play.h < 844, JSON.stringify(play));
    await page.screenshot({ path: path.join(shots, 'menu.png') });
    // A page can't close itself: no Quit button, and the row of actions takes its place at the bottom.
    assert.deepEqual(await drive('active Canvas/MenuScreenPanel/QuitButton'), { ok: true, active: false });
    const actions = await drive('rect Canvas/MenuScreenPanel/Actions');
    assert.ok(actions.y > play.y + play.h && actions.y + actions.h < 844, JSON.stringify(actions));
    const canvas = await drive('rect Canvas');
    assert.ok(canvas.y + canvas.h - (actions.y + actions.h) < 80, `no empty band under the actions: ${JSON.stringify(actions)}`);

    await tap(page, drive, 'Canvas/MenuScreenPanel/StartButtons/PlayButton');
    const scene = await until(drive, 'scene', (s) => s.name === 'MainScene');
    assert.equal(scene.name, 'MainScene');
    await drive('frames 60');

    const empty = () => Array.from({ length: 5 }, () => [0, 0, 0, 0, 0]);
    let rows = empty(); rows[0] = [2, 2, 0, 0, 0]; rows[3] = [0, 0, 8, 0, 0];
    let expected = empty(); expected[0] = [4, 0, 0, 0, 0]; expected[3] = [8, 0, 0, 0, 0];
    await playOneMove(page, drive, rows, -240, 0, expected);

    rows = empty(); rows[1] = [0, 0, 0, 0, 4]; rows[4] = [0, 0, 0, 0, 4];
    expected = empty(); expected[0] = [0, 0, 0, 0, 8];
    await playOneMove(page, drive, rows, 0, -300, expected);
    await drive('frames 60');
    await page.screenshot({ path: path.join(shots, 'game.png') });

    // A purchase, tapped as a player would.
    assert.equal((await drive('setpref Cash int 5000')).ok, true);
    await tap(page, drive, 'Canvas/ButtonRow/ShopButton');
    await until(drive, 'active ShopCenterPanel/Card/Items/TileNormal64', (a) => a.active);
    await drive('frames 60');
    await page.screenshot({ path: path.join(shots, 'shop.png') });
    await tap(page, drive, 'ShopCenterPanel/Card/Items/TileNormal64');
    await until(drive, 'active ShopCenterPanel/AlertPurchaseTilesPanel', (a) => a.active);
    await drive('frames 30');
    await tap(page, drive, 'ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton');
    const cash = await until(drive, 'pref Cash', (p) => p.value < 5000, 120);
    assert.ok(cash.value < 5000, `the purchase took coins: ${JSON.stringify(cash)}`);
    await tap(page, drive, 'ShopCenterPanel/Card/CloseButton');
    await until(drive, 'active ShopCenterPanel/Card', (a) => !a.active);

    // The language chooser: a tap opens its list, a tap on a row picks it.
    await tap(page, drive, 'Canvas/ButtonRow/SettingsButton');
    const chooser = 'SettingsPanel/Card/Rows/LanguageRow/Dropdown';
    await until(drive, `active ${chooser}`, (a) => a.active);
    await drive('frames 60');
    const before = (await drive('pref _language_index')).value ?? 0;
    const r = await drive(`rect ${chooser}`);
    let picked = false;
    // Row 1 of the list, below the control or above it when there is no room below.
    for (const rowY of [r.y + r.h * 2.5, r.y - r.h * 1.5]) {
      await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
      await drive('frames 5');
      await page.touchscreen.tap(r.x + r.w / 2, rowY);
      await drive('frames 5');
      if (((await drive('pref _language_index')).value ?? 0) !== before) { picked = true; break; }
    }
    assert.ok(picked, 'a row of the open list picked another language');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// A change of language lays every text out anew and loads its script's faces: a long task on a
// loaded machine. A finger landing meanwhile waits for the page (and under heavy load Chromium's
// touch timeout can drop the rest of that touch, with it the answer to the tap). A player taps what
// was drawn: once the faces are in and a frame with them has been painted.
async function settled(page) {
  await page.evaluate(() => document.fonts.ready.then(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)))));
}

const keptKeys = ['Cash', 'HighScore', 'DifficultLevel', 'CanPlayMusic', 'CanPlaySoundEffects', '_language', '_language_index'];
async function kept(drive) {
  const out = {};
  for (const k of keptKeys) out[k] = (await drive(`pref ${k}`)).value;
  return out;
}

test('a reload, a crashed page and a closed tab keep the saved game; offline it still plays', async () => {
  const b = await browser();
  try {
    let { page, drive, consoleLines } = await openGame(b, site.url);
    // Settings a player changes in the menu, by touch.
    await tap(page, drive, 'Canvas/LevelSelector/RightArrow');
    await drive('frames 10');
    await tap(page, drive, 'Canvas/MenuScreenPanel/Actions/SettingsButton');
    await until(drive, 'active Canvas/SettingsPanel/Options/MusicToggle', (a) => a.active);
    await tap(page, drive, 'Canvas/SettingsPanel/Options/MusicToggle');
    await drive('frames 10');
    assert.equal((await drive('select Canvas/SettingsPanel/Options/LanguageRow/Dropdown 2')).ok, true);
    await settled(page);
    await tap(page, drive, 'Canvas/SettingsPanel/CloseButton');
    await drive('frames 30');
    await settled(page);
    await tap(page, drive, 'Canvas/MenuScreenPanel/StartButtons/PlayButton');
    await until(drive, 'scene', (s) => s.name === 'MainScene');
    await drive('frames 30');
    // Coins and a best score, then a move: the game saves after it.
    await drive('setpref Cash int 4321');
    await drive('setpref HighScore int 9876');
    await drive('setboard 2 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0');
    await drive('frames 30');
    await swipeOnBoard(page, drive, -240, 0);
    await until(drive, 'board', (a) => a.board[0][0] === 4, 300);
    await drive('frames 60');
    let saved = await kept(drive);
    assert.ok(saved.Cash >= 4321, `coins kept and earned: ${saved.Cash}`);
    assert.equal(saved.CanPlayMusic, 0);
    assert.notEqual(saved.DifficultLevel, undefined);

    await page.reload({ waitUntil: 'load' });
    await waitReady(page, consoleLines);
    assert.deepEqual(await kept(drive), saved, 'a reload keeps it');

    // A move after the reload (the game saves after each), then at once a crash of the page's process.
    await playFromMenu(page, drive, 8);
    const afterMove = await kept(drive);
    assert.ok(afterMove.Cash > saved.Cash, `the merge earned coins: ${afterMove.Cash}`);
    saved = afterMove;
    // A crash of the page's process right after the save.
    const cdp = await page.target().createCDPSession();
    // The crash answers nothing: wait for the page to report it.
    const crashed = new Promise((resolve) => page.once('error', resolve));
    cdp.send('Page.crash').catch(() => {});
    assert.ok(await Promise.race([crashed.then(() => true), sleep(10000).then(() => false)]), 'the page crashed');
    await page.close().catch(() => {});
    ({ page, drive } = await openGame(b, site.url));
    assert.deepEqual(await kept(drive), saved, 'a crashed page keeps it');
    await page.close();
    ({ page, drive } = await openGame(b, site.url));
    assert.deepEqual(await kept(drive), saved, 'a closed tab keeps it');


    // Once visited, the game needs no network.
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await page.close();
    site.stats.offline = true;
    try {
      ({ page, drive } = await openGame(b, site.url));
      await page.setOfflineMode(true);
      const moved = await playFromMenu(page, drive, 2);
      assert.equal(moved.board[4][4], 4, 'offline, a swipe plays');
      // The page by its file name is the same page, cached once.
      await page.close();
      ({ page, drive } = await openGame(b, `${site.url}index.html`));
      assert.equal((await drive('scene')).name, 'MainMenu', 'offline, index.html starts the game');
    } finally {
      site.stats.offline = false;
    }
  } finally {
    await b.close();
  }
});

const continueButton = 'Canvas/MenuScreenPanel/StartButtons/ContinueButton';
async function inProgress(drive) {
  const state = await drive('state');
  return { board: (await drive('board')).board, score: state.score };
}
// One swipe that changes the board, and the stepped move run to its end.
async function swipeAndSettle(page, drive, dx, dy) {
  const before = JSON.stringify((await drive('board')).board);
  await swipeOnBoard(page, drive, dx, dy);
  await until(drive, 'board', (a) => JSON.stringify(a.board) !== before, 300);
  await until(drive, 'state', (s) => s.state === 'Playing', 300);
  await drive('frames 30');
}
async function continueByTap(page, drive) {
  assert.deepEqual(await drive('scene'), { ok: true, name: 'MainMenu', index: 0 }, 'the page starts in the menu');
  assert.deepEqual(await drive(`active ${continueButton}`), { ok: true, active: true });
  await tap(page, drive, continueButton);
  await until(drive, 'scene', (s) => s.name === 'MainScene');
  await drive('frames 30');
}

test('a game in progress comes back by Continue after a reload and after a crashed page', async () => {
  const b = await browser();
  try {
    let { page, drive, consoleLines, errors } = await openGame(b, site.url);
    assert.deepEqual(await drive(`active ${continueButton}`), { ok: true, active: false }, 'nothing kept yet');
    await tap(page, drive, 'Canvas/MenuScreenPanel/StartButtons/PlayButton');
    await until(drive, 'scene', (s) => s.name === 'MainScene');
    await drive('frames 30');
    await drive('setboard 2 2 0 0 0 0 0 0 0 0 8 0 8 0 0 0 0 0 0 0 0 0 0 0 4');
    await drive('frames 30');
    await swipeAndSettle(page, drive, -240, 0);
    await swipeAndSettle(page, drive, 0, 300);
    let kept = await inProgress(drive);
    assert.ok(kept.score >= 20, `the merges scored: ${JSON.stringify(kept)}`);

    await page.reload({ waitUntil: 'load' });
    await waitReady(page, consoleLines);
    await continueByTap(page, drive);
    assert.deepEqual(await inProgress(drive), kept, 'a reload continues the same board and score');
    await page.screenshot({ path: path.join(shots, 'continued.png') });

    // One more move, then at once a crash of the page's process.
    await swipeAndSettle(page, drive, 240, 0);
    kept = await inProgress(drive);
    const cdp = await page.target().createCDPSession();
    const crashed = new Promise((resolve) => page.once('error', resolve));
    cdp.send('Page.crash').catch(() => {});
    assert.ok(await Promise.race([crashed.then(() => true), sleep(10000).then(() => false)]), 'the page crashed');
    await page.close().catch(() => {});
    ({ page, drive, errors } = await openGame(b, site.url));
    await continueByTap(page, drive);
    assert.deepEqual(await inProgress(drive), kept, 'a crashed page continues the board of its last move');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
