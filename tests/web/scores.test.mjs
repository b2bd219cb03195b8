// The page with a score server: a local karvo2048-scores on a free port, the site configured to
// reach it, a game played to its end by real swipes, and the game's own leaderboard panel, opened
// by real taps, showing the player's row with the score the server verified.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, openGame, until, tap, siteDir } from './site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');

function scoresBinary() {
  for (const p of [process.env.KARVO_SCORES_BINARY, `${root}/build/test/server/karvo2048-scores`, `${root}/build/release/server/karvo2048-scores`])
    if (p && existsSync(p)) return p;
  throw new Error('no karvo2048-scores built (cmake --build build/test, or set KARVO_SCORES_BINARY)');
}

// Starts the server on a free loopback port; answers its address and a stop().
async function startScores(dir) {
  const child = spawn(scoresBinary(), ['--listen', '127.0.0.1:0', '--db', path.join(dir, 'scores.sqlite')],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/listening on (http:\/\/\S+)/);
      if (m) resolve(m[1]);
    });
    child.on('exit', (code) => reject(new Error(`karvo2048-scores ended (${code}): ${out}`)));
  });
  return { url, stop: () => new Promise((r) => { child.on('exit', r); child.kill('SIGTERM'); }) };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Whether the log shows a line matching `pattern` within `seconds` (the log answers the lines since
// its last call); the server's answers arrive in real time, each taken at a frame's start.
async function logShows(drive, pattern, seconds = 20) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    const a = await drive('log');
    if (a.lines.some((l) => pattern.test(l.text))) return true;
    await drive('frames 1');
    await sleep(50);
  }
  return false;
}

test('a game played by touch reaches the server and its leaderboard in the game shows the player\'s row', async (t) => {
  const scratch = await mkdtemp(path.join(os.tmpdir(), 'karvo-scores-web-'));
  const scores = await startScores(scratch);
  // The site as deployed with its score server named in its configuration.
  const index = path.join(scratch, 'index.html');
  const page0 = await readFile(path.join(siteDir, 'index.html'), 'utf8');
  assert.match(page0, /<meta name="karvo-scores-url" content="">/);
  await writeFile(index, page0.replace('<meta name="karvo-scores-url" content="">', `<meta name="karvo-scores-url" content="${scores.url}">`));
  const site = await serve({ '/': index, '/index.html': index });
  const b = await launch(path.join(scratch, 'profile'));
  try {
    const { page, drive, errors } = await openGame(b, site.url);
    assert.ok(await logShows(drive, /signed in as Player \d+, a new player/), 'signed in by itself at start');
    await tap(page, drive, 'Canvas/MenuScreenPanel/StartButtons/PlayButton');
    await until(drive, 'scene', (s) => s.name === 'MainScene');
    await drive('frames 30');

    // Real swipes (CDP touch events, one session for the whole game), round the four directions,
    // until no move is left (or the goal is reached).
    const board = await drive('rect Canvas');
    const cx = board.x + board.w / 2, cy = board.y + board.h / 2;
    const cdp = await page.target().createCDPSession();
    const finger = (x, y) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    const moves = [[120, 0], [0, -120], [-120, 0], [0, 120]];
    let state = await drive('state');
    let swipes = 0;
    for (let m = 0; state.state !== 'GameOver' && m < 5000; ++m) {
      const [dx, dy] = moves[m % 7 % 4];
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: finger(cx - dx, cy - dy) });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: finger(cx, cy) });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: finger(cx + dx, cy + dy) });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      ++swipes;
      state = await until(drive, 'state', (s) => s.state !== 'WaitingForMoveToEnd', 120);
    }
    await cdp.detach();
    assert.equal(state.state, 'GameOver');
    t.diagnostic(`${swipes} swipes, score ${state.score}`);
    assert.ok(await logShows(drive, new RegExp(`verified with a score of ${state.score}$`)), 'the game was sent and verified');

    // The leaderboard, as a player opens it: the menu, the settings, its button.
    await drive('load MainMenu');
    await drive('frames 10');
    await tap(page, drive, 'Canvas/MenuScreenPanel/Actions/SettingsButton');
    await drive('frames 10');
    await tap(page, drive, 'Canvas/SettingsPanel/Options/ServicesRow/LeaderboardButton');
    const rows = 'Canvas/LeaderboardPanel/Card/Rows/Row0';
    let score;
    for (const end = Date.now() + 20000; Date.now() < end; await sleep(50)) {
      score = await drive(`text ${rows}/Score`);
      if (score.text === String(state.score)) break;
      await drive('frames 1');
    }
    assert.equal(score.text, String(state.score));
    assert.match((await drive(`text ${rows}/Name`)).text, /^Player \d+ \(you\)$/);
    assert.equal((await drive(`text ${rows}/Rank`)).text, '1');
    await mkdir(path.join(root, 'build/web-shots'), { recursive: true });
    await drive('frames 5');
    await page.screenshot({ path: path.join(root, 'build/web-shots/leaderboard.png') });
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
    await site.close();
    await scores.stop();
    await rm(scratch, { recursive: true, force: true });
  }
});
