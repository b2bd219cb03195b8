// A new build put on the host reaches a player who visited before, whatever the host tells the
// browser about keeping files: the first reload still runs the cached build (and fetches the new
// one), the second runs the new one, and the coins stay.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, readdir, rm, utimes, writeFile, rename } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, openGame, siteDir, waitReady } from './site.mjs';

let site;
let work;
before(async () => {
  site = await serve();
  work = await mkdtemp(path.join(os.tmpdir(), 'karvo-deploy-'));
});
after(async () => {
  await site.close();
  await rm(work, { recursive: true, force: true });
});

// The site as deployed ten days ago: a host sending Last-Modified alone lets a browser keep such
// files for a day without asking.
async function oldDeploy(dir) {
  await cp(siteDir, dir, { recursive: true });
  const past = new Date(Date.now() - 10 * 86400e3);
  const stamp = async (d) => {
    for (const e of await readdir(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) await stamp(p);
      await utimes(p, past, past);
    }
  };
  await stamp(dir);
}

// The next build, deployed now: its page script says so, and the build's id in the names of its
// files (where the site names them by it) and the service worker's version change, as a rebuild
// with changed code does.
async function newDeploy(from, dir) {
  await cp(from, dir, { recursive: true, preserveTimestamps: true });
  const index = await readFile(path.join(dir, 'index.html'), 'utf8');
  const script = index.match(/src="(karvo(?:\.([0-9a-f]+))?\.js)"/);
  assert.ok(script, 'the page names its script');
  const oldId = script[2];
  const newId = oldId ? 'feedfacecafe' : null;
  let scriptName = script[1];
  if (oldId) {
    for (const name of await readdir(dir)) {
      if (name.includes(`.${oldId}.`)) await rename(path.join(dir, name), path.join(dir, name.replace(oldId, newId)));
    }
    await writeFile(path.join(dir, 'index.html'), index.replaceAll(oldId, newId));
    scriptName = scriptName.replace(oldId, newId);
    const text = await readFile(path.join(dir, scriptName), 'utf8');
    await writeFile(path.join(dir, scriptName), text.replaceAll(oldId, newId));
  }
  await writeFile(path.join(dir, scriptName), `${await readFile(path.join(dir, scriptName), 'utf8')}\nwindow.karvoDeployed = 'new';\n`);
  const sw = await readFile(path.join(dir, 'sw.js'), 'utf8');
  const version = sw.match(/const VERSION = '([^']*)'/)[1];
  const precache = JSON.parse(sw.match(/const PRECACHE = (\[.*\]);/)[1]);
  const renamed = oldId ? precache.map((p) => p.replace(oldId, newId)) : precache;
  await writeFile(path.join(dir, 'sw.js'), sw.replace(`'${version}'`, `'${version}-new'`)
    .replace(/const PRECACHE = \[.*\];/, `const PRECACHE = ${JSON.stringify(renamed)};`));
  return `karvo2048-${version}-new`;
}

for (const caching of ['etag', 'last-modified', 'max-age']) {
  test(`a new build reaches the player on the second reload (host sends ${caching})`, async () => {
    const oldSite = path.join(work, `${caching}-old`);
    const newSite = path.join(work, `${caching}-new`);
    await oldDeploy(oldSite);
    const newCache = await newDeploy(oldSite, newSite);
    site.host.dir = oldSite;
    site.host.caching = caching;
    const profile = await mkdtemp(path.join(work, 'profile-'));
    const b = await launch(profile);
    try {
      const { page, drive, errors, consoleLines } = await openGame(b, site.url);
      await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
      await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 10000 });
      assert.equal((await drive('setpref Cash int 777')).ok, true);

      site.host.dir = newSite;
      await page.reload({ waitUntil: 'load' });
      await waitReady(page, consoleLines);
      // The new worker has cached the new build and taken over from the old one.
      await page.waitForFunction(async (name) => (await caches.keys()).join() === name, { timeout: 20000 }, newCache);
      await page.reload({ waitUntil: 'load' });
      await waitReady(page, consoleLines);
      assert.equal(await page.evaluate(() => window.karvoDeployed), 'new', 'the second reload runs the new build');
      assert.equal((await drive('pref Cash')).value, 777, 'the coins stay');
      // Script, WebAssembly and data all of the new build.
      const loaded = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname));
      const own = loaded.filter((p) => /\/karvo(2048)?\.[^/]*\.(js|wasm|data)$/.test(p));
      assert.ok(own.length >= 3 && own.every((p) => p.includes('.feedfacecafe.')), `the new build's files only: ${loaded.join(' ')}`);
      assert.deepEqual(errors, []);
    } finally {
      await b.close();
    }
  });
}
