// Text in the page as on the desktop: Arabic and Hebrew screens set right to left like the
// desktop's (compared with the desktop game's own screenshots), every letter of every language drawn
// by the page's own faces (none left to the machine's fonts), and Japanese lines broken where the
// desktop breaks them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { testBrowsers, openGame } from './site.mjs';
import { desktopGamePath, openDesktop } from './desktop.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const languagesDir = path.join(root, 'assets/Resources/Languages');
let browsers;
const temporary = [];
before(async () => { browsers = await testBrowsers('karvo-text-'); });
after(async () => {
  await browsers.done();
  for (const dir of temporary) await rm(dir, { recursive: true, force: true });
});

// How much ink each column of a region holds: the pixels that stand out from its most common
// colour (the background), summed down each column.
function columnInk(pixels, width, height) {
  const lum = (i) => 0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2];
  const counts = new Map();
  for (let i = 0; i < pixels.length; i += 4) {
    const key = (pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | (pixels[i + 2] >> 3);
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  const [background] = [...counts.entries()].sort((a, b) => b[1] - a[1])[0];
  const bg = 0.299 * ((background >> 10) << 3) + 0.587 * (((background >> 5) & 31) << 3) + 0.114 * ((background & 31) << 3);
  const ink = new Array(width).fill(0);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) ink[x] += Math.min(1, Math.abs(lum((y * width + x) * 4) - bg) / 64);
  // What every column holds (a band of another shade across the box) is no text.
  const floor = Math.min(...ink);
  return ink.map((v) => v - floor);
}

// Where a profile's ink begins and ends.
function inkExtent(p) {
  const top = Math.max(...p);
  const first = p.findIndex((v) => v > top * 0.05);
  const last = p.length - 1 - [...p].reverse().findIndex((v) => v > top * 0.05);
  return { first, last };
}

// How alike two profiles are, apart from the scale: each stretched from its ink's first to last
// column over the same bins (the two renderers' widths differ by a few percent), then Pearson's
// correlation.
function likeness(a, b) {
  const bins = 48;
  const stretch = (p) => {
    const { first, last } = inkExtent(p);
    const out = new Array(bins).fill(0);
    for (let i = first; i <= last; ++i) out[Math.min(bins - 1, Math.floor(((i - first) / (last - first + 1)) * bins))] += p[i];
    return out.map((_, i) => (out[Math.max(0, i - 1)] + 2 * out[i] + out[Math.min(bins - 1, i + 1)]) / 4);
  };
  const x = stretch(a), y = stretch(b);
  const mean = (p) => p.reduce((s, v) => s + v, 0) / p.length;
  const mx = mean(x), my = mean(y);
  let sxy = 0, sxx = 0, syy = 0;
  for (let i = 0; i < bins; ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) ** 2;
    syy += (y[i] - my) ** 2;
  }
  return sxy / Math.sqrt(sxx * syy || 1);
}

// The pixels of a region of a PNG, decoded by the browser.
function regionPixels(page, png, r) {
  return page.evaluate(async (data, x, y, w, h) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    g.drawImage(image, x, y, w, h, 0, 0, w, h);
    return Array.from(g.getImageData(0, 0, w, h).data);
  }, png.toString('base64'), r.x, r.y, r.w, r.h);
}

// Every text the canvas draws, as drawn: its text, font and direction.
const recordTexts = (page) => page.evaluateOnNewDocument(() => {
  window.drawnTexts = [];
  const fill = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
    window.drawnTexts.push({ text: String(text), font: this.font, direction: this.direction });
    return fill.call(this, text, ...rest);
  };
});

// Where a drawn run puts its "!", as a share of its ink's width from the left: the run drawn again
// as it was, and without the "!", both ending at the same right edge; only the "!"'s columns differ
// when it is at the left end.
function exclamationPlace(page, run) {
  return page.evaluate((r) => {
    const c = document.createElement('canvas');
    c.width = 1600;
    c.height = 160;
    const g = c.getContext('2d', { willReadFrequently: true });
    const columns = (text) => {
      g.fillStyle = '#fff';
      g.fillRect(0, 0, c.width, c.height);
      Object.assign(g, { font: r.font, direction: r.direction, textAlign: 'right', textBaseline: 'middle', fillStyle: '#000' });
      g.fillText(text, c.width - 40, c.height / 2);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      const ink = new Array(c.width).fill(0);
      for (let y = 0; y < c.height; ++y) for (let x = 0; x < c.width; ++x) ink[x] += 255 - d[(y * c.width + x) * 4];
      return ink;
    };
    const whole = columns(r.text), without = columns(r.text.replace('!', ''));
    const inked = whole.map((v, x) => (v > 0 ? x : -1)).filter((x) => x >= 0);
    const first = inked[0], last = inked[inked.length - 1];
    const differ = whole.map((v, x) => (Math.abs(v - without[x]) > 255 ? x : -1)).filter((x) => x >= 0);
    return differ.length ? (differ[differ.length - 1] - first) / (last - first) : null;
  }, run);
}

const pngSize = (png) => ({ width: png.readUInt32BE(16), height: png.readUInt32BE(20) });
const screens = [
  // The tip under the board ends with "!", at the line's left end (its place is checked below).
  { scene: 'MainScene', label: 'Canvas/TipText', setup: [] },
  // "Difficulty: <b>Normal</b>": two runs, the first one at the right.
  { scene: 'MainScene', label: 'Canvas/LevelStatus', setup: [], compare: true },
  // "Karvo 2048" sits left of the Arabic words and the question mark at the far left.
  { scene: 'MainMenu', label: 'Canvas/RateUsDialog/Card/Title', setup: ['call SocialShare.ShowRateUsDialog'], compare: true },
];

for (const language of ['ar', 'he']) {
  test(`the page sets ${language} texts right to left as the desktop does`, { skip: desktopGamePath() ? false : 'no desktop game built (tools/setup.sh test builds it first)' }, async () => {
    const prefs = await mkdtemp(path.join(os.tmpdir(), 'karvo-desktop-'));
    temporary.push(prefs);
    const desktop = openDesktop(prefs);
    const b = await browsers.browser();
    try {
      // The desktop's screens first: the page then opens at the desktop window's size.
      const shots = [];
      for (const s of screens) {
        await desktop.drive(`setpref _language string ${language}`);
        await desktop.drive(`load ${s.scene}`);
        for (const line of s.setup) await desktop.drive(line);
        await desktop.drive('frames 30');
        const rect = await desktop.drive(`rect ${s.label}`);
        const file = path.join(prefs, `${s.scene}.png`);
        assert.equal((await desktop.drive(`screenshot ${file}`)).ok, true);
        shots.push({ ...s, rect, png: await readFile(file) });
      }
      const size = pngSize(shots[0].png);
      const { page, drive } = await openGame(b, browsers.site.url, recordTexts);
      await page.setViewport({ width: size.width, height: size.height, deviceScaleFactor: 1 });
      for (const s of shots) {
        await drive(`setpref _language string ${language}`);
        await drive(`load ${s.scene}`);
        for (const line of s.setup) await drive(line);
        await drive('frames 30');
        const rect = await drive(`rect ${s.label}`);
        for (const k of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(rect[k] - s.rect[k]) < 1.5, `${s.label}: ${JSON.stringify(rect)} against the desktop's ${JSON.stringify(s.rect)}`);
        const r = { x: Math.floor(s.rect.x), y: Math.floor(s.rect.y), w: Math.ceil(s.rect.w), h: Math.ceil(s.rect.h) };
        const mine = await page.screenshot({ clip: { x: 0, y: 0, width: size.width, height: size.height } });
        const want = columnInk(await regionPixels(page, s.png, r), r.w, r.h);
        const got = columnInk(await regionPixels(page, Buffer.from(mine), r), r.w, r.h);
        // The same side of the box, and the same order inside the line.
        const centre = (p) => { const e = inkExtent(p); return (e.first + e.last) / 2; };
        assert.ok(Math.abs(centre(got) - centre(want)) < r.w * 0.04,
          `${language} ${s.label}: the page's text sits at ${centre(got)} px into the box, the desktop's at ${centre(want)}`);
        if (s.label === 'Canvas/TipText') {
          // The desktop's fribidi puts the "!" of a right-to-left line at its left end.
          const tip = (await drive(`text ${s.label}`)).text;
          const run = (await page.evaluate(() => window.drawnTexts)).reverse().find((d) => d.text.trim() === tip);
          assert.ok(run, `the tip "${tip}" was drawn as one run`);
          const at = await exclamationPlace(page, run);
          assert.ok(at !== null && at < 0.1, `${language}: the tip's "!" is drawn ${at === null ? 'nowhere' : `${Math.round(at * 100)}% into the line`}, not at its left end`);
        }
        if (!s.compare) continue;
        const score = likeness(got, want);
        assert.ok(score > 0.6, `${language} ${s.label}: the page's text is laid out unlike the desktop's (likeness ${score.toFixed(2)})`);
      }
    } finally {
      await desktop.close();
      await b.close();
    }
  });
}

// Every text of a language file, as the game reads it.
async function languageTexts(code) {
  return (await readFile(path.join(languagesDir, `${code}.txt`), 'utf8')).split('\n').filter((l) => !l.startsWith('#') && l.includes('='))
    .map((l) => l.slice(l.indexOf('=') + 1).replaceAll('\\n', '\n'));
}

test('every text of every language is drawn by the page\'s own faces, none by the machine\'s', async () => {
  const b = await browsers.browser();
  try {
    const { page } = await openGame(b, browsers.site.url);
    const languages = readdirSync(languagesDir).filter((f) => f.endsWith('.txt')).map((f) => f.slice(0, -4));
    assert.ok(languages.length >= 30);
    // The texts in the page's font stack, one block per language: the browser shapes them as the
    // canvas does (a Thai SARA AM split in two), and falls back to the machine's fonts for a
    // character the shipped faces lack, which a phone may not have.
    // The scenes' own strings too: the choosers' names of every language.
    const sceneStrings = [];
    const collect = (v) => {
      if (typeof v === 'string') sceneStrings.push(v.replace(/<\/?[bi]>/g, ''));
      else if (v && typeof v === 'object') Object.values(v).forEach(collect);
    };
    for (const f of readdirSync(path.join(root, 'assets/scenes')).filter((n) => n.endsWith('.json')))
      collect(JSON.parse(await readFile(path.join(root, 'assets/scenes', f), 'utf8')));
    for (const code of [...languages, 'scenes']) {
      const texts = code === 'scenes' ? sceneStrings : await languageTexts(code);
      await page.evaluate((id, lines) => {
        const block = document.createElement('div');
        block.id = id;
        block.style.cssText = `font: 16px ${window.KARVO_FONT_STACK}; position: absolute; left: 0; top: 0; opacity: 0; white-space: pre`;
        block.textContent = lines.join('\n');
        document.body.appendChild(block);
      }, `texts-${code}`, texts);
    }
    await page.evaluate(async () => { document.body.offsetWidth; await document.fonts.ready; });
    const cdp = await page.target().createCDPSession();
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root: documentNode } = await cdp.send('DOM.getDocument');
    const foreign = [];
    for (const code of [...languages, 'scenes']) {
      const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: documentNode.nodeId, selector: `#texts-${code}` });
      const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
      for (const f of fonts) if (!f.isCustomFont) foreign.push(`${code}: ${f.glyphCount} glyphs from the machine's ${f.familyName}`);
    }
    await cdp.detach();
    assert.deepEqual(foreign, []);
  } finally {
    await b.close();
  }
});

// Where the desktop may begin a line in each Japanese paragraph: the table the page was given (the
// desktop's own breaks, checked against ICU by a ctest) or, for a paragraph it doesn't hold, the
// rules both share.
async function desktopLineStarts() {
  const starts = new Map();
  for (const line of (await readFile(path.join(root, 'app/web/line-breaks.txt'), 'utf8')).split('\n')) {
    const [language, paragraph, offsets] = line.split('\t');
    if (language !== 'ja') continue;
    const bytes = Buffer.from(paragraph);
    starts.set(paragraph, new Set([0, ...offsets.split(' ').filter(Boolean).map((o) => bytes.subarray(0, +o).toString().length)]));
  }
  return starts;
}

test('Japanese lines in the page break where the desktop breaks them', async () => {
  const b = await browsers.browser();
  try {
    const { page, drive } = await openGame(b, browsers.site.url, recordTexts);
    const starts = await desktopLineStarts();
    const paragraphs = (await languageTexts('ja')).flatMap((t) => t.split('\n'));
    // Dialogs whose questions broke before "か？", messages that broke before "せん".
    const screens = [
      ['MainScene', 'call GameManager.ShowAlertRestartGame'], ['MainScene', 'call GameManager.ShowAlertGoToMainMenu'],
      ['MainScene', 'call GameManager.ShowShopCenter', 'call ShopManager.BuyNormalTile64'],
      ['MainMenu', 'call SocialShare.ShowRateUsDialog'],
    ];
    await drive('setpref _language string ja');
    const wrong = [];
    let broken = 0;
    for (const [scene, ...opens] of screens) {
      const open = opens.join(', ');
      await drive(`load ${scene}`);
      await drive('frames 10');
      await page.evaluate(() => { window.drawnTexts.length = 0; });
      for (const line of opens) assert.equal((await drive(line)).ok, true, line);
      await drive('frames 60');
      for (const drawn of await page.evaluate(() => window.drawnTexts)) {
        const line = drawn.text.trim();
        // A whole paragraph on its line, or a text that is none of the file's.
        const holders = paragraphs.filter((p) => p !== line && p.includes(line));
        if (!/[\u3040-\u30ff\u4e00-\u9fff]/.test(line) || paragraphs.includes(line) || holders.length === 0) continue;
        ++broken;
        const fits = holders.some((p) => {
          const at = p.indexOf(line);
          const allowed = starts.get(p);
          return !allowed || (allowed.has(at) && (at + line.length === p.length || allowed.has(at + line.length)));
        });
        if (!fits) wrong.push(`${scene}, ${open}: a line "${line}"`);
      }
    }
    assert.ok(broken >= 3, `only ${broken} Japanese lines were broken on these screens`);
    assert.deepEqual(wrong, []);
  } finally {
    await b.close();
  }
});
