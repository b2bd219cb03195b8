// Every script's face is there offline once the game was visited, and a face whose load failed
// loads again when the network is back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { testBrowsers, openGame, until, tap } from './site.mjs';

const thaiFont = '/fonts/NotoSansThai-Regular.woff2';
let site;
let browsers;
const browser = () => browsers.browser();
before(async () => {
  browsers = await testBrowsers('karvo-fonts-');
  site = browsers.site;
});
after(() => browsers.done());

// Picks Thai in the menu's language chooser, as a player would from the settings.
async function pickThai(page, drive) {
  await tap(page, drive, 'Canvas/MenuScreenPanel/Actions/SettingsButton');
  const chooser = 'Canvas/SettingsPanel/Options/LanguageRow/Dropdown';
  await until(drive, `active ${chooser}`, (a) => a.active);
  // Thai's row in the menu scene's list.
  assert.equal((await drive(`select ${chooser} 25`)).ok, true);
  assert.equal((await drive('pref _language')).value, 'th');
  await drive('frames 10');
}

// The states of the page's Thai faces. (Whether letters are drawn with one can't be told from
// here: the machine's own Noto Sans Thai, the browser's fallback, has the same metrics.)
const thaiFaces = (page) => page.evaluate(() =>
  [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'NotoSansThai').map((f) => f.status));
const settled = (page) => page.waitForFunction(
  () => [...document.fonts].some((f) => f.family.replace(/"/g, '') === 'NotoSansThai' && ['loaded', 'error'].includes(f.status)),
  { timeout: 15000 });

test('offline after a first visit that never showed Thai, Thai still has its face', async () => {
  const b = await browser();
  try {
    let { page } = await openGame(b, site.url);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    await page.close();
    site.stats.offline = true;
    try {
      const game = await openGame(b, site.url);
      page = game.page;
      await page.setOfflineMode(true);
      await pickThai(page, game.drive);
      await settled(page);
      assert.deepEqual(await thaiFaces(page), ['loaded']);
      assert.deepEqual(game.errors, []);
    } finally {
      site.stats.offline = false;
    }
  } finally {
    await b.close();
  }
});

test('a face that failed to load loads again once the network is back', async () => {
  const b = await browser();
  site.host.unreachable.add(thaiFont);
  try {
    const { page, drive, errors } = await openGame(b, site.url);
    await pickThai(page, drive);
    await settled(page);
    assert.deepEqual(await thaiFaces(page), ['error']);
    site.host.unreachable.clear();
    // The connection drops and comes back: the browser says it is online again.
    await page.setOfflineMode(true);
    await page.setOfflineMode(false);
    await page.waitForFunction(() => [...document.fonts].some(
      (f) => f.family.replace(/"/g, '') === 'NotoSansThai' && f.status === 'loaded'), { timeout: 15000 });
    assert.deepEqual(errors, []);
  } finally {
    site.host.unreachable.clear();
    await b.close();
  }
});
