// The page paints again only the parts of the canvas that changed. Whatever it painted that way
// must be the picture a whole repaint of the same frame gives: in the middle of moves that slide
// and merge, with a panel opening and closing, after turning the phone and back, and after a
// change of language.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, openGame, until, tap, phone } from './site.mjs';

let site;
const profiles = [];
before(async () => { site = await serve(); });
after(async () => {
  await site.close();
  for (const p of profiles) await rm(p, { recursive: true, force: true });
});

// Counts the page's clipped paints and whole repaints (each starts by resetting the transform),
// in window.karvoPaints.
function countPaints() {
  const proto = CanvasRenderingContext2D.prototype;
  const clip = proto.clip, setTransform = proto.setTransform;
  window.karvoPaints = { clipped: 0, whole: 0 };
  proto.clip = function (...a) { window.karvoPaints.clipped += 1; return clip.apply(this, a); };
  proto.setTransform = function (...a) { window.karvoPaints.whole += 1; return setTransform.apply(this, a); };
}

// Runs `steps` driver commands and, after each, compares the canvas with what a whole repaint of
// the frame just drawn paints (the page repaints everything when its canvas is restored). All in
// one task: no animation frame of the page's own runs in between. Answers the differences found.
function compareSteps(page, steps) {
  return page.evaluate(async (steps) => {
    const canvas = document.getElementById('game');
    const ctx = canvas.getContext('2d');
    const found = [];
    for (const line of steps) {
      if (line) await window.karvoDrive(line);
      const partial = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      canvas.dispatchEvent(new Event('contextrestored'));
      const whole = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
      let n = 0, x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
      for (let i = 0; i < whole.length; i += 4) {
        if (partial[i] === whole[i] && partial[i + 1] === whole[i + 1] && partial[i + 2] === whole[i + 2]) continue;
        const x = (i / 4) % canvas.width, y = Math.floor(i / 4 / canvas.width);
        if (n < 6) found.push(`${x},${y}: ${partial.slice(i, i + 3)} vs ${whole.slice(i, i + 3)}`);
        n += 1; x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
      }
      if (n) found.push(`after "${line}": ${n} pixels differ in ${x0},${y0} to ${x1},${y1}`);
    }
    return found;
  }, steps);
}

test('a partial repaint paints what a whole repaint would: moves, a panel, a turned phone, another language', async () => {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'karvo-repaint-'));
  profiles.push(dir);
  const b = await launch(dir);
  try {
    const { page, drive, errors } = await openGame(b, site.url, (p) => p.evaluateOnNewDocument(countPaints));
    await tap(page, drive, 'Canvas/MenuScreenPanel/StartButtons/PlayButton');
    await until(drive, 'scene', (s) => s.name === 'MainScene');
    await drive('frames 60');
    const paints = () => page.evaluate(() => ({ ...window.karvoPaints }));
    const diffs = [];

    // Moves that slide and merge, the score's pop and the new tile, compared every second frame.
    const before = await paints();
    for (const key of ['left', 'up', 'right', 'down']) {
      await drive('setboard 2 2 4 4 8 8 16 16 2 0 4 4 2 2 0 0 8 8 16 0 2 4 8 16 32');
      await drive('frames 10');
      diffs.push(...await compareSteps(page, [`key ${key}`, ...Array(20).fill('frames 2')]));
    }
    const moved = await paints();
    assert.ok(moved.clipped - before.clipped >= 40, `moves repaint parts of the canvas: ${JSON.stringify([before, moved])}`);
    // The checks' own whole repaints, and the new board each setboard writes.
    assert.ok(moved.whole - before.whole <= 4 * 21 + 4 * 2, `moves repaint no whole canvas: ${JSON.stringify([before, moved])}`);

    // The shop opens over the board and closes again.
    await tap(page, drive, 'Canvas/ButtonRow/ShopButton');
    diffs.push(...await compareSteps(page, Array(10).fill('frames 3')));
    await until(drive, 'active ShopCenterPanel/Card', (a) => a.active);
    await tap(page, drive, 'ShopCenterPanel/Card/CloseButton');
    diffs.push(...await compareSteps(page, Array(10).fill('frames 3')));

    // Turned to landscape and back.
    await page.setViewport({ ...phone, width: phone.height, height: phone.width, isLandscape: true });
    await drive('frames 30');
    diffs.push(...await compareSteps(page, ['', 'frames 30']));
    await page.setViewport(phone);
    await drive('frames 30');
    diffs.push(...await compareSteps(page, ['', 'frames 30']));

    // Another language (its script's face loads on the way), chosen in the game's settings.
    await tap(page, drive, 'Canvas/ButtonRow/SettingsButton');
    const chooser = 'SettingsPanel/Card/Rows/LanguageRow/Dropdown';
    await until(drive, `active ${chooser}`, (a) => a.active);
    diffs.push(...await compareSteps(page, Array(5).fill('frames 4')));
    const language = (await drive('pref _language_index')).value ?? 0;
    assert.equal((await drive(`select ${chooser} ${language === 0 ? 1 : 0}`)).ok, true);
    await page.evaluate(() => document.fonts.ready);
    await until(drive, 'scene', (s) => s.name === 'MainScene');
    assert.notEqual((await until(drive, 'pref _language_index', (p) => (p.value ?? 0) !== language)).value ?? 0, language);
    diffs.push(...await compareSteps(page, Array(10).fill('frames 6')));
    await drive('key escape');
    diffs.push(...await compareSteps(page, Array(10).fill('frames 3')));

    assert.deepEqual(diffs, []);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
