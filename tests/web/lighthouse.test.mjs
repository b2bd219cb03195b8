// Lighthouse's accessibility audit of the page, run against Debian's Chromium by its programmatic
// API: the menu as it loads, and a snapshot of the game screen with the board and then the shop.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import lighthouse, { snapshot } from 'lighthouse';
import { testBrowsers, until } from './site.mjs';

let site;
let browsers;
const browser = () => browsers.browser();
before(async () => {
  browsers = await testBrowsers('karvo-lighthouse-');
  site = browsers.site;
});
after(() => browsers.done());

const flags = { onlyCategories: ['accessibility'], logLevel: 'error', output: 'json' };
function failed(lhr) {
  return Object.values(lhr.audits).filter((a) => a.score !== null && a.score < 1)
    .map((a) => `${a.id}: ${a.title} ${JSON.stringify(a.details?.items?.slice(0, 3) ?? '')}`);
}

test('Lighthouse scores the page\'s accessibility 1.0 on the menu, the board and the shop', async (t) => {
  const b = await browser();
  try {
    const page = await b.newPage();
    const menu = (await lighthouse(site.url, flags, undefined, page)).lhr;
    t.diagnostic(`menu: ${menu.categories.accessibility.score}`);
    assert.equal(menu.categories.accessibility.score, 1, failed(menu).join('\n'));

    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 30000 });
    const drive = async (line) => JSON.parse(await page.evaluate((l) => window.karvoDrive(l), line));
    await drive('click Canvas/MenuScreenPanel/StartButtons/PlayButton');
    await until(drive, 'scene', (s) => s.name === 'MainScene');
    await drive('frames 30');
    for (const [what, line] of [['board', 'frames 1'], ['shop', 'call GameManager.ShowShopCenter']]) {
      await drive(line);
      await drive('frames 30');
      const shot = (await snapshot(page, { flags })).lhr;
      t.diagnostic(`${what}: ${shot.categories.accessibility.score}`);
      assert.equal(shot.categories.accessibility.score, 1, `${what}:\n${failed(shot).join('\n')}`);
    }
  } finally {
    await b.close();
  }
});
