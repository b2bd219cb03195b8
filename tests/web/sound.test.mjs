// The sounds in the encoding the browser plays: Ogg Vorbis where it says it plays Vorbis, MP3 where
// it doesn't (Safari before iOS 17), and every MP3 of the site decodes; the other encoding is never
// sent, and offline after a first visit every sound is still there. Each merge's sound starts, the
// first from its download, the next from the clip kept decoded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { testBrowsers, openGame, siteDir, tap, waitReady, until } from './site.mjs';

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

// Chromium plays both: a browser that plays no Vorbis is Chromium that says so.
const refuseVorbis = (page) => page.evaluateOnNewDocument(() => {
  const can = HTMLMediaElement.prototype.canPlayType;
  HTMLMediaElement.prototype.canPlayType = function (type) { return /ogg|vorbis/.test(type) ? '' : can.call(this, type); };
});
const encodings = [['plays Vorbis', true, 'ogg', 'mp3'], ['plays no Vorbis', false, 'mp3', 'ogg']];
const clipsIn = (ext) => readdirSync(path.join(siteDir, 'sounds')).filter((f) => f.endsWith(`.${ext}`));

// Each clip fetched as the page fetches it and decoded: its length in seconds, or -1.
const decodeAll = (page, files) => page.evaluate(async (names) => {
  const context = new OfflineAudioContext(1, 22050, 22050);
  const out = [];
  for (const f of names) {
    const bytes = await fetch(`sounds/${f}`).then((r) => (r.ok ? r.arrayBuffer() : null), () => null);
    const audio = bytes && await context.decodeAudioData(bytes).catch(() => null);
    out.push([f, audio ? audio.duration : -1]);
  }
  return out;
}, files);

for (const [name, vorbis, ext] of encodings) {
  test(`a browser that ${name} is sent ${ext}`, async () => {
    const b = await browsers.browser();
    try {
      const { page, drive, errors } = await openGame(b, browsers.site.url, vorbis ? null : refuseVorbis);
      const asked = await musicAsked(page, drive);
      assert.ok(asked.length > 0, 'the page asked for its music');
      for (const url of asked) assert.ok(url.endsWith(`.${ext}`), `asked for ${url}`);
      // Every clip in that encoding decodes.
      const clips = clipsIn(ext);
      assert.ok(clips.length >= 8);
      for (const [file, seconds] of await decodeAll(page, clips)) assert.ok(seconds > 0.05, `${file} decodes (${seconds} s)`);
      assert.deepEqual(errors, []);
    } finally {
      await b.close();
    }
  });
}

// The service worker caches the sounds for offline play in the page's encoding only: a first visit
// costs one encoding's bytes, and offline every clip of it is there.
for (const [name, vorbis, ext, other] of encodings) {
  test(`a browser that ${name} is never sent the ${other} files, and has every sound offline`, async () => {
    const site = browsers.site;
    const b = await browsers.browser();
    try {
      site.stats.files.clear();
      const { page, drive, errors, consoleLines } = await openGame(b, site.url, vorbis ? null : refuseVorbis);
      await musicAsked(page, drive);
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 10000 });
      const sent = [...site.stats.files.keys()].filter((f) => f.startsWith('/sounds/'));
      assert.deepEqual(sent.filter((f) => !f.endsWith(`.${ext}`)), [], `sent ${sent.join(' ')}`);
      assert.equal(sent.length, clipsIn(ext).length, `every ${ext} clip cached on the first visit: ${sent.join(' ')}`);

      site.stats.offline = true;
      try {
        await page.setOfflineMode(true);
        await page.reload({ waitUntil: 'load' });
        await waitReady(page, consoleLines);
        for (const [file, seconds] of await decodeAll(page, clipsIn(ext))) assert.ok(seconds > 0.05, `offline, ${file} decodes (${seconds} s)`);
        assert.ok((await musicAsked(page, drive)).every((url) => url.endsWith(`.${ext}`)));
      } finally {
        site.stats.offline = false;
      }
      assert.deepEqual(errors, []);
    } finally {
      await b.close();
    }
  });
}

test('every merge starts its sound, the clip decoded once and played again from then on', async () => {
  const b = await browsers.browser();
  try {
    const { page, drive, errors } = await openGame(b, browsers.site.url, (p) => p.evaluateOnNewDocument(() => {
      // Each sound started: its clip (by buffer), whether it loops, and its volume on the way out.
      window.soundsStarted = [];
      const buffers = [];
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...args) {
        if (!buffers.includes(this.buffer)) buffers.push(this.buffer);
        window.soundsStarted.push({ clip: buffers.indexOf(this.buffer), loop: this.loop });
        return start.apply(this, args);
      };
      const decode = BaseAudioContext.prototype.decodeAudioData;
      window.clipsDecoded = 0;
      BaseAudioContext.prototype.decodeAudioData = function (...args) { ++window.clipsDecoded; return decode.apply(this, args); };
    }));
    await drive('load MainScene');
    await drive('frames 30');
    const effects = () => page.evaluate(() => window.soundsStarted.filter((s) => !s.loop).map((s) => s.clip));
    const merges = [];
    for (let i = 0; i < 3; ++i) {
      await drive(`setboard ${Array(23).fill(0).join(' ')} 4 4`);
      await drive('frames 5');
      const before = (await effects()).length;
      // A key is the touch that lets the page make sound.
      await page.keyboard.press('ArrowRight');
      await until(drive, 'board', (a) => a.board[4][4] === 8, 120);
      await page.waitForFunction((n) => window.soundsStarted.filter((s) => !s.loop).length > n, { timeout: 5000 }, before)
        .catch(() => null);
      merges.push((await effects()).slice(before));
    }
    for (const [i, started] of merges.entries()) assert.ok(started.length >= 1, `merge ${i + 1} started a sound: ${JSON.stringify(merges)}`);
    const clip = merges[0].at(-1);
    assert.ok(merges.every((started) => started.includes(clip)), `each merge plays the same clip: ${JSON.stringify(merges)}`);
    const asked = await soundsAsked(page);
    assert.deepEqual(asked, [...new Set(asked)], 'each clip fetched once');
    assert.equal(await page.evaluate(() => window.clipsDecoded), asked.length, 'and decoded once');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
