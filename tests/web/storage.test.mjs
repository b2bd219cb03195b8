// What the page's storage keeps when the browser gets in the way: reads it refuses, writes it
// refuses (the quota used up, errors), two tabs of the game at once, and stored values damaged one
// by one. The stored data is looked at from a plain page of the same origin.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, openGame, until, playFromMenu, mergeOnBoard } from './site.mjs';

const Key = 'karvo2048.prefs';
const saved = { Cash: { i: 500 }, HighScore: { i: 9000 } };
// The English notes (the browser's language is English).
const notes = {
  unreadable: "Saved data can't be read",
  held: 'Another game is using your data',
  full: 'The disk is full',
  notSaved: "Progress couldn't be saved",
};

let site;
let scratch;
before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'karvo-web-storage-'));
  const blank = path.join(scratch, 'blank.html');
  await writeFile(blank, '<!doctype html><title>storage</title>');
  site = await serve({ '/blank.html': blank });
});
after(async () => {
  await site.close();
  await rm(scratch, { recursive: true, force: true });
});

// A browser of its own, with a plain page of the game's origin that reads and writes its storage.
async function browser() {
  const b = await launch(await mkdtemp(path.join(scratch, 'profile-')));
  const plain = await b.newPage();
  await plain.goto(`${site.url}blank.html`);
  const storage = {
    all: () => plain.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)]))),
    game: async () => JSON.parse((await storage.all())[Key] ?? 'null'),
    set: (items) => plain.evaluate((entries) => { for (const [k, v] of entries) localStorage.setItem(k, v); }, Object.entries(items)),
    // Another page's write reaches this one a moment later.
    until: async (check, what) => {
      for (let i = 0; i < 50; ++i) {
        const game = await storage.game();
        if (check(game)) return game;
        await settle();
      }
      assert.fail(`${what}: storage holds ${JSON.stringify(await storage.game())}`);
    },
  };
  return { b, plain, storage };
}

// Time for another page's writes, if there were any, to reach the plain page.
const settle = () => new Promise((r) => setTimeout(r, 300));

// Asks until the answer passes `check` or `ms` of real time have gone: a tab's takeover waits on
// storage events and timers of the browser's clock, not on frames the driver runs.
async function untilInTime(drive, command, check, ms = 10000) {
  const end = Date.now() + ms;
  for (;;) {
    const a = await drive(command);
    if (check(a) || Date.now() > end) return a;
    await new Promise((r) => setTimeout(r, 50));
  }
}
const messages = async (drive) => (await drive('messages')).messages.join('\n');
const logText = async (drive) => (await drive('log')).lines.map((l) => l.text).join('\n');
// The note comes with the game's first frames.
const shown = (m, note) => m.messages.some((t) => t.includes(note));
const untilNote = async (drive, note) => shown(await until(drive, 'messages', (m) => shown(m, note), 60), note);

test('a read the browser refuses leaves the stored game as it is, and the player is told', async (t) => {
  const kinds = {
    'getItem throws a SecurityError': () => {
      Storage.prototype.getItem = function () { throw new DOMException('The operation is insecure.', 'SecurityError'); };
    },
    'localStorage itself throws': () => {
      Object.defineProperty(window, 'localStorage', {
        configurable: true,
        get() { throw new DOMException('Access is denied for this document.', 'SecurityError'); },
      });
    },
  };
  for (const [kind, fault] of Object.entries(kinds)) {
    await t.test(kind, async () => {
      const { b, storage } = await browser();
      try {
        await storage.set({ [Key]: JSON.stringify(saved) });
        const { page, drive, errors } = await openGame(b, site.url, (p) => p.evaluateOnNewDocument(fault));
        assert.ok(await untilNote(drive, notes.unreadable), await messages(drive));
        assert.match(await logText(drive), /refused to read the stored preferences 'karvo2048\.prefs' \(SecurityError/);
        assert.equal((await drive('pref Cash')).value, null);
        // It plays: three merges, each a save of a game that has less than the stored one.
        await playFromMenu(page, drive, 8);
        await mergeOnBoard(page, drive, 16);
        await mergeOnBoard(page, drive, 32);
        assert.ok((await drive('pref HighScore')).value > 0);
        await page.close();
        await settle();
        assert.deepEqual(await storage.game(), saved);
        const again = await openGame(b, site.url);
        assert.equal((await again.drive('pref Cash')).value, 500);
        assert.equal((await again.drive('pref HighScore')).value, 9000);
        assert.deepEqual(errors, []);
      } finally {
        await b.close();
      }
    });
  }
});

test('a write the browser refuses is told once, and the next save after it takes writes stores everything', async (t) => {
  // Each case makes the game's page refuse writes from the moment it runs, and answers how to undo it.
  const kinds = {
    "the origin's quota is used up": {
      note: notes.full,
      fault: async ({ page }) => {
        // The longest filler that fits: then not one more character does. Written by the game's own
        // page: each page checks the quota against its own view of the storage.
        await page.evaluate(() => {
          let fits = 0;
          for (let step = 1 << 24; step >= 1; step >>= 1) {
            try {
              localStorage.setItem('filler', 'x'.repeat(fits + step));
              fits += step;
            } catch (e) {
              localStorage.setItem('filler', 'x'.repeat(fits));
            }
          }
        });
        return () => page.evaluate(() => localStorage.removeItem('filler'));
      },
    },
    'setItem throws': {
      note: notes.notSaved,
      fault: async ({ page }) => {
        await page.evaluate(() => {
          window.keptSetItem = Storage.prototype.setItem;
          Storage.prototype.setItem = function () { throw new Error('refused by a test'); };
        });
        return () => page.evaluate(() => { Storage.prototype.setItem = window.keptSetItem; });
      },
    },
    'localStorage itself throws': {
      note: notes.notSaved,
      fault: async ({ page }) => {
        await page.evaluate(() => {
          window.keptStorage = Object.getOwnPropertyDescriptor(window, 'localStorage');
          Object.defineProperty(window, 'localStorage', {
            configurable: true,
            get() { throw new DOMException('Access is denied for this document.', 'SecurityError'); },
          });
        });
        return () => page.evaluate(() => {
          if (window.keptStorage) Object.defineProperty(window, 'localStorage', window.keptStorage);
          else delete window.localStorage;
        });
      },
    },
  };
  for (const [kind, { note, fault }] of Object.entries(kinds)) {
    await t.test(kind, async () => {
      const { b, storage } = await browser();
      try {
        const { page, drive, errors } = await openGame(b, site.url);
        await playFromMenu(page, drive, 8);
        await storage.until((g) => g && g.HighScore && g.HighScore.i === 16, 'the first merge is stored');
        const undo = await fault({ page });
        // Best scores with more digits each time: a save that fills the quota's last bytes grows.
        await mergeOnBoard(page, drive, 64);
        assert.ok(await untilNote(drive, note), `${kind}: ${await messages(drive)}`);
        await mergeOnBoard(page, drive, 512);
        const refused = (await logText(drive)).split('\n').filter((l) => l.includes("the browser's storage refused them"));
        assert.equal(refused.length, 1, 'one log line until a write works');
        const best = (await drive('pref HighScore')).value;
        assert.ok(best > 1000, `best ${best}`);
        await settle();
        assert.equal((await storage.game()).HighScore.i, 16, 'nothing was written meanwhile');

        await undo();
        await mergeOnBoard(page, drive, 2);
        const after = (await drive('pref HighScore')).value;
        await storage.until((g) => g.HighScore.i === after, 'the save after it stores everything');
        await page.reload({ waitUntil: 'load' });
        await page.waitForFunction(() => document.body.dataset.ready === '1');
        assert.equal((await drive('pref HighScore')).value, after, 'a reload keeps the best score');
        assert.deepEqual(errors, []);
      } finally {
        await b.close();
      }
    });
  }
});

test('two tabs: one writes the game, the other is told and takes over when the first closes', async (t) => {
  const kinds = {
    'with Web Locks': null,
    'with storage events only': () => {
      Object.defineProperty(Navigator.prototype, 'locks', { configurable: true, get: () => undefined });
    },
  };
  for (const [kind, fault] of Object.entries(kinds)) {
    await t.test(kind, async () => {
      const { b, storage } = await browser();
      const withFault = fault && ((p) => p.evaluateOnNewDocument(fault));
      try {
        await storage.set({ [Key]: JSON.stringify(saved) });
        const first = await openGame(b, site.url, withFault);
        const second = await openGame(b, site.url, withFault);
        assert.ok(await untilNote(second.drive, notes.held), await messages(second.drive));
        assert.ok(!(await messages(first.drive)).includes(notes.held));
        assert.equal((await second.drive('pref Cash')).value, 500, 'the second tab plays on what is stored');

        // The second tab earns coins that are never written...
        await second.page.bringToFront();
        await playFromMenu(second.page, second.drive, 8);
        assert.ok((await second.drive('pref Cash')).value > 500);
        await settle();
        assert.equal((await storage.game()).Cash.i, 500);
        // ...while the first tab's are.
        await first.page.bringToFront();
        await playFromMenu(first.page, first.drive, 8);
        await mergeOnBoard(first.page, first.drive, 16);
        const firstCash = (await first.drive('pref Cash')).value;
        assert.ok(firstCash > 500);
        await storage.until((g) => g.Cash.i === firstCash, 'the holder saves');

        // The holder closes: the second tab takes over, reads what the first one left, then saves.
        await first.page.close();
        const taken = await untilInTime(second.drive, 'pref Cash', (p) => p.value === firstCash);
        assert.equal(taken.value, firstCash, 'the waiting tab read the stored coins again');
        assert.match(await logText(second.drive), /this tab now holds the game's storage/);
        await second.page.bringToFront();
        await mergeOnBoard(second.page, second.drive, 32);
        const secondCash = (await second.drive('pref Cash')).value;
        assert.ok(secondCash > firstCash);
        await storage.until((g) => g.Cash.i === secondCash, 'the new holder saves');
        await second.page.close();
        const last = await openGame(b, site.url, withFault);
        assert.equal((await last.drive('pref Cash')).value, secondCash, 'what is stored is the newest');
        assert.deepEqual(first.errors.concat(second.errors, last.errors), []);
      } finally {
        await b.close();
      }
    });
  }
});

test('without Web Locks, a holder that crashed keeps no tab from saving', async () => {
  const { b, storage } = await browser();
  const noLocks = (p) => p.evaluateOnNewDocument(() => {
    Object.defineProperty(Navigator.prototype, 'locks', { configurable: true, get: () => undefined });
  });
  try {
    // The id a crashed tab left: nobody answers for it.
    await storage.set({ [Key]: JSON.stringify(saved), [`${Key}.holder`]: 'crashed 1' });
    const { page, drive } = await openGame(b, site.url, noLocks);
    await playFromMenu(page, drive, 8);
    const cash = (await drive('pref Cash')).value;
    assert.ok(cash > 500);
    await storage.until((g) => g.Cash.i === cash, 'the new tab saves');
    assert.ok(!(await messages(drive)).includes(notes.held));
  } finally {
    await b.close();
  }
});

test('a damaged value costs only its own key, and is kept aside under a new number', async () => {
  const good = {
    Cash: { i: 500 }, HighScore: { i: 9000 }, DifficultLevel: { i: 4096 }, CanPlayMusic: { i: 0 },
    CanPlaySoundEffects: { i: 0 }, _language: { s: 'de' },
  };
  const read = { Cash: 500, HighScore: 9000, DifficultLevel: 4096, CanPlayMusic: 0, CanPlaySoundEffects: 0, _language: 'de' };
  // What a damaged value may look like (a JSON.stringify of NaN or Infinity writes null).
  const damages = [
    { i: 'lots' }, { i: 1e20 }, { i: 99999999999 }, { i: 1.5 }, { i: null }, { f: 1e300 }, { s: 3 }, { x: 1 },
    { i: 1, s: 'b' }, [500], 500,
  ];
  const { b } = await browser();
  // Written and read by the game's own page: another page's writes reach it a moment later.
  const all = () => page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
  let page;
  try {
    let drive, errors;
    ({ page, drive, errors } = await openGame(b, site.url));
    let copies = 0;
    const failures = [];
    for (const key of Object.keys(good)) {
      for (const damage of damages) {
        const what = `${key} = ${JSON.stringify(damage)}`;
        // Away from the game first, so that its own save on leaving doesn't write over the damage.
        await page.goto(`${site.url}blank.html`);
        await page.evaluate((k, v) => localStorage.setItem(k, v), Key, JSON.stringify({ ...good, [key]: damage }));
        await page.goto(site.url, { waitUntil: 'load' });
        await page.waitForFunction(() => document.body.dataset.ready === '1');
        for (const [k, v] of Object.entries(read)) {
          if (k === key) continue;
          const now = (await drive(`pref ${k}`)).value;
          if (now !== v) failures.push(`${what}: ${k} is ${now}, not ${v}`);
        }
        ++copies;
        const items = await all();
        const aside = items[`${Key}.damaged-${copies}`];
        if (!aside || JSON.stringify(JSON.parse(aside)) !== JSON.stringify({ [key]: damage }))
          failures.push(`${what}: ${Key}.damaged-${copies} holds ${aside}`);
        if (items[`${Key}.damaged-${copies + 1}`]) failures.push(`${what}: a second copy`);
        if (!(await logText(drive)).includes(`'${key}'`)) failures.push(`${what}: the log doesn't name it`);
        // The note is in the stored language, and names where the data lives.
        if (!(await untilNote(drive, site.url.replace(/\/$/, '')))) failures.push(`${what}: no note`);
        if (JSON.stringify(JSON.parse(items[Key])[key]) === JSON.stringify(damage))
          failures.push(`${what}: still stored as it was`);
      }
    }
    assert.deepEqual(failures, []);
    assert.equal(copies, 66);
    assert.deepEqual(errors, []);
  } finally {
    await b.close();
  }
});

test('a float out of range is neither stored as null nor loses the rest', async () => {
  const { b, storage } = await browser();
  try {
    await storage.set({ [Key]: JSON.stringify({ ...saved, Volume: { f: 1e300 } }) });
    const { page, drive } = await openGame(b, site.url);
    await playFromMenu(page, drive, 8);
    const stored = await storage.until((g) => g.Cash.i > 500, 'the merge is stored');
    assert.equal(stored.Volume, undefined);
    assert.equal(stored.HighScore.i, 9000);
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.ready === '1');
    assert.equal((await drive('pref HighScore')).value, 9000);
  } finally {
    await b.close();
  }
});
