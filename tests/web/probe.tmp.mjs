import { spawn } from 'node:child_process';
import { serve } from './site.mjs';
const site = await serve();
const port = 4447;
const proc = spawn('xvfb-run', ['-a', '-s', '-screen 0 1024x1024x24', 'WebKitWebDriver', `--port=${port}`], { detached: true, stdio: 'inherit' });
const base = `http://127.0.0.1:${port}`;
const call = async (method, p, body) => { const r = await fetch(base + p, { method, headers: {'content-type':'application/json'}, body: body && JSON.stringify(body) }); return (await r.json()).value; };
for (let i = 0; i < 50; ++i) { try { await fetch(base + '/status'); break; } catch { await new Promise(r => setTimeout(r, 200)); } }
try {
  const s = await call('POST', '/session', { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', args: ['--automation'] } } } });
  console.log(JSON.stringify(s).slice(0, 300));
  const sid = s.sessionId;
  console.log(await call('POST', `/session/${sid}/window/rect`, { width: 390, height: 844 }));
  await call('POST', `/session/${sid}/url`, { url: site.url });
  for (let i = 0; i < 100; ++i) { if (await call('POST', `/session/${sid}/execute/sync`, { script: 'return document.body.dataset.ready', args: [] }) === '1') break; await new Promise(r => setTimeout(r, 200)); }
  console.log(await call('POST', `/session/${sid}/execute/async`, { script: 'const done = arguments[arguments.length-1]; window.karvoDrive(arguments[0]).then(done)', args: ['rect Canvas/MenuScreenPanel/PlayButton'] }));
  console.log(await call('POST', `/session/${sid}/execute/sync`, { script: 'return [innerWidth, innerHeight, devicePixelRatio, navigator.userAgent]', args: [] }));
  await call('DELETE', `/session/${sid}`);
} finally { process.kill(-proc.pid); await site.close(); }
