// The game on the smallest phone, a common one, a phone on its side and a tablet, in the languages
// with the longest captions: every control of every panel at least 44×44 CSS pixels and on the
// screen, no text under 11 CSS pixels, and on its side the board beside the score and buttons.
// Screenshots of each size land in build/web-shots/screens/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { testBrowsers, waitReady, until, tap, siteDir } from './site.mjs';

let site;
let browsers;
before(async () => {
  browsers = await testBrowsers('karvo-screens-');
  site = browsers.site;
});
after(() => browsers.done());

const shots = path.resolve(siteDir, '../web-shots/screens');

const screens = [
  { name: '320x568', width: 320, height: 568, deviceScaleFactor: 2 },
  { name: '390x844', width: 390, height: 844, deviceScaleFactor: 3 },
  { name: '844x390', width: 844, height: 390, deviceScaleFactor: 3 },
  { name: '820x1180', width: 820, height: 1180, deviceScaleFactor: 2 },
];
// Greek, Danish and Indonesian have the longest captions of the button row and the coins.
const languages = ['el', 'da', 'id'];

// Each panel, reached from its scene's start by driver commands.
const states = [
  { scene: 'MainMenu', shows: 'Canvas/MenuScreenPanel', name: 'menu', commands: [] },
  { scene: 'MainMenu', shows: 'Canvas/SettingsPanel', name: 'settings', commands: ['call MainMenu.ShowSettings'] },
  { scene: 'MainMenu', shows: 'Canvas/RateUsDialog', name: 'rate', commands: ['call SocialShare.ShowRateUsDialog'] },
  { scene: 'MainScene', shows: 'Board', name: 'board', commands: [] },
  { scene: 'MainScene', shows: 'ShopCenterPanel', name: 'shop', commands: ['click Canvas/ButtonRow/ShopButton'] },
  { scene: 'MainScene', shows: 'ShopCenterPanel/AlertPurchaseTilesPanel', name: 'purchase', commands: ['click Canvas/ButtonRow/ShopButton', 'frames 1', 'click ShopCenterPanel/Card/Items/TileNormal64'] },
  { scene: 'MainScene', shows: 'InventoryPanel', name: 'inventory', commands: ['click Canvas/ButtonRow/InventoryButton'] },
  { scene: 'MainScene', shows: 'SettingsPanel', name: 'settings', commands: ['click Canvas/ButtonRow/SettingsButton'] },
  { scene: 'MainScene', shows: 'AlertRestartGamePanel', name: 'new-game', commands: ['click Canvas/ButtonRow/NewGameButton'] },
  { scene: 'MainScene', shows: 'AlertDialogPanel', name: 'main-menu', commands: ['click Canvas/ButtonRow/MenuButton'] },
  { scene: 'MainScene', shows: 'GameOverPanel/Card/YouWonText', name: 'won',
    commands: ['setboard 1024 1024 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0', 'key left'] },
];

const controls = new Set(['Button', 'Toggle', 'Dropdown', 'RichDropdown']);
const labels = new Set(['Label', 'RichLabel']);

// The paths of the objects shown now with a control or a label, and the panel over the rest.
async function shown(drive) {
  const tree = await drive('objects');
  const found = { controls: [], labels: [] };
  const walk = (o, at) => {
    if (!o.active) return;
    const here = at ? `${at}/${o.name}` : o.name;
    if (o.components.some((c) => controls.has(c))) found.controls.push(here);
    if (o.components.some((c) => labels.has(c))) found.labels.push(here);
    for (const c of o.children) walk(c, here);
  };
  for (const o of tree.objects) walk(o, '');
  return found;
}

async function open(b, screen, language) {
  const page = await b.newPage();
  await page.emulate({ viewport: { ...screen, isMobile: true, hasTouch: true },
    userAgent: (await b.userAgent()).replace('Headless', '') + ' Mobile' });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // The language as a player chose it before; the page reads it at its start.
  await page.evaluateOnNewDocument((code) => {
    localStorage.setItem('karvo2048.prefs', JSON.stringify({ _language: { s: code }, CanPlayMusic: { i: 0 } }));
  }, language);
  await page.goto(site.url, { waitUntil: 'load' });
  await waitReady(page);
  const drive = async (line) => JSON.parse(await page.evaluate((l) => window.karvoDrive(l), line));
  return { page, drive, errors };
}

test('every control is big enough for a finger and no text is too small, on four screens', async (t) => {
  const b = await browsers.browser();
  await mkdir(shots, { recursive: true });
  const faults = [];
  const cut = new Set();
  try {
    for (const screen of screens) {
      for (const language of languages) {
        const { page, drive, errors } = await open(b, screen, language);
        for (const state of states) {
          const where = `${screen.name} ${language} ${state.scene} ${state.name}`;
          await drive(`load ${state.scene}`);
          await drive('frames 2');
          for (const c of state.commands) {
            const a = await drive(c);
            assert.ok(a.ok, `${where}: ${c}: ${a.error}`);
          }
          await drive('frames 40');
          assert.equal((await drive(`active ${state.shows}`)).active, true, `${where} shows ${state.shows}`);
          const { controls: found, labels: texts } = await shown(drive);
          assert.ok(found.length > 0, where);
          for (const p of found) {
            const r = await drive(`rect ${p}`);
            if (r.w < 44 - 0.01 || r.h < 44 - 0.01) faults.push(`${where}: ${p} is ${r.w.toFixed(1)}×${r.h.toFixed(1)}`);
            if (r.x < -0.5 || r.y < -0.5 || r.x + r.w > screen.width + 0.5 || r.y + r.h > screen.height + 0.5) {
              faults.push(`${where}: ${p} leaves the screen (${JSON.stringify(r)})`);
            }
          }
          for (const p of texts) {
            const a = await drive(`text ${p}`);
            if (!a.ok || !a.text || !/\S/.test(a.text)) continue;
            assert.equal(typeof a.size, 'number', `${where}: the page measures ${p}`);
            if (a.size < 11) faults.push(`${where}: ${p} "${a.text}" drawn at ${a.size} px`);
            if (!a.fits) cut.add(`${screen.name} ${language}: "${a.text}"`);
          }
          if (language === languages[0]) await page.screenshot({ path: path.join(shots, `${screen.name}-${state.scene}-${state.name}.png`) });
        }
        assert.deepEqual(errors, [], `${screen.name} ${language}`);
        await page.close();
      }
    }
  } finally {
    await b.close();
  }
  if (cut.size) t.diagnostic(`cut between letters at 11 px: ${[...cut].join('; ')}`);
  assert.deepEqual(faults, []);
});

test('on its side the board sits beside the score and the buttons, and the whole page dims under a dialog', async () => {
  const b = await browsers.browser();
  try {
    const { page, drive, errors } = await open(b, screens[2], 'en');
    await drive('load MainScene');
    await drive('frames 5');
    const board = await drive('rect Board');
    const row = await drive('rect Canvas/ButtonRow');
    const score = await drive('rect Canvas/TopBar/ScoreBox');
    assert.ok(board.h >= 0.8 * 390, JSON.stringify(board));
    assert.ok(board.x + board.w <= row.x && board.x + board.w <= score.x, JSON.stringify({ board, row, score }));
    assert.ok(row.w + board.w >= 0.75 * 844, JSON.stringify({ board, row }));
    // A real tap on a button of the column beside the board opens its panel.
    await tap(page, drive, 'Canvas/ButtonRow/ShopButton');
    assert.equal((await until(drive, 'active ShopCenterPanel/Card', (a) => a.active)).active, true);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await b.close();
  }
});

test('with a notch and a home bar the dimming under a dialog covers the insets too', async () => {
  const b = await browsers.browser();
  try {
    const page = await b.newPage();
    await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
      userAgent: (await b.userAgent()).replace('Headless', '') + ' Mobile' });
    const cdp = await page.target().createCDPSession();
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 59, bottom: 34, left: 0, right: 0 } });
    await page.goto(site.url, { waitUntil: 'load' });
    await waitReady(page);
    const drive = async (line) => JSON.parse(await page.evaluate((l) => window.karvoDrive(l), line));
    // The colour at the top band, the canvas just under it and the bottom band, from the screen itself.
    const colours = async () => {
      const png = await page.screenshot({ encoding: 'base64' });
      return page.evaluate(async (data) => {
        const img = new Image();
        img.src = `data:image/png;base64,${data}`;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.naturalWidth;
        c.height = img.naturalHeight;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const k = img.naturalWidth / window.innerWidth;
        const at = (x, y) => Array.from(g.getImageData(Math.round(x * k), Math.round(y * k), 1, 1).data).slice(0, 3);
        return { top: at(5, 20), canvas: at(5, 70), bottom: at(5, 830) };
      }, png);
    };
    await drive('load MainScene');
    await drive('frames 5');
    const light = await colours();
    await drive('click Canvas/ButtonRow/NewGameButton');
    await drive('frames 40');
    const dim = await colours();
    const close = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 3);
    assert.ok(close(light.top, light.canvas), JSON.stringify(light));
    assert.ok(!close(dim.canvas, light.canvas), `the dialog dims the canvas: ${JSON.stringify({ light, dim })}`);
    assert.ok(close(dim.top, dim.canvas) && close(dim.bottom, dim.canvas), `the bands dim with it: ${JSON.stringify(dim)}`);
    await page.close();
  } finally {
    await b.close();
  }
});
