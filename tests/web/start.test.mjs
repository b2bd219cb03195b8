// Before the game is up the page shows a loading state of its own (the WebAssembly may take seconds
// on a slow network); once the game's first frame is drawn it is gone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { testBrowsers, openGame, phone, siteDir } from './site.mjs';

let browsers;
before(async () => { browsers = await testBrowsers('karvo-start-'); });
after(async () => { await browsers.done(); });

const loading = (page) => page.evaluate(() => {
  const l = document.getElementById('loading');
  const box = l.getBoundingClientRect();
  return { shown: !l.hidden && box.width > 0 && box.height > 0, background: getComputedStyle(l).backgroundColor };
});

test('the page shows its loading state until the game has drawn its first frame', async () => {
  const b = await browsers.browser();
  try {
    // The WebAssembly never arrives: the loading state stays, in the page's colour, and says why.
    const wasm = readdirSync(siteDir).find((f) => f.endsWith('.wasm'));
    browsers.site.host.unreachable.add(`/${wasm}`);
    const page = await b.newPage();
    await page.emulate({ viewport: phone, userAgent: (await b.userAgent()) + ' Mobile' });
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    await page.goto(browsers.site.url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.fonts.status === 'loaded');
    assert.deepEqual(await loading(page), { shown: true, background: 'rgb(250, 245, 235)' });
    const told = () => lines.some((l) => /the game did not start.*WebAssembly could not be loaded/.test(l));
    for (let i = 0; i < 50 && !told(); ++i) await new Promise((r) => setTimeout(r, 100));
    assert.ok(told(), lines.join('\n'));
    assert.equal(await page.evaluate(() => document.body.dataset.ready), undefined);
    await page.close();

    browsers.site.host.unreachable.clear();
    const { page: game, errors } = await openGame(b, browsers.site.url);
    assert.equal((await loading(game)).shown, false);
    assert.deepEqual(errors, []);
  } finally {
    browsers.site.host.unreachable.clear();
    await b.close();
  }
});
