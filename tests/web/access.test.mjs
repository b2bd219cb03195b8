// The page as a screen reader gets it, read from Chromium's accessibility tree over the DevTools
// protocol: the menu's buttons by role and name in English and Arabic, activated as a reader
// does (a click on the element); the board's 25 cells after a move; the live region after a
// merge, a win and "not enough coins"; a game played with Tab, Enter and the arrow keys only;
// zoom allowed, and the game still played at 200%; the layer following each step of a move.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { testBrowsers, openGame, until, swipeOnBoard } from './site.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let site;
let browsers;
const browser = () => browsers.browser();
before(async () => {
  browsers = await testBrowsers('karvo-access-');
  site = browsers.site;
});
after(() => browsers.done());

// The tree Chromium gives a screen reader: nodes not ignored, with role, name, states and children.
async function axTree(page) {
  const cdp = await page.target().createCDPSession();
  try {
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const props = (n) => Object.fromEntries((n.properties || []).map((p) => [p.name, p.value.value]));
    const shaped = (n) => ({ role: n.role?.value, name: n.name?.value ?? '', ...props(n), childIds: n.childIds || [] });
    const live = nodes.filter((n) => !n.ignored).map(shaped);
    const children = (n) => n.childIds.map((id) => byId.get(id)).filter((c) => c && !c.ignored).map(shaped);
    return { nodes: live, children };
  } finally {
    await cdp.detach();
  }
}
const named = (tree, role) => tree.nodes.filter((n) => n.role === role).map((n) => n.name);
// What the live region says now, once its short pause has passed.
async function liveText(page) {
  await sleep(150);
  const tree = await axTree(page);
  const status = tree.nodes.find((n) => n.role === 'status');
  assert.ok(status, 'a live region');
  assert.equal(status.live, 'polite');
  return page.evaluate(() => document.querySelector('[role=status]:not([hidden])').textContent);
}
// A reader's activation: a click on the element that stands for the control.
async function activate(page, role, name) {
  const done = await page.evaluate((r, n) => {
    const e = [...document.querySelectorAll(`[role=${r}]`)].find((x) => (x.getAttribute('aria-label') || x.textContent) === n);
    if (!e) return false;
    e.click();
    return true;
  }, role, name);
  assert.ok(done, `a ${role} named ${name}`);
}

test('the menu\'s buttons are read by role and name, in English and in Arabic; the canvas is hidden', async () => {
  const b = await browser();
  try {
    const { page, drive, errors } = await openGame(b, site.url);
    await drive('frames 5');
    let tree = await axTree(page);
    const buttons = named(tree, 'button');
    for (const name of ['Play', 'Easier difficulty', 'Harder difficulty', 'Share', 'Rate', 'Settings']) assert.ok(buttons.includes(name), `${name} in ${buttons}`);
    assert.equal(buttons[0], 'Play', 'in reading order');
    assert.equal(tree.nodes.some((n) => n.role === 'canvas' || n.role === 'Canvas'), false);
    assert.equal(await page.evaluate(() => document.getElementById('game').getAttribute('aria-hidden')), 'true');
    // Every element sits over the control the canvas draws.
    const play = await drive('rect Canvas/MenuScreenPanel/StartButtons/PlayButton');
    const box = await page.evaluate(() => {
      const e = [...document.querySelectorAll('[role=button]')].find((x) => x.textContent === 'Play');
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    });
    for (const k of ['x', 'y', 'w', 'h']) assert.ok(Math.abs(box[k] - play[k]) < 1, `${k}: ${box[k]} vs ${play[k]}`);

    // Settings, then Arabic in the language list, all by the reader's activation.
    await activate(page, 'button', 'Settings');
    await drive('frames 5');
    tree = await axTree(page);
    const language = tree.nodes.find((n) => n.role === 'combobox' && n.name === 'Language');
    assert.ok(language, JSON.stringify(tree.nodes.map((n) => [n.role, n.name])));
    assert.equal(language.expanded, false);
    assert.ok(tree.nodes.some((n) => n.role === 'checkbox' && n.name === 'Music' && n.checked !== undefined));
    await activate(page, 'combobox', 'Language');
    await drive('frames 5');
    tree = await axTree(page);
    assert.equal(tree.nodes.find((n) => n.role === 'combobox' && n.name === 'Language').expanded, true);
    const options = named(tree, 'option');
    assert.ok(options.length >= 30, `${options.length} options`);
    assert.ok(options.includes('العربية'), options.join(' '));
    await activate(page, 'option', 'العربية');
    await until(drive, 'pref _language', (a) => a.value === 'ar', 120);
    await drive('frames 10');
    tree = await axTree(page);
    const arabic = named(tree, 'button');
    assert.ok(arabic.length >= 6, arabic.join(' '));
    assert.ok(arabic.every((n) => /[\u0600-\u06ff]/.test(n)), `every button named in Arabic: ${arabic.join(' | ')}`);
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'ar');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

test('the board is a grid of 25 cells after a move, and the live region says what each move did', async () => {
  const b = await browser();
  try {
    const { page, drive, errors } = await openGame(b, site.url);
    await activate(page, 'button', 'Play');
    await until(drive, 'scene', (s) => s.name === 'MainScene');
    await drive('frames 30');
    await drive(`setboard 8 8 ${Array(23).fill(0).join(' ')}`);
    await drive('frames 5');
    // The elements a reader stands on stay where they are while only the cells' words change:
    // none is made again, taken out or put back.
    const gridElements = () => page.evaluate(() =>
      [...document.querySelectorAll('#access [role=grid], #access [role=gridcell]')].map((e) => e.id));
    const elementsBefore = await gridElements();
    assert.equal(elementsBefore.length, 26);
    await page.evaluate(() => {
      window.karvoMoved = 0;
      new MutationObserver((records) => {
        for (const r of records) window.karvoMoved += [...r.addedNodes, ...r.removedNodes].filter((n) => n.nodeType === 1).length;
      }).observe(document.getElementById('access'), { childList: true, subtree: true });
    });
    // Swipes still move the tiles with the tree over the canvas.
    await swipeOnBoard(page, drive, -240, 0);
    await until(drive, 'board', (a) => a.board[0][0] === 16, 300);
    assert.deepEqual(await gridElements(), elementsBefore, 'the grid and its cells are kept, not made again');
    assert.equal(await page.evaluate(() => window.karvoMoved), 0, 'no element of the board taken out or put back');
    let tree = await axTree(page);
    const grid = tree.nodes.find((n) => n.role === 'grid');
    assert.ok(grid, 'a grid');
    assert.equal(grid.name, 'Board');
    const rows = tree.children(grid);
    assert.equal(rows.length, 5);
    const cells = rows.flatMap((r) => tree.children(r)).filter((c) => c.role === 'gridcell');
    assert.equal(cells.length, 25);
    const board = (await drive('board')).board.flat();
    assert.deepEqual(cells.map((c) => c.name), board.map((v) => (v ? String(v) : 'empty')));
    assert.match(await liveText(page), /^Left\. Two 8s make 16\. New [24] in row \d, column \d\. Score 16\.$/);
    for (const caption of ['SCORE 16', 'BEST 16', 'COINS 1']) assert.ok(tree.nodes.some((n) => n.name === caption), caption);

    await drive(`setboard 2 4 8 16 32 ${Array(20).fill(0).join(' ')}`);
    await drive('frames 5');
    await page.keyboard.press('ArrowLeft');
    await drive('frames 20');
    assert.equal(await liveText(page), 'No move.');

    // Not enough coins: the shop's tile and its buy button, by the reader's activation.
    await activate(page, 'button', 'Shop');
    await drive('frames 10');
    tree = await axTree(page);
    const item = named(tree, 'button').find((n) => /^64 tile, 300 coins$/.test(n));
    assert.ok(item, named(tree, 'button').join(' | '));
    await activate(page, 'button', item);
    await drive('frames 10');
    await activate(page, 'button', 'Buy');
    await drive('frames 5');
    assert.equal(await liveText(page), 'Not enough coins');
    await page.keyboard.press('Escape');
    await drive('frames 5');
    await page.keyboard.press('Escape');
    await drive('frames 5');

    await drive(`setboard 1024 1024 ${Array(23).fill(0).join(' ')}`);
    await drive('frames 5');
    await page.keyboard.press('ArrowLeft');
    await until(drive, 'active GameOverPanel', (a) => a.active === true, 120);
    assert.match(await liveText(page), /Two 1024s make 2048\..* You won!$/);
    tree = await axTree(page);
    assert.ok(tree.nodes.some((n) => n.name === 'You won!'), 'the end panel is read');
    assert.equal(tree.nodes.some((n) => n.role === 'grid'), false, 'the panel hides the board under it');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

// What the reader's layer holds and what the game's tree says, taken in one go (no frame between):
// each element's role, words and box on the canvas, and which one has the focus.
const layerAndTree = (page) => page.evaluate(async () => {
  const tree = JSON.parse(await window.karvoDrive('access'));
  const canvas = document.getElementById('game').getBoundingClientRect();
  const round = (v) => Math.round(v * 4) / 4;
  const box = (x, y, w, h) => [round(x), round(y), round(w), round(h)].join(' ');
  const words = (role, name, value) => (role === 'combobox' ? value : ['grid', 'listbox', 'row'].includes(role) ? '' : name) ?? '';
  // The live region aside: the page's own element for each node.
  const layer = [...document.querySelectorAll('#access [role]')].filter((e) => e.karvoText).map((e) => {
    const r = e.getBoundingClientRect();
    return `${e.getAttribute('role')} "${e.karvoText.data}" ${box(r.left - canvas.left, r.top - canvas.top, r.width, r.height)}` +
      (e === document.activeElement ? ' focused' : '');
  }).sort();
  const roles = { text: null, cell: 'gridcell' };
  const nodes = tree.nodes.filter((n) => roles[n.role] !== null).map((n) =>
    `${roles[n.role] || n.role} "${words(n.role, n.name, n.value)}" ${box(n.x, n.y, n.w, n.h)}${n.focused ? ' focused' : ''}`).sort();
  return { layer, nodes };
});

test('the reader\'s layer follows every step of a move, a panel opening over it, and the focus', async () => {
  const b = await browser();
  try {
    const { page, drive, errors } = await openGame(b, site.url);
    await drive('load MainScene');
    await drive('frames 30');
    await drive('setboard 2 2 4 4 8 8 16 16 2 0 4 4 2 2 0 0 8 8 16 0 2 4 8 16 32');
    await drive('frames 3');
    const steps = [];
    const follow = async (what, frames) => {
      for (let i = 0; i < frames; ++i) {
        await drive('frames 1');
        const { layer, nodes } = await layerAndTree(page);
        assert.deepEqual(layer, nodes, `${what}, frame ${i + 1}`);
        steps.push(nodes.join('\n'));
      }
    };
    for (const key of ['left', 'up', 'right']) {
      await drive(`key ${key}`);
      await follow(`after ${key}`, 25);
    }
    assert.ok(new Set(steps).size > 10, 'the tree changed from step to step');
    await drive('key tab');
    await follow('the focus on the board', 3);
    await drive('key down');
    await follow('a move with the focus shown', 20);
    await drive('click Canvas/ButtonRow/SettingsButton');
    await follow('the settings over the board', 10);
    await drive('key escape');
    await follow('the settings closed', 10);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

test('a game from the menu to its end and back with Tab, Enter and the arrow keys only; the reader\'s focus follows', async () => {
  const b = await browser();
  try {
    const { page, drive, errors } = await openGame(b, site.url);
    await page.keyboard.press('Tab');
    await drive('frames 2');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('role') + ' ' + document.activeElement.textContent), 'button Play');
    await page.keyboard.press('Enter');
    await until(drive, 'scene', (s) => s.name === 'MainScene', 120);
    await drive('frames 30');
    // A few real moves from the starting board, then a board one merge from the goal (a test aid).
    for (const key of ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowDown']) {
      await page.keyboard.press(key);
      await drive('frames 20');
    }
    assert.ok((await drive('board')).board.flat().filter((v) => v).length >= 3, 'the moves placed new tiles');
    await drive(`setboard 1024 1024 ${Array(23).fill(0).join(' ')}`);
    await drive('frames 5');
    await page.keyboard.press('ArrowLeft');
    await until(drive, 'active GameOverPanel', (a) => a.active === true, 120);
    // Tab through the end panel to its Menu button.
    let reached = false;
    for (let i = 0; i < 10 && !reached; ++i) {
      await page.keyboard.press('Tab');
      await drive('frames 2');
      reached = (await drive('focus')).path === 'GameOverPanel/Card/MenuButton';
    }
    assert.ok(reached, 'Tab reaches the end panel\'s Menu button');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Menu');
    await page.keyboard.press('Enter');
    const scene = await until(drive, 'scene', (s) => s.name === 'MainMenu', 120);
    assert.equal(scene.name, 'MainMenu');
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

test('the page lets the browser zoom: no zoom refused, and at 200% the game still plays', async () => {
  const b = await browser();
  try {
    const page = await b.newPage();
    await page.emulate({ viewport: { width: 195, height: 422, deviceScaleFactor: 6, isMobile: true, hasTouch: true },
      userAgent: (await b.userAgent()).replace('Headless', '') + ' Mobile' });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(site.url, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 30000 });
    const viewport = await page.evaluate(() => document.querySelector('meta[name=viewport]').content);
    assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/);
    const drive = async (line) => JSON.parse(await page.evaluate((l) => window.karvoDrive(l), line));
    const play = await drive('rect Canvas/MenuScreenPanel/StartButtons/PlayButton');
    assert.ok(play.w >= 44 / 2 && play.h >= 44 / 2, JSON.stringify(play));
    await page.touchscreen.tap(play.x + play.w / 2, play.y + play.h / 2);
    await until(drive, 'scene', (s) => s.name === 'MainScene');
    await drive('frames 30');
    await drive(`setboard 2 2 ${Array(23).fill(0).join(' ')}`);
    await drive('frames 5');
    await swipeOnBoard(page, drive, -120, 0);
    const moved = await until(drive, 'board', (a) => a.board[0][0] === 4, 300);
    assert.equal(moved.board[0][0], 4);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});
