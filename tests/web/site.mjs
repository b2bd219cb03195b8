// What the browser tests share: the built site served from build/web/ on a free port of 127.0.0.1,
// and Debian's Chromium with a phone's screen (390×844 CSS pixels at 3 device pixels each, touch).
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const siteDir = process.env.KARVO_WEB_SITE || path.resolve(here, '../../build/web');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.svg': 'image/svg+xml', '.ttf': 'font/ttf', '.woff2': 'font/woff2', '.otf': 'font/otf', '.ogg': 'audio/ogg', '.mp3': 'audio/mpeg',
  '.txt': 'text/plain',
};

// Ways static hosts let browsers keep files: an ETag to revalidate each time (`etag`, the default),
// only a Last-Modified date (`last-modified`, as `python3 -m http.server` does: browsers then keep a
// file fresh for a tenth of its age) or a fixed time (`max-age`, ten minutes).
const caching = {
  etag: (info) => ({ 'Cache-Control': 'no-cache', ETag: `"${info.size}-${Math.round(info.mtimeMs)}"` }),
  'last-modified': (info) => ({ 'Last-Modified': info.mtime.toUTCString() }),
  'max-age': (info) => ({ 'Cache-Control': 'max-age=600', ETag: `"${info.size}-${Math.round(info.mtimeMs)}"` }),
};

// Compressed once per version of a file, as hosts keep them (or ship them compressed): compressing
// a megabyte on every request would hold up every other answer of this one-threaded server.
const gzipped = new Map();
function compressed(file, info, body) {
  const key = `${file}|${info.size}|${info.mtimeMs}`;
  let z = gzipped.get(key);
  if (!z) gzipped.set(key, (z = gzipSync(body, { level: 9 })));
  return z;
}

// A static host as a real one would be: gzip where the browser takes it, for every file that isn't
// compressed already (images, sounds and WOFF2 are). `stats` counts bytes sent;
// `host.dir` (the site's folder) and `host.caching` (a key of `caching` above) may change between
// requests, as a deploy would; paths in `host.unreachable` get no answer.
export async function serve(extra = {}) {
  // `files`: by path, the bytes sent and the answers given (a 304 counts as an answer of no bytes).
  const stats = { bytes: 0, requests: 0, offline: false, files: new Map() };
  const count = (pathname, bytes) => {
    const f = stats.files.get(pathname) || { bytes: 0, answers: 0 };
    f.bytes += bytes;
    f.answers += 1;
    stats.files.set(pathname, f);
  };
  const host = { dir: siteDir, caching: 'etag', unreachable: new Set() };
  const server = createServer(async (req, res) => {
    if (stats.offline) { req.socket.destroy(); return; }
    try {
      const url = new URL(req.url, 'http://x');
      // One file lost on the way, as on a patchy network.
      if (host.unreachable.has(url.pathname)) { req.socket.destroy(); return; }
      const dir = host.dir;
      let file = extra[url.pathname] || path.join(dir, decodeURIComponent(url.pathname));
      if (!extra[url.pathname] && !file.startsWith(dir)) throw new Error('outside');
      if ((await stat(file)).isDirectory()) file = path.join(file, 'index.html');
      const info = await stat(file);
      const validators = caching[host.caching](info);
      // Revalidation answered with 304, as static hosts do: the service worker's second fetch of
      // what the page just loaded costs nothing.
      const unchanged = validators.ETag ? req.headers['if-none-match'] === validators.ETag
        : req.headers['if-modified-since'] === validators['Last-Modified'];
      if (unchanged) {
        res.writeHead(304, validators);
        res.end();
        stats.requests += 1;
        count(url.pathname, 0);
        return;
      }
      let body = await readFile(file);
      const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', ...validators };
      if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && !/\.(png|ogg|mp3|woff2)$/.test(file)) {
        body = compressed(file, info, body);
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = body.length;
      stats.bytes += body.length;
      stats.requests += 1;
      count(url.pathname, body.length);
      res.writeHead(200, headers);
      res.end(body);
    } catch (e) {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, stats, host, close: () => new Promise((r) => server.close(r)) };
}

export function chromiumPath() {
  for (const p of [process.env.KARVO_CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) if (p && existsSync(p)) return p;
  throw new Error('no Chromium found (install Debian\'s chromium, or set KARVO_CHROMIUM)');
}

export const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

export async function launch(userDataDir) {
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: 'new',
    userDataDir,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--autoplay-policy=user-gesture-required'],
  });
}

// Chromium with a profile of its own for each test, all served by one site: `browser()` launches one,
// `done()` closes the site and deletes the profiles.
export async function testBrowsers(prefix) {
  const site = await serve();
  const profiles = [];
  return {
    site,
    async browser() {
      const dir = await mkdtemp(path.join(os.tmpdir(), prefix));
      profiles.push(dir);
      return launch(dir);
    },
    async done() {
      await site.close();
      for (const p of profiles) await rm(p, { recursive: true, force: true });
    },
  };
}

export async function waitReady(page, consoleLines = []) {
  try {
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 30000 });
  } catch (e) {
    throw new Error(`the game did not start: ${e.message}\n${consoleLines.join('\n')}`);
  }
}

// Opens the game and waits for its first frame; returns the page and a drive(line) that parses
// the answer. `beforeLoad(page)` runs first, for scripts the page must meet before its own.
export async function openGame(browser, url, beforeLoad = null) {
  const page = await browser.newPage();
  await page.emulate({ viewport: phone, userAgent: (await browser.userAgent()).replace('Headless', '') + ' Mobile' });
  const errors = [];
  const consoleLines = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  if (beforeLoad) await beforeLoad(page);
  await page.goto(url, { waitUntil: 'load' });
  await waitReady(page, consoleLines);
  const drive = async (line) => JSON.parse(await page.evaluate((l) => window.karvoDrive(l), line));
  return { page, drive, errors, consoleLines };
}

// Waits until `check` holds for a driver answer, running frames meanwhile (an idle page runs none).
export async function until(drive, command, check, frames = 600) {
  for (let i = 0; i < frames; i += 10) {
    const a = await drive(command);
    if (check(a)) return a;
    await drive('frames 10');
  }
  return drive(command);
}

// The path of the first object called `name` under `root`, wherever the scene nests it (the menu's
// Play button moves into a row of start buttons where the menu grows one).
export async function findObject(drive, root, name) {
  const tree = await drive(`objects ${root}`);
  if (!tree.ok) throw new Error(`objects ${root}: ${tree.error}`);
  const walk = (o, at) => {
    const here = `${at}/${o.name}`;
    if (o.name === name) return here;
    for (const c of o.children || []) { const p = walk(c, here); if (p) return p; }
    return null;
  };
  const parent = root.split('/').slice(0, -1).join('/');
  for (const o of tree.objects) {
    const p = walk(o, parent);
    if (p) return p.replace(/^\//, '');
  }
  throw new Error(`no ${name} under ${root}`);
}

// A real tap where a player would put a finger: the middle of the object's rectangle.
export async function tap(page, drive, objectPath) {
  const r = await drive(`rect ${objectPath}`);
  if (!r.ok) throw new Error(`rect ${objectPath}: ${r.error}`);
  await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
  return r;
}

export async function swipe(page, x0, y0, x1, y1, steps = 6) {
  const cdp = await page.target().createCDPSession();
  const point = (x, y) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(x0, y0) });
  for (let i = 1; i <= steps; ++i) {
    await cdp.send('Input.dispatchTouchEvent',
      { type: 'touchMove', touchPoints: point(x0 + ((x1 - x0) * i) / steps, y0 + ((y1 - y0) * i) / steps) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// A swipe across the canvas's middle band, where the board is.
export async function swipeOnBoard(page, drive, dx, dy) {
  const r = await drive('rect Canvas');
  const cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  await swipe(page, cx - dx / 2, cy - dy / 2, cx + dx / 2, cy + dy / 2);
}

// On the board, one swipe to the right merging two tiles of `value` in the bottom right corner;
// answers the board once they merged.
export async function mergeOnBoard(page, drive, value) {
  await drive(`setboard ${Array(23).fill(0).join(' ')} ${value} ${value}`);
  await drive('frames 30');
  await swipeOnBoard(page, drive, 240, 0);
  return until(drive, 'board', (a) => a.board[4][4] === 2 * value, 300);
}

// From the menu, Play by touch, then mergeOnBoard.
export async function playFromMenu(page, drive, value) {
  await tap(page, drive, 'Canvas/MenuScreenPanel/StartButtons/PlayButton');
  await until(drive, 'scene', (s) => s.name === 'MainScene');
  await drive('frames 30');
  return mergeOnBoard(page, drive, value);
}
