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

test('the first frame is drawn with every face it uses: none comes after it', async () => {
  const b = await browsers.browser();
  try {
    const { page, errors, consoleLines } = await openGame(b, browsers.site.url, (p) => p.evaluateOnNewDocument(() => {
      // Every face that finishes loading after the game's first frame makes the page measure and
      // paint everything again (the faces loaded before it are announced after it too: not those).
      window.lateFaces = [];
      let loaded = null;
      new MutationObserver(() => {
        if (!loaded && document.body.dataset.ready === '1') loaded = new Set([...document.fonts].filter((f) => f.status === 'loaded'));
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-ready'] });
      document.fonts.addEventListener('loadingdone', (e) => {
        for (const f of e.fontfaces) if (loaded && !loaded.has(f)) window.lateFaces.push(`${f.family} ${f.style} ${f.weight}`);
      });
    }));
    await new Promise((r) => setTimeout(r, 1000));
    const fonts = await page.evaluate(() => ({
      late: window.lateFaces,
      // The page's own requests for faces (the service worker's caching of the others is its own).
      after: performance.getEntriesByType('resource')
        .filter((r) => /\/fonts\//.test(r.name) && r.responseEnd > window.karvoFirstFrame).map((r) => r.name),
    }));
    assert.deepEqual(fonts, { late: [], after: [] });
    assert.deepEqual(errors, []);
    assert.deepEqual(consoleLines.filter((l) => /^error/.test(l)), []);
  } finally {
    await b.close();
  }
});
