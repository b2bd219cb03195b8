// The other browser engines the tests play in, beside Chromium: Firefox ESR through puppeteer's
// WebDriver BiDi, and WebKitGTK's MiniBrowser through WebKitWebDriver (plain WebDriver calls) on an
// Xvfb screen of its own. Each opens the site and answers one interface:
//   drive(line), tap(x, y), swipe(x0, y0, x1, y1), reload(), errors(), run(body), close()
// (run answers what a function of that body returns in the page)
// with coordinates in CSS pixels of the page, as the driver's `rect` gives them.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import puppeteer from 'puppeteer-core';
import { phone } from './site.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function firefoxPath() {
  for (const p of [process.env.KARVO_FIREFOX, '/usr/bin/firefox-esr', '/usr/bin/firefox']) if (p && existsSync(p)) return p;
  throw new Error('no Firefox found (install Debian\'s firefox-esr, or set KARVO_FIREFOX)');
}

const miniBrowser = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser'];
export function webkitPaths() {
  const driver = ['/usr/bin/WebKitWebDriver'].find(existsSync);
  const browser = [process.env.KARVO_MINIBROWSER, ...miniBrowser].find((p) => p && existsSync(p));
  if (!driver || !browser) throw new Error('no WebKitWebDriver or MiniBrowser found (install Debian\'s webkit2gtk-driver)');
  return { driver, browser };
}

async function waitReady(isReady, what) {
  for (let i = 0; i < 150; ++i) {
    if (await isReady()) return;
    await sleep(200);
  }
  throw new Error(`${what}: the game did not start`);
}

export async function openFirefox(url) {
  const browser = await puppeteer.launch({ browser: 'firefox', executablePath: firefoxPath(), headless: true });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.setViewport(phone);
  const ready = () => page.evaluate(() => document.body.dataset.ready === '1');
  await page.goto(url, { waitUntil: 'load' });
  await waitReady(ready, 'Firefox');
  return {
    name: 'Firefox',
    drive: async (line) => JSON.parse(await page.evaluate((l) => window.karvoDrive(l), line)),
    tap: (x, y) => page.touchscreen.tap(x, y),
    async swipe(x0, y0, x1, y1, steps = 6) {
      await page.touchscreen.touchStart(x0, y0);
      for (let i = 1; i <= steps; ++i) await page.touchscreen.touchMove(x0 + ((x1 - x0) * i) / steps, y0 + ((y1 - y0) * i) / steps);
      await page.touchscreen.touchEnd();
    },
    async reload() {
      await page.reload({ waitUntil: 'load' });
      await waitReady(ready, 'Firefox');
    },
    errors: () => errors,
    run: (body) => page.evaluate(new Function(body)),
    close: () => browser.close(),
  };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
    s.on('error', reject);
  });
}

// Page errors, as WebDriver has no event for them: collected from the moment the game is up (an
// error before that keeps it from starting, which waitReady reports). Lifted pointers are counted:
// WebKit answers an action before the page has had its events.
const watchPage = `window.karvoErrors = [];
  addEventListener('error', (e) => karvoErrors.push(String(e.message)));
  addEventListener('unhandledrejection', (e) => karvoErrors.push(String(e.reason)));
  window.karvoPointerUps = 0;
  addEventListener('pointerup', () => { karvoPointerUps += 1; }, true);`;

export async function openWebKit(url) {
  const { driver, browser } = webkitPaths();
  const port = await freePort();
  // Its own process group: closing ends Xvfb, the driver and the browser together.
  const proc = spawn('xvfb-run', ['-a', '-s', '-screen 0 1024x1024x24', driver, `--port=${port}`],
    { detached: true, stdio: 'ignore' });
  const base = `http://127.0.0.1:${port}`;
  const stop = () => { try { process.kill(-proc.pid, 'SIGTERM'); } catch (e) { /* already gone */ } };
  async function call(method, path, body) {
    const r = await fetch(base + path, { method, headers: { 'content-type': 'application/json' }, body: body && JSON.stringify(body) });
    const answer = await r.json();
    if (!r.ok) throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }
  try {
    for (let i = 0; ; ++i) {
      try { await fetch(`${base}/status`); break; } catch (e) { if (i > 100) throw new Error('WebKitWebDriver did not start'); }
      await sleep(100);
    }
    const session = await call('POST', '/session', { capabilities: { alwaysMatch: {
      'webkitgtk:browserOptions': { binary: browser, args: ['--automation'] } } } });
    const s = `/session/${session.sessionId}`;
    const run = (script, ...args) => call('POST', `${s}/execute/sync`, { script, args });
    // MiniBrowser's window is no narrower than 447 CSS pixels: a phone's height, a wide phone.
    await call('POST', `${s}/window/rect`, { width: phone.width, height: phone.height });
    const ready = async () => (await run('return document.body.dataset.ready')) === '1';
    const load = async (how) => {
      await how();
      await waitReady(ready, 'WebKit');
      await run(watchPage);
    };
    await load(() => call('POST', `${s}/url`, { url }));
    // WebKitGTK takes no touch through WebDriver: a mouse's pointer events stand in for a finger.
    const pointer = async (moves) => {
      const ups = await run('return window.karvoPointerUps');
      await call('POST', `${s}/actions`, { actions: [{ type: 'pointer', id: 'finger',
        parameters: { pointerType: 'mouse' }, actions: moves }] });
      for (let i = 0; i < 100 && (await run('return window.karvoPointerUps')) === ups; ++i) await sleep(50);
    };
    const at = (x, y, duration = 0) => ({ type: 'pointerMove', origin: 'viewport', x: Math.round(x), y: Math.round(y), duration });
    return {
      name: 'WebKit',
      drive: async (line) => JSON.parse(await call('POST', `${s}/execute/async`, {
        script: 'const done = arguments[arguments.length - 1]; window.karvoDrive(arguments[0]).then(done, (e) => done(JSON.stringify({ ok: false, error: String(e) })));',
        args: [line] })),
      tap: (x, y) => pointer([at(x, y), { type: 'pointerDown', button: 0 }, { type: 'pause', duration: 50 }, { type: 'pointerUp', button: 0 }]),
      swipe(x0, y0, x1, y1, steps = 6) {
        const moves = [at(x0, y0), { type: 'pointerDown', button: 0 }];
        for (let i = 1; i <= steps; ++i) moves.push(at(x0 + ((x1 - x0) * i) / steps, y0 + ((y1 - y0) * i) / steps, 16));
        moves.push({ type: 'pointerUp', button: 0 });
        return pointer(moves);
      },
      reload: () => load(() => call('POST', `${s}/refresh`, {})),
      errors: () => run('return window.karvoErrors || []'),
      run: (body) => run(body),
      async close() {
        await call('DELETE', s).catch(() => {});
        stop();
      },
    };
  } catch (e) {
    stop();
    throw e;
  }
}
