// What the page adds around the game on a phone: the browser's Back.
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
