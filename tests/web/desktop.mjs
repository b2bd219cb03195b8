// The desktop game beside the page: a driven run (`karvo2048 --drive --window`) in a window in
// memory (SDL's offscreen driver, its software renderer), to compare the page's screens with.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// The test build's game, which `tools/setup.sh test` builds before the browser tests.
export function desktopGamePath() {
  return [process.env.KARVO_DESKTOP_GAME, path.resolve(here, '../../build/test/app/karvo2048'),
    path.resolve(here, '../../build/release/app/karvo2048')].find((p) => p && existsSync(p)) || null;
}

// drive(line) answers the driver's line of JSON, parsed; close() ends the run.
export function openDesktop(prefsDir) {
  const game = spawn(desktopGamePath(), ['--drive', '--window', '--mute', '--prefs-dir', prefsDir], {
    env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const waiting = [];
  let buffered = '';
  let stderr = '';
  game.stderr.on('data', (d) => { stderr += d; });
  game.stdout.on('data', (d) => {
    buffered += d;
    for (let at = buffered.indexOf('\n'); at >= 0; at = buffered.indexOf('\n')) {
      const line = buffered.slice(0, at);
      buffered = buffered.slice(at + 1);
      if (line.startsWith('{') && waiting.length) waiting.shift().resolve(JSON.parse(line));
    }
  });
  game.on('exit', (code) => {
    for (const w of waiting.splice(0)) w.reject(new Error(`the desktop game ended (${code}): ${stderr}`));
  });
  return {
    drive(line) {
      return new Promise((resolve, reject) => {
        waiting.push({ resolve, reject });
        game.stdin.write(`${line}\n`);
      });
    },
    close() {
      game.stdin.end('quit\n');
      return new Promise((r) => game.on('exit', r));
    },
  };
}
