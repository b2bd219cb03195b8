// The game in Firefox ESR and in WebKitGTK, beside the full suite in Chromium: it starts, a tap
// plays, a swipe merges, a purchase takes coins and a reload keeps them, with no page error; the
// sounds it asks for are in the encoding the engine says it plays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, until, findObject } from './site.mjs';
import { openFirefox, openWebKit } from './engines.mjs';

let site;
before(async () => { site = await serve(); });
after(async () => { await site.close(); });

async function tapObject(game, objectPath) {
  const r = await game.drive(`rect ${objectPath}`);
  if (!r.ok) throw new Error(`rect ${objectPath}: ${r.error}`);
  await game.tap(r.x + r.w / 2, r.y + r.h / 2);
}

// Waits until the object is on screen and then lets its opening animation end: where a tap
// reaches the page only after WebDriver answered (WebKit), `active` alone can come before that.
async function shown(drive, objectPath) {
  const r = await until(drive, `rect ${objectPath}`, (a) => a.ok && a.w > 0 && a.h > 0);
  assert.ok(r.w > 0 && r.h > 0, `${objectPath} is on screen: ${JSON.stringify(r)}`);
  await drive('frames 60');
}

// The sound files the page fetched, and the encoding the engine's canPlayType picks (Vorbis where
// it says it plays it, else MP3).
const soundsAsked = (game) => game.run(
  "return performance.getEntriesByType('resource').map((e) => e.name).filter((n) => n.includes('/sounds/'))");
const soundTypeScript = `const a = document.createElement('audio');
  return a.canPlayType('audio/ogg; codecs="vorbis"') || !a.canPlayType('audio/mpeg') ? 'ogg' : 'mp3';`;

async function plays(game) {
  const { drive } = game;
  assert.equal((await drive('scene')).name, 'MainMenu');
  await tapObject(game, await findObject(drive, 'Canvas/MenuScreenPanel', 'PlayButton'));
  assert.equal((await until(drive, 'scene', (s) => s.name === 'MainScene')).name, 'MainScene', 'a tap on Play starts a game');
  await drive('frames 30');

  // A swipe to the right across the board merges the two 8s in the bottom row.
  assert.equal((await drive(`setboard ${Array(23).fill(0).join(' ')} 8 8`)).ok, true);
  await drive('frames 30');
  const canvas = await drive('rect Canvas');
  const cx = canvas.x + canvas.w / 2, cy = canvas.y + canvas.h / 2;
  await game.swipe(cx - 120, cy, cx + 120, cy);
  const merged = await until(drive, 'board', (a) => a.board[4][4] === 16, 300);
  assert.equal(merged.board[4][4], 16, `a swipe merges: ${JSON.stringify(merged.board)}`);
  // The move ends (its new tile in place) before the shop is touched.
  await drive('frames 60');

  // A purchase in the shop.
  await drive('setpref Cash int 5000');
  await tapObject(game, 'Canvas/ButtonRow/ShopButton');
  await shown(drive, 'ShopCenterPanel/Card/Items/TileNormal64');
  await tapObject(game, 'ShopCenterPanel/Card/Items/TileNormal64');
  await shown(drive, 'ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton');
  await tapObject(game, 'ShopCenterPanel/AlertPurchaseTilesPanel/Card/CoinsPurchaseButton');
  const cash = (await until(drive, 'pref Cash', (p) => p.value < 5000, 120)).value;
  assert.ok(cash < 5000, `the purchase took coins: ${cash}`);

  // The taps unlocked the sound: the clips asked for are in the encoding the engine plays.
  let sounds = [];
  for (let i = 0; i < 50 && sounds.length === 0; ++i) {
    await drive('frames 5');
    sounds = await soundsAsked(game);
  }
  assert.ok(sounds.length > 0, 'the page asked for its sounds');
  const wanted = await game.run(soundTypeScript);
  for (const url of sounds) assert.ok(url.endsWith(`.${wanted}`), `${game.name} plays ${wanted}, the page asked for ${url}`);
  // The MP3 files, for engines that play no Vorbis, decode here too.
  const mp3 = await game.run(`return (async () => {
    const bytes = await (await fetch('sounds/theme.mp3')).arrayBuffer();
    try { return (await new OfflineAudioContext(1, 22050, 22050).decodeAudioData(bytes)).duration; } catch (e) { return String(e); }
  })();`);
  assert.ok(mp3 > 30, `${game.name} decodes the MP3 music: ${mp3}`);

  await game.reload();
  assert.equal((await drive('pref Cash')).value, cash, 'a reload keeps the coins');
  assert.deepEqual(await game.errors(), []);
}

for (const [name, open] of [['Firefox ESR', openFirefox], ['WebKitGTK', openWebKit]]) {
  test(`${name} plays: a tap on Play, a swipe that merges, a purchase, a reload that keeps the coins`, async () => {
    const game = await open(site.url);
    try {
      await plays(game);
    } finally {
      await game.close();
    }
  });
}
