// The sounds in the encoding the browser plays: Ogg Vorbis where it says it plays Vorbis, MP3 where
// it doesn't (Safari before iOS 17), and every MP3 of the site decodes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { testBrowsers, openGame, siteDir, tap } from './site.mjs';

let browsers;
before(async () => { browsers = await testBrowsers('karvo-sound-'); });
after(() => browsers.done());

const soundsAsked = (page) => page.evaluate(() =>
  performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname).filter((n) => n.includes('/sounds/')));

// The menu's music after the first touch, as a player starts it.
async function musicAsked(page, drive) {
  await tap(page, drive, 'Canvas/MenuScreenPanel/Actions/SettingsButton');
  for (let i = 0; i < 50; ++i) {
    const asked = await soundsAsked(page);
    if (asked.length) return asked;
    await drive('frames 5');
  }
  return soundsAsked(page);
}

for (const [name, vorbis, ext] of [['plays Vorbis', true, 'ogg'], ['plays no Vorbis', false, 'mp3']]) {
  test(`a browser that ${name} is sent ${ext}`, async () => {
    const b = await browsers.browser();
    try {
      // Chromium plays both: a browser that plays no Vorbis is Chromium that says so.
      const refuseVorbis = (page) => page.evaluateOnNewDocument(() => {
        const can = HTMLMediaElement.prototype.canPlayType;
        HTMLMediaElement.prototype.canPlayType = function (type) { return /ogg|vorbis/.test(type) ? '' : can.call(this, type); };
      });
      const { page, drive, errors } = await openGame(b, browsers.site.url, vorbis ? null : refuseVorbis);
      const asked = await musicAsked(page, drive);
      assert.ok(asked.length > 0, 'the page asked for its music');
      for (const url of asked) assert.ok(url.endsWith(`.${ext}`), `asked for ${url}`);
      // Every clip in that encoding decodes.
      const clips = readdirSync(path.join(siteDir, 'sounds')).filter((f) => f.endsWith(`.${ext}`));
      assert.ok(clips.length >= 8);
      const decoded = await page.evaluate(async (files) => {
        const context = new OfflineAudioContext(1, 22050, 22050);
        const out = [];
        for (const f of files) {
          const bytes = await (await fetch(`sounds/${f}`)).arrayBuffer();
          const audio = await context.decodeAudioData(bytes).catch((e) => null);
          out.push([f, audio ? audio.duration : -1]);
        }
        return out;
      }, clips);
      for (const [file, seconds] of decoded) assert.ok(seconds > 0.05, `${file} decodes (${seconds} s)`);
      assert.deepEqual(errors, []);
    } finally {
      await b.close();
    }
  });
}
