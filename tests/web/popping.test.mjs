// Tiles that pop as they merge or appear, and the score's pulse, pass through a new size in every
// frame. The page draws them scaled from a size it already has a font of: no text is measured or
// drawn at a size the still screen doesn't use. Once they rest, the canvas is what a page that
// lays everything out afresh paints (as after a face loaded late). Screenshots in
// build/web-shots/popping/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { testBrowsers, openGame, until, tap } from './site.mjs';

const shots = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/web-shots/popping');
let browsers;
before(async () => { browsers = await testBrowsers('karvo-popping-'); });
after(() => browsers.done());

// Every font size the page measures or draws text at, counted in window.karvoTextSizes.
function countTextSizes() {
  const proto = CanvasRenderingContext2D.prototype;
  window.karvoTextSizes = new Map();
  const note = (ctx) => {
    const size = Number((/(\d+(?:\.\d+)?)px/.exec(ctx.font) || [])[1]);
    window.karvoTextSizes.set(size, (window.karvoTextSizes.get(size) || 0) + 1);
  };
  for (const name of ['fillText', 'measureText']) {
    const f = proto[name];
    proto[name] = function (...a) { note(this); return f.apply(this, a); };
  }
}

const takeSizes = (page) => page.evaluate(() => {
  const sizes = [...window.karvoTextSizes.keys()].sort((a, b) => a - b);
  window.karvoTextSizes.clear();
  return sizes;
});

const pixels = (page) => page.evaluate(() => {
  const canvas = document.getElementById('game');
  return Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data);
});

function differing(a, b, width) {
  let n = 0, first = '';
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) continue;
    if (!n) first = `${(i / 4) % width},${Math.floor(i / 4 / width)}: ${a.slice(i, i + 3)} vs ${b.slice(i, i + 3)}`;
    n += 1;
  }
  return n ? `${n} pixels differ, the first at ${first}` : '';
}

test('popping tiles and the score\'s pulse make no new font size, and rest as a fresh layout paints them', async () => {
  await mkdir(shots, { recursive: true });
  const b = await browsers.browser();
  try {
    const { page, drive, errors } = await openGame(b, browsers.site.url, (p) => p.evaluateOnNewDocument(countTextSizes));
    await tap(page, drive, 'Canvas/MenuScreenPanel/StartButtons/PlayButton');
    await until(drive, 'scene', (s) => s.name === 'MainScene');
    const board = 'setboard 2 2 4 4 8 8 16 16 2 0 4 4 2 2 0 0 8 8 16 0 2 4 8 16 32';
    await drive(board);
    await drive('frames 30');
    const width = await page.evaluate(() => document.getElementById('game').width);
    const faceLoaded = async () => {
      // What the page does when a face has loaded: every text is measured and laid out again.
      await page.evaluate(() => document.fonts.dispatchEvent(new Event('loadingdone')));
      await drive('frames 1');
    };

    // The sizes of the still screen, and of the same screen after moves with their pops.
    await takeSizes(page);
    await faceLoaded();
    const still = new Set(await takeSizes(page));
    for (const [i, key] of ['left', 'up', 'right', 'down', 'left', 'up'].entries()) {
      if (i === 3) await drive(board);
      await drive(`key ${key}`);
      for (let f = 0; f < 12; ++f) {
        await drive('frames 1');
        if (i === 0 && f === 4) await writeFile(path.join(shots, 'mid-pop.png'), await page.screenshot());
      }
      await drive('frames 30');
      await takeSizes(page);
      await faceLoaded();
      for (const size of await takeSizes(page)) still.add(size);
    }
    // The same moves again, the sizes on the way counted apart from those at rest.
    const moving = new Set();
    for (const [i, key] of ['left', 'up', 'right', 'down', 'left', 'up'].entries()) {
      if (i === 3) await drive(board);
      await drive(`key ${key}`);
      for (let f = 0; f < 12; ++f) await drive('frames 1');
      for (const size of await takeSizes(page)) moving.add(size);
      await drive('frames 30');
      // At rest the canvas is what laying everything out afresh paints.
      const rested = await pixels(page);
      await faceLoaded();
      const fresh = await pixels(page);
      await takeSizes(page);
      assert.equal(differing(rested, fresh, width), '', `after "key ${key}"`);
    }
    await writeFile(path.join(shots, 'rest.png'), await page.screenshot());
    const stray = [...moving].filter((s) => !still.has(s));
    assert.deepEqual(stray, [], `sizes of the still screens: ${[...still].sort((x, y) => x - y).join(', ')}`);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
