// The page's side of the game: draws what the engine's web backend hands over on the canvas,
// measures text with the shipped fonts, plays sounds through Web Audio, keeps the preferences in
// local storage, feeds touches and keys in, and runs a frame only when something changed.
// window.karvoDrive(line) answers the automation driver's commands like `karvo2048 --drive`.
'use strict';
(function () {
  const stack = window.KARVO_FONT_STACK || 'sans-serif';
  const canvas = document.getElementById('game');
  const ctx = canvas.getContext('2d', { alpha: false });
  let M = null;
  let scheduled = false;
  let idleFrames = 0;
  let resolveReady;
  let started = false;
  const ready = new Promise((resolve) => { resolveReady = resolve; });

  const css = (r, g, b, a) =>
    `rgba(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)},${a})`;
  // A language's own face ("NotoSansCJK-ja") comes before the other languages' faces of its
  // script, so Chinese, Japanese and Korean letters take their own shapes.
  const stacks = new Map();
  function stackFor(language) {
    let s = stacks.get(language);
    if (s === undefined) {
      const families = stack.split(/,\s*/);
      const own = families.indexOf(`"NotoSansCJK-${language}"`);
      if (own > 0) {
        const [family] = families.splice(own, 1);
        const first = families.findIndex((f) => f.startsWith('"NotoSansCJK-'));
        families.splice(first < 0 ? families.length - 1 : first, 0, family);
      }
      s = families.join(', ');
      stacks.set(language, s);
    }
    return s;
  }
  const fontOf = (face, size, language = '') =>
    `${face & 2 ? 'italic ' : ''}${face & 1 ? 'bold ' : ''}${size}px ${stackFor(language)}`;

  // Measurements are asked for every text of every drawn frame: kept until the fonts change.
  let widths = new Map();
  let lineMetrics = new Map();
  function metricsOf(size) {
    let m = lineMetrics.get(size);
    if (!m) {
      ctx.font = fontOf(0, size);
      const t = ctx.measureText('Hg');
      const ascent = t.fontBoundingBoxAscent ?? size * 0.93;
      const descent = t.fontBoundingBoxDescent ?? size * 0.24;
      m = { ascent, height: Math.ceil(ascent + descent) };
      lineMetrics.set(size, m);
    }
    return m;
  }

  function schedule() {
    idleFrames = 0;
    if (scheduled || !M) return;
    scheduled = true;
    requestAnimationFrame(tick);
  }
  // The last frames' durations in milliseconds, for the benchmarks.
  const frameTimes = (window.karvoFrameTimes = []);
  function tick() {
    scheduled = false;
    const t0 = performance.now();
    const busy = M._karvo_frame();
    frameTimes.push(performance.now() - t0);
    if (frameTimes.length > 2000) frameTimes.splice(0, 1000);
    // One more frame once things settle: a scene loaded at the end of a frame draws in the next.
    if (busy || ++idleFrames < 2) {
      scheduled = true;
      requestAnimationFrame(tick);
    }
  }

  // ---- sound ----
  let audio = null;
  const buffers = new Map();
  const channels = new Map();
  function buffer(clip) {
    if (!buffers.has(clip)) {
      buffers.set(clip, fetch(`sounds/${encodeURIComponent(clip)}.ogg`)
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
        .then((bytes) => audio.decodeAudioData(bytes))
        .catch(() => null));
    }
    return buffers.get(clip);
  }
  function start(channel, c) {
    buffer(c.clip).then((b) => {
      if (!b || channels.get(channel) !== c || !c.playing) return;
      const source = audio.createBufferSource();
      source.buffer = b;
      source.loop = c.loop;
      const gain = audio.createGain();
      gain.gain.value = c.volume;
      source.connect(gain).connect(audio.destination);
      source.onended = () => { if (channels.get(channel) === c) c.playing = false; };
      c.source = source;
      source.start();
    });
  }
  // Browsers let a page make sound only after the player touched it: music asked for earlier
  // starts then; a short effect asked for earlier is dropped.
  function unlockAudio() {
    if (audio) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
    audio.resume();
    for (const [channel, c] of channels) if (c.playing && c.loop) start(channel, c);
  }

  // ---- what the engine calls (Module.karvo) ----
  const karvo = {
    begin(r, g, b, a) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillStyle = css(r, g, b, a);
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    },
    rect(x0, y0, w0, h0, r, g, b, a, radius) {
      // Edges on whole pixels: rectangles that meet leave no seam between them.
      const x = Math.round(x0), y = Math.round(y0);
      const w = Math.round(x0 + w0) - x, h = Math.round(y0 + h0) - y;
      ctx.fillStyle = css(r, g, b, a);
      const rad = Math.min(radius, w / 2, h / 2);
      if (rad <= 0.5) { ctx.fillRect(x, y, w, h); return; }
      ctx.beginPath();
      ctx.moveTo(x + rad, y);
      ctx.arcTo(x + w, y, x + w, y + h, rad);
      ctx.arcTo(x + w, y + h, x, y + h, rad);
      ctx.arcTo(x, y + h, x, y, rad);
      ctx.arcTo(x, y, x + w, y, rad);
      ctx.closePath();
      ctx.fill();
    },
    run(text, face, size, x, y, r, g, b, a, language) {
      ctx.font = fontOf(face, size, language);
      ctx.fillStyle = css(r, g, b, a);
      ctx.textBaseline = 'alphabetic';
      ctx.fillText(text, x, y + metricsOf(size).ascent);
    },
    width(text, face, size, language) {
      const key = `${face}|${size}|${language}|${text}`;
      let w = widths.get(key);
      if (w === undefined) {
        if (widths.size > 20000) widths = new Map();
        ctx.font = fontOf(face, size, language);
        w = Math.ceil(ctx.measureText(text).width);
        widths.set(key, w);
      }
      return w;
    },
    height(size) { return metricsOf(size).height; },
    lineSkip(size) { return metricsOf(size).height; },
    capture(file) {
      try {
        const data = atob(canvas.toDataURL('image/png').split(',')[1]);
        const bytes = new Uint8Array(data.length);
        for (let i = 0; i < data.length; ++i) bytes[i] = data.charCodeAt(i);
        M.FS.writeFile(file, bytes);
        return true;
      } catch (e) {
        return false;
      }
    },
    play(channel, clip, loop, volume) {
      const c = { clip, loop, volume, playing: true, source: null };
      const old = channels.get(channel);
      if (old && old.source) try { old.source.stop(); } catch (e) { /* already ended */ }
      channels.set(channel, c);
      if (audio) start(channel, c);
      else if (!loop) c.playing = false;
    },
    stop(channel) {
      const c = channels.get(channel);
      if (!c) return;
      c.playing = false;
      if (c.source) try { c.source.stop(); } catch (e) { /* already ended */ }
      channels.delete(channel);
    },
    playing(channel) {
      const c = channels.get(channel);
      return !!(c && c.playing);
    },
    keepAwake(on) {
      if (!navigator.wakeLock) return;
      if (on && !karvo.lock) navigator.wakeLock.request('screen').then((l) => { karvo.lock = l; }).catch(() => {});
      if (!on && karvo.lock) { karvo.lock.release(); karvo.lock = null; }
    },
    storageGet(key) {
      try { return window.localStorage.getItem(key); } catch (e) { return null; }
    },
    storageSet(key, value) {
      try { window.localStorage.setItem(key, value); return true; } catch (e) { return false; }
    },
    openUrl(url) {
      window.open(url, '_blank', 'noopener');
      return true;
    },
    shareText(text) {
      if (navigator.share) { navigator.share({ text }).catch(() => {}); return true; }
      if (navigator.clipboard) { navigator.clipboard.writeText(text).catch(() => {}); return true; }
      return false;
    },
    shareFile(path, subject, text) {
      let bytes;
      try { bytes = M.FS.readFile(path); } catch (e) { return; }
      const name = path.split('/').pop();
      const file = new File([bytes], name, { type: name.endsWith('.png') ? 'image/png' : 'application/octet-stream' });
      if (navigator.canShare && navigator.canShare({ files: [file] })) {
        navigator.share({ files: [file], title: subject, text }).catch(() => {});
        return;
      }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(file);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    },
    size: { width: 390, height: 844, ratio: 1 },
    ready() { started = true; },
  };

  // ---- input ----
  const phases = { pointerdown: 0, pointermove: 1, pointerup: 3, pointercancel: 4 };
  const down = new Set();
  function onPointer(e) {
    if (!M) return;
    const phase = phases[e.type];
    if (phase === 0) {
      unlockAudio();
      down.add(e.pointerId);
      try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* not capturable */ }
    } else if (!down.has(e.pointerId)) {
      return;
    }
    if (phase >= 3) down.delete(e.pointerId);
    const box = canvas.getBoundingClientRect();
    M._karvo_touch(phase, e.clientX - box.left, e.clientY - box.top, e.pointerId & 0x3fffffff);
    e.preventDefault();
    schedule();
  }
  for (const type of Object.keys(phases)) canvas.addEventListener(type, onPointer, { passive: false });
  const keys = { ArrowLeft: 0, ArrowRight: 1, ArrowUp: 2, ArrowDown: 3, Escape: 4, Enter: 5, ' ': 6 };
  window.addEventListener('keydown', (e) => {
    if (!M || !(e.key in keys)) return;
    unlockAudio();
    M._karvo_key(keys[e.key]);
    e.preventDefault();
    schedule();
  });

  function resize() {
    if (!M) return;
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    const w = Math.max(1, Math.round(box.width * ratio));
    const h = Math.max(1, Math.round(box.height * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    M._karvo_resize(w, h, ratio);
    schedule();
  }

  // A hidden page may never come back (the tab closed, the phone reclaimed it): save then.
  document.addEventListener('visibilitychange', () => { if (M && document.hidden) M._karvo_suspend(); });
  window.addEventListener('pagehide', () => { if (M) M._karvo_suspend(); });

  window.karvoDrive = (line) => ready.then(() => {
    const answer = M.ccall('karvo_drive', 'string', ['string'], [String(line)]);
    schedule();
    return answer;
  });

  async function startGame() {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    if ('serviceWorker' in navigator && location.protocol !== 'file:') {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
    // Text is measured as it is drawn: the faces must be there before the first frame.
    const faces = ['16px DejaVuSans', 'bold 16px DejaVuSans'].map((f) => document.fonts.load(f).catch(() => null));
    // The time limit is cleared once they came: a still page runs no timer of its own.
    let limit;
    await Promise.race([Promise.all(faces), new Promise((r) => { limit = setTimeout(r, 3000); })]);
    clearTimeout(limit);
    const box = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(box.width * ratio));
    canvas.height = Math.max(1, Math.round(box.height * ratio));
    // main() runs the first frame: the size must be known by then.
    karvo.size = { width: canvas.width, height: canvas.height, ratio };
    const module = {
      karvo,
      canvas,
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
    };
    M = await window.createKarvo(module);
    if (!started) {
      console.error('karvo2048: the game did not start');
      return;
    }
    window.karvoFirstFrame = performance.now();
    document.body.dataset.ready = '1';
    resolveReady();
    new ResizeObserver(resize).observe(canvas);
    document.fonts.addEventListener('loadingdone', () => {
      widths = new Map();
      lineMetrics = new Map();
      resize();
    });
    schedule();
  }
  startGame().catch((e) => console.error(`karvo2048: the game did not start: ${e && e.stack || e}`));
})();
