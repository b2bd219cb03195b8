//# allFunctionsCalledOnLoad
// The page's side of the game: draws what the engine's web backend hands over on the canvas,
// measures text with the shipped fonts, plays sounds through Web Audio, keeps the preferences in
// local storage (one tab at a time writing them), feeds touches and keys in, and runs a frame only
// when something changed.
// window.karvoDrive(line) answers the automation driver's commands like `karvo2048 --drive`.
'use strict';
(function () {
  // The build this script belongs to (stamped into its name and here when the site is built): it
  // loads that build's WebAssembly and data, never another's.
  const BUILD = '__BUILD__';
  const stack = window.KARVO_FONT_STACK || 'sans-serif';
  const canvas = document.getElementById('game');
  // The box around the canvas: its padding is the notch's and home bar's bands.
  const stage = document.getElementById('stage');
  let edgeColour = '';
  const ctx = canvas.getContext('2d', { alpha: false });
  let M = null;
  let scheduled = false;
  let resolveReady;
  let started = false;
  const ready = new Promise((resolve) => { resolveReady = resolve; });

  // A frame paints the same few colours many times: each one's string is made once.
  const colours = new Map();  // red, green, blue as one number -> alpha -> string
  function css(r, g, b, a) {
    const rgb = (Math.round(r * 255) * 256 + Math.round(g * 255)) * 256 + Math.round(b * 255);
    let byAlpha = colours.get(rgb);
    if (!byAlpha) colours.set(rgb, (byAlpha = new Map()));
    let s = byAlpha.get(a);
    if (s === undefined) {
      if (byAlpha.size > 256) byAlpha.clear();
      s = `rgba(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)},${a})`;
      byAlpha.set(a, s);
    }
    return s;
  }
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
  const fonts = new Map();  // language -> face and size -> the font's string
  function fontOf(face, size, language = '') {
    let byKind = fonts.get(language);
    if (!byKind) fonts.set(language, (byKind = new Map()));
    const kind = size * 4 + face;
    let f = byKind.get(kind);
    if (f === undefined) {
      f = `${face & 2 ? 'italic ' : ''}${face & 1 ? 'bold ' : ''}${size}px ${stackFor(language)}`;
      byKind.set(kind, f);
    }
    return f;
  }

  // The context's state as last set: the browser parses a font or a colour each time it is set,
  // even to what it already is. A restore takes back what the save kept; a canvas given a new
  // size starts from the defaults.
  let drawState = null;
  const saved = [];
  const unknownState = () => ({ font: null, fill: null, direction: null, align: null });
  function forgetState() {
    drawState = unknownState();
    saved.length = 0;
  }
  forgetState();
  function useFont(f) {
    if (drawState.font !== f) ctx.font = drawState.font = f;
  }
  function useFill(style) {
    if (drawState.fill !== style) ctx.fillStyle = drawState.fill = style;
  }

  // A frame fills the same few rounded squares (the board's cells, each tile's colour) many times.
  let paths = new Map();
  function roundedPath(w, h, rad) {
    const key = `${w} ${h} ${rad}`;
    let p = paths.get(key);
    if (!p) {
      if (paths.size > 256) paths = new Map();
      p = new Path2D();
      p.moveTo(rad, 0);
      p.arcTo(w, 0, w, h, rad);
      p.arcTo(w, h, 0, h, rad);
      p.arcTo(0, h, 0, 0, rad);
      p.arcTo(0, 0, w, 0, rad);
      p.closePath();
      paths.set(key, p);
    }
    return p;
  }

  // Measurements are asked for every text of every drawn frame: kept until the fonts change.
  let widths = new Map();
  let lineMetrics = new Map();
  function metricsOf(size) {
    let m = lineMetrics.get(size);
    if (!m) {
      useFont(fontOf(0, size));
      const t = ctx.measureText('Hg');
      const ascent = t.fontBoundingBoxAscent ?? size * 0.93;
      const descent = t.fontBoundingBoxDescent ?? size * 0.24;
      m = { ascent, height: Math.ceil(ascent + descent) };
      lineMetrics.set(size, m);
    }
    return m;
  }

  function schedule() {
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
    // The engine says when a frame changed the picture after drawing it (a scene loaded at its end).
    if (busy) {
      scheduled = true;
      requestAnimationFrame(tick);
    }
  }

  // ---- sound ----
  let audio = null;
  const buffers = new Map();
  const channels = new Map();
  // Every clip ships as Ogg Vorbis and as MP3: Vorbis where the browser says it plays it, MP3
  // elsewhere (Safari before iOS 17 decodes no Vorbis).
  let soundType = null;
  function soundExtension() {
    if (soundType === null) {
      const probe = document.createElement('audio');
      const can = (type) => (probe.canPlayType ? probe.canPlayType(type) : '');
      soundType = can('audio/ogg; codecs="vorbis"') || !can('audio/mpeg') ? 'ogg' : 'mp3';
    }
    return soundType;
  }
  // The decoded clips, once they came: a clip played again starts in the call that asks for it.
  const decoded = new Map();
  function buffer(clip) {
    if (!buffers.has(clip)) {
      buffers.set(clip, fetch(`sounds/${encodeURIComponent(clip)}.${soundExtension()}`)
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
        .then((bytes) => audio.decodeAudioData(bytes))
        .catch(() => null)
        .then((b) => { decoded.set(clip, b); return b; }));
    }
    return buffers.get(clip);
  }
  // Each channel's volume, made once: a merge's sound costs one node, not two.
  const gains = new Map();
  function gainOf(channel) {
    let gain = gains.get(channel);
    if (!gain) {
      gain = audio.createGain();
      gain.connect(audio.destination);
      gains.set(channel, gain);
    }
    return gain;
  }
  function startNow(channel, c, b) {
    if (!b || channels.get(channel) !== c || !c.playing) return;
    const source = audio.createBufferSource();
    source.buffer = b;
    source.loop = c.loop;
    const gain = gainOf(channel);
    if (gain.gain.value !== c.volume) gain.gain.value = c.volume;
    source.connect(gain);
    source.onended = () => { if (channels.get(channel) === c) c.playing = false; };
    c.source = source;
    source.start();
  }
  // A sound asked for in a frame starts in the task after it: making its node costs the frame's
  // picture a millisecond or more on a slow phone, and the sound comes out a few milliseconds later.
  const toStart = [];
  const after = new MessageChannel();
  after.port1.onmessage = () => {
    for (const [channel, c, b] of toStart.splice(0)) startNow(channel, c, b);
  };
  function start(channel, c) {
    if (!decoded.has(c.clip)) { buffer(c.clip).then((b) => startNow(channel, c, b)); return; }
    if (!toStart.length) after.port2.postMessage(null);
    toStart.push([channel, c, decoded.get(c.clip)]);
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

  // A page out of sight (another tab in front, the screen off, the page frozen) makes no sound; it
  // plays on where it was when seen again.
  function followVisibility(frozen = false) {
    if (!audio) return;
    if (frozen || document.hidden) audio.suspend().catch(() => {});
    else audio.resume().catch(() => {});
  }
  document.addEventListener('freeze', () => followVisibility(true));
  document.addEventListener('resume', () => followVisibility());

  // ---- what the engine calls (Module.karvo) ----
  const karvo = {
    // A whole repaint; the clear colour first unless something opaque covers the whole canvas.
    begin(r, g, b, a, fill) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      if (!fill) return;
      useFill(css(r, g, b, a));
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    },
    // The colour the whole-screen layers make: the stage's bands around the canvas take it.
    edge(r, g, b) {
      const colour = css(r, g, b, 1);
      if (colour !== edgeColour) stage.style.backgroundColor = edgeColour = colour;
    },
    // One changed part of the canvas: what follows paints inside it only, over the clear colour
    // unless something opaque covers the whole part.
    clip(x, y, w, h, r, g, b, a, fill) {
      ctx.save();
      saved.push({ ...drawState });
      ctx.beginPath();
      ctx.rect(x, y, w, h);
      ctx.clip();
      if (fill) {
        useFill(css(r, g, b, a));
        ctx.fillRect(x, y, w, h);
      }
    },
    unclip() {
      ctx.restore();
      drawState = saved.pop() || unknownState();
    },
    rect(x0, y0, w0, h0, r, g, b, a, radius) {
      // Edges on whole pixels: rectangles that meet leave no seam between them.
      const x = Math.round(x0), y = Math.round(y0);
      const w = Math.round(x0 + w0) - x, h = Math.round(y0 + h0) - y;
      useFill(css(r, g, b, a));
      const rad = Math.min(radius, w / 2, h / 2);
      if (rad <= 0.5) { ctx.fillRect(x, y, w, h); return; }
      // Moved by whole pixels a shape fills the same pixels: each size's path is built once.
      ctx.transform(1, 0, 0, 1, x, y);
      ctx.fill(roundedPath(w, h, rad));
      ctx.resetTransform();
    },
    // x is the run's left edge; a run of a right-to-left paragraph is ordered by the browser's
    // bidirectional algorithm from the right, as the desktop's fribidi orders it.
    // The baseline stays the context's default, 'alphabetic'.
    run(text, face, size, x, y, r, g, b, a, language, rtl) {
      const ascent = metricsOf(size).ascent;
      useFont(fontOf(face, size, language));
      useFill(css(r, g, b, a));
      const direction = rtl ? 'rtl' : 'ltr';
      if (drawState.direction !== direction) ctx.direction = drawState.direction = direction;
      if (drawState.align !== 'left') ctx.textAlign = drawState.align = 'left';
      ctx.fillText(text, x, y + ascent);
    },
    // What follows is drawn `s` times its size from x, y (a text scaled from a size laid out
    // before); scale(1, 0, 0) ends that.
    scale(s, x, y) {
      ctx.resetTransform();
      if (s !== 1 || x !== 0 || y !== 0) ctx.transform(s, 0, 0, s, x, y);
    },
    width(text, face, size, language) {
      const key = `${face}|${size}|${language}|${text}`;
      let w = widths.get(key);
      if (w === undefined) {
        if (widths.size > 20000) widths = new Map();
        useFont(fontOf(face, size, language));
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
    // The score server's requests (platform/web/WebFetchTransport): the answer's status and text,
    // or status 0 and what went wrong, back to the game, which then needs a frame to take it.
    fetchScores(id, method, url, body, token) {
      const headers = {};
      if (token) headers.Authorization = `Bearer ${token}`;
      if (method === 'POST') headers['Content-Type'] = 'application/json';
      const done = (status, text, error) => {
        if (!M) return;
        M.ccall('karvo_fetch_done', null, ['number', 'number', 'string', 'string'], [id, status, text, error]);
        schedule();
      };
      fetch(url, { method, headers, body: method === 'POST' ? body : undefined, cache: 'no-store', credentials: 'omit' })
        .then((r) => r.text().then((text) => done(r.status, text, '')))
        .catch((e) => done(0, '', String((e && e.message) || e)));
    },
    keepAwake(on) {
      if (!navigator.wakeLock) return;
      if (on && !karvo.lock) navigator.wakeLock.request('screen').then((l) => { karvo.lock = l; }).catch(() => {});
      if (!on && karvo.lock) { karvo.lock.release(); karvo.lock = null; }
    },
    // Answers {status, text}, status as the store's WebStorageResult: 0 done, 1 absent, 2 refused,
    // 3 quota full, 4 another tab holds the storage.
    storageGet(key) {
      try {
        const v = window.localStorage.getItem(key);
        return v === null ? { status: 1 } : { status: 0, text: v };
      } catch (e) {
        return { status: 2, text: describe(e) };
      }
    },
    storageSet(key, value) {
      if (!holdsStorage()) { storeHeld = false; return { status: 4 }; }
      try {
        window.localStorage.setItem(key, value);
        return { status: 0 };
      } catch (e) {
        return { status: quotaFull(e) ? 3 : 2, text: describe(e) };
      }
    },
    storageHeld() { storeHeld = holdsStorage(); return storeHeld; },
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
    access(tree) { showAccess(tree); },
    // One node of the tree changed: the same shape as the whole tree's nodes.
    accessNode(i, id, role, name, value, x, y, w, h, parent, states) {
      const node = { id, role, name, x, y, w, h, parent };
      if (role === 'combobox') node.value = value;
      if (role === 'checkbox') node.checked = !!(states & 1);
      if (role === 'combobox') node.expanded = !!(states & 2);
      if (role === 'option') node.selected = !!(states & 4);
      if (states & 8) node.disabled = true;
      if (states & 16) node.focused = true;
      nodes[i] = node;
      moved.add(i);
    },
    accessChanged() { showChanged(); },
    announce(text) { announce(text); },
    size: { width: 390, height: 844, ratio: 1 },
    ready() { started = true; },
  };

  // ---- what a screen reader reads ----
  // The engine hands over its accessibility tree whenever it changed: one element per node, kept
  // by the node's id and changed only where the node did, in the tree's order, over the canvas.
  const layer = document.getElementById('access');
  const said = document.getElementById('said');
  const shown = new Map();  // id -> { element, node }
  const roles = { button: 'button', checkbox: 'checkbox', combobox: 'combobox', listbox: 'listbox', option: 'option',
                  grid: 'grid', row: 'row', gridcell: 'gridcell' };
  const focusable = new Set(['button', 'checkbox', 'combobox', 'option', 'grid']);
  let focusedId = null;
  let ownFocus = false;  // the page itself moves the focus: not the player's choice to tell the engine
  let domIds = 0;
  const attr = (e, name, value) => {
    if (value === null || value === undefined) { if (e.hasAttribute(name)) e.removeAttribute(name); }
    else if (e.getAttribute(name) !== String(value)) e.setAttribute(name, String(value));
  };
  function elementFor(node) {
    let entry = shown.get(node.id);
    if (!entry || entry.node.role !== node.role) {
      if (entry) entry.element.remove();
      const e = document.createElement('div');
      e.id = `k${++domIds}`;
      const id = node.id;
      if (focusable.has(node.role)) {
        e.tabIndex = -1;
        // A reader's activation (a double tap, its own Enter) is a click on the element.
        e.addEventListener('click', (ev) => {
          ev.preventDefault();
          if (!M) return;
          unlockAudio();
          M.ccall('karvo_access_activate', 'number', ['string'], [id]);
          schedule();
        });
        e.addEventListener('focus', () => {
          if (ownFocus || !M) return;
          focusedId = id;
          M.ccall('karvo_access_focus', 'number', ['string'], [id]);
          schedule();
        });
      }
      // Its own words in a text node of its own, ahead of its children: setting them leaves the
      // children (a row's cells) in place.
      e.karvoText = e.appendChild(document.createTextNode(''));
      entry = { element: e, node: {}, attrs: {} };
      shown.set(node.id, entry);
    }
    return entry;
  }
  let layerPlace = '';
  function sameNode(a, b) {
    if (!a) return false;
    let keys = 0;
    for (const k in b) {
      if (a[k] !== b[k]) return false;
      ++keys;
    }
    return keys === Object.keys(a).length;
  }
  // The canvas's box, where the layer lies: taken again when the canvas is laid out anew.
  function placeLayer() {
    const box = canvas.getBoundingClientRect();
    const place = `${box.left} ${box.top} ${box.width} ${box.height}`;
    if (place !== layerPlace) {
      layerPlace = place;
      Object.assign(layer.style, { left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`, height: `${box.height}px` });
    }
  }
  // The tree as the page holds it, and each node's entry in `shown`.
  let nodes = [];
  let entries = [];
  // Only the page sets its elements' attributes: what it set last is what they hold, and the
  // element need not be asked.
  function setAttr(entry, name, value) {
    const want = value === null || value === undefined ? null : String(value);
    if (entry.attrs[name] === want) return;
    entry.attrs[name] = want;
    if (want === null) entry.element.removeAttribute(name);
    else entry.element.setAttribute(name, want);
  }
  // One node's element brought up to date, relative to the element it sits in.
  function showNode(i) {
    const node = nodes[i];
    const entry = entries[i];
    const { element: e, node: old } = entry;
    const parent = node.parent >= 0 ? nodes[node.parent] : null;
    // A drop-down's list is read beside it: a combo box holds no children of its own.
    const holder = parent && parent.role !== 'combobox' ? entries[node.parent].element : layer;
    const px = parent && holder !== layer ? parent.x : 0, py = parent && holder !== layer ? parent.y : 0;
    // Most of a tree is as it was (a move changes a few cells' words): those elements are left alone.
    if (node.role !== 'combobox' && old.px === px && old.py === py && sameNode(old.source, node)) return;
    entry.node = { role: node.role, x: node.x - px, y: node.y - py, w: node.w, h: node.h, px, py, source: node };
    if (old.x !== node.x - px || old.y !== node.y - py || old.w !== node.w || old.h !== node.h) {
      Object.assign(e.style, { left: `${node.x - px}px`, top: `${node.y - py}px`, width: `${node.w}px`, height: `${node.h}px` });
    }
    setAttr(entry, 'role', roles[node.role] || null);
    const labelled = node.role === 'combobox' || node.role === 'grid' || node.role === 'listbox';
    setAttr(entry, 'aria-label', labelled && node.name ? node.name : null);
    const text = (node.role === 'combobox' ? node.value : labelled || node.role === 'row' ? '' : node.name) ?? '';
    if (e.karvoText.data !== text) e.karvoText.data = text;
    setAttr(entry, 'aria-checked', node.role === 'checkbox' ? !!node.checked : null);
    setAttr(entry, 'aria-expanded', node.role === 'combobox' ? !!node.expanded : null);
    setAttr(entry, 'aria-selected', node.role === 'option' ? !!node.selected : null);
    setAttr(entry, 'aria-disabled', node.disabled ? true : null);
    if (node.role === 'combobox') {
      const list = nodes.findIndex((n) => n.parent === i && n.role === 'listbox');
      setAttr(entry, 'aria-controls', list >= 0 ? entries[list].element.id : null);
    }
  }
  const moved = new Set();  // indices of the nodes changed since the page last showed them
  // Only some nodes' words, states or rectangles changed (accessNode): their elements are brought
  // up to date, with their children's, which sit relative to them.
  function showChanged() {
    for (let i = 0; i < nodes.length; ++i) if (moved.has(i) || moved.has(nodes[i].parent)) showNode(i);
    moved.clear();
    followFocus();
  }
  // The engine hands over the whole tree ({language, nodes}) when other nodes came or went.
  function showAccess(tree) {
    const language = tree.language || 'en';
    attr(document.documentElement, 'lang', language);
    attr(layer, 'dir', /^(ar|he)\b/.test(language) ? 'rtl' : 'ltr');
    placeLayer();
    nodes = tree.nodes || [];
    const alive = new Set(nodes.map((n) => n.id));
    for (const [id, entry] of shown) if (!alive.has(id)) { entry.element.remove(); shown.delete(id); }
    entries = nodes.map(elementFor);
    for (let i = 0; i < nodes.length; ++i) showNode(i);
    // In the tree's order, each under the node it belongs to; moved only when out of place.
    const lastChild = new Map();
    nodes.forEach((node, i) => {
      const parent = node.parent >= 0 && nodes[node.parent].role !== 'combobox' ? entries[node.parent].element : layer;
      const after = lastChild.has(parent) ? lastChild.get(parent).nextSibling : (parent === layer ? said : parent.karvoText).nextSibling;
      if (entries[i].element !== after || entries[i].element.parentNode !== parent) parent.insertBefore(entries[i].element, after);
      lastChild.set(parent, entries[i].element);
    });
    moved.clear();
    followFocus();
  }
  function followFocus() {
    let focusNow = null;
    for (const node of nodes) if (node.focused) focusNow = node.id;
    // The keyboard's focus in the game is the reader's focus on the page.
    if (focusNow && focusNow !== focusedId) {
      const entry = shown.get(focusNow);
      ownFocus = true;
      if (entry) entry.element.focus({ preventScroll: true });
      ownFocus = false;
    }
    focusedId = focusNow;
  }
  // Announcements of one frame are said together; the same words again are said again.
  let toSay = [];
  function announce(text) {
    if (!toSay.length) {
      queueMicrotask(() => {
        said.textContent = '';
        const words = toSay.join(' ');
        toSay = [];
        setTimeout(() => { said.textContent = words; }, 50);
      });
    }
    toSay.push(text);
  }


  // ---- one tab at a time holds the game's storage ----
  // Two tabs each writing its own copy would put the older one over the newer. The holder keeps a
  // Web Lock for its life (the browser lets it go when the tab closes or crashes); a tab that finds
  // it held plays on what is stored, writes nothing, and waits for the lock. Where there are no Web
  // Locks (an insecure origin, an older browser) the holder's id sits in storage and `storage`
  // events carry the news between tabs.
  const lockName = 'karvo2048.prefs';
  const holderKey = `${lockName}.holder`;
  const pingKey = `${lockName}.ping`;
  const myId = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  let holds = false;
  let leased = false;  // holding by the stored id rather than a Web Lock
  let pingAnswered = null;  // resolves when the holder answers this tab's ping
  let storeHeld = false;  // what the game's store was last told
  const describe = (e) => `${(e && e.name) || 'Error'}: ${(e && e.message) || e}`;
  const quotaFull = (e) => !!e && (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' || e.code === 22);
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  function readItem(key) {
    try { return window.localStorage.getItem(key); } catch (e) { return undefined; }
  }
  function writeItem(key, value) {
    try {
      if (value === null) window.localStorage.removeItem(key);
      else window.localStorage.setItem(key, value);
    } catch (e) { /* the store finds out on its own */ }
  }
  // Unreadable storage can't be shared either; its own errors tell the store.
  function leaseIsMine() {
    const holder = readItem(holderKey);
    return holder === undefined || (holder || '').split(' ')[0] === myId;
  }
  function holdsStorage() {
    if (holds && leased && !leaseIsMine()) holds = false;
    return holds;
  }
  function tookOver() {
    holds = true;
    if (!M || storeHeld) return;
    storeHeld = true;
    M._karvo_storage_taken();
    schedule();
  }

  async function takeStorage() {
    const locks = navigator.locks;
    if (locks && typeof locks.request === 'function') {
      try {
        // The page's first script asked for it already (index.html), under the same name.
        holds = await (window.karvoStorageLock || new Promise((resolve, reject) => {
          locks.request(lockName, { ifAvailable: true }, (lock) => {
            resolve(!!lock);
            return lock ? new Promise(() => {}) : undefined;
          }).catch(reject);
        }));
        if (!holds) locks.request(lockName, () => { tookOver(); return new Promise(() => {}); }).catch(() => {});
        return;
      } catch (e) { /* no locks for this document: the stored id below */ }
    }
    leased = true;
    window.addEventListener('storage', onStorage);
    holds = await lease();
  }
  // The stored id's way: true when this tab holds the storage now. One attempt at a time.
  let leasing = null;
  function lease() {
    if (!leasing) leasing = tryLease().finally(() => { leasing = null; });
    return leasing;
  }
  async function tryLease() {
    const holder = readItem(holderKey);
    if (holder === undefined) return true;
    if (holder) {
      // A holder that is alive answers a ping by writing its id again.
      const answered = new Promise((resolve) => { pingAnswered = resolve; setTimeout(() => resolve(false), 500); });
      writeItem(pingKey, `${myId} ${Date.now()}`);
      const alive = await answered;
      pingAnswered = null;
      if (alive) return false;
    }
    writeItem(holderKey, `${myId} ${Date.now()}`);
    // A tab claiming at the same moment: the last write wins, and the other one sees it.
    await sleep(100);
    return leaseIsMine();
  }
  function onStorage(e) {
    if (e.storageArea !== window.localStorage) return;
    if (e.key === pingKey && holds && leaseIsMine()) writeItem(holderKey, `${myId} ${Date.now()}`);
    if (e.key === holderKey && e.newValue && pingAnswered) pingAnswered(true);
    // The holder went away: the first waiting tab to claim it takes over.
    if ((e.key === holderKey || e.key === null) && !e.newValue && !holds && !leasing) {
      lease().then((mine) => { if (mine) tookOver(); });
    }
  }
  function releaseStorage() {
    if (leased && holds && leaseIsMine()) writeItem(holderKey, null);
    if (leased) holds = storeHeld = false;
  }
  // A tab kept waiting for a holder that crashed (and so never said it left) asks again when seen.
  function askAgain() {
    if (!leased || holds || leasing || document.hidden) return;
    lease().then((mine) => { if (mine) tookOver(); });
  }

  // ---- fonts ----
  // A face whose load failed (no network at the time) stays failed in the stylesheet: once the
  // network is back the page loads it again as a face of its own, which takes the failed one's place.
  const faceKey = (family, weight, style) =>
    `${family.replace(/["']/g, '')}|${weight === 'bold' || Number(weight) >= 600 ? 'bold' : 'normal'}|${style}`;
  const reloaded = new Map();
  function reloadFailedFonts() {
    const files = new Map((window.KARVO_FONT_FACES || []).map((f) => [faceKey(f.family, f.weight, f.style), f]));
    const failed = [...document.fonts].filter((face) => face.status === 'error');
    for (const face of failed) {
      const key = faceKey(face.family, face.weight, face.style);
      const file = files.get(key);
      const again = reloaded.get(key);
      if (!file || (again && again !== face && again.status !== 'error')) continue;
      if (again) document.fonts.delete(again);
      const fresh = new FontFace(file.family, `url("${file.url}")`, { weight: file.weight, style: file.style, display: 'block' });
      document.fonts.add(fresh);
      reloaded.set(key, fresh);
      fresh.load().catch(() => { /* still unreachable: tried again next time */ });
    }
  }
  window.addEventListener('online', reloadFailedFonts);

  // ---- input ----
  const phases = { pointerdown: 0, pointermove: 1, pointerup: 3, pointercancel: 4 };
  const down = new Set();
  function onPointer(e) {
    if (!M) return;
    const phase = phases[e.type];
    if (phase === 0) {
      unlockAudio();
      keepBackEntry();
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
  // The engine's key numbers; Tab moves the game's own focus ring, not the page's focus.
  const keys = { ArrowLeft: 0, ArrowRight: 1, ArrowUp: 2, ArrowDown: 3, Escape: 4, Enter: 5, ' ': 6, Tab: 8 };
  window.addEventListener('keydown', (e) => {
    if (!M || !(e.key in keys)) return;
    unlockAudio();
    keepBackEntry();
    M._karvo_key(e.key === 'Tab' && e.shiftKey ? 9 : keys[e.key]);
    e.preventDefault();
    schedule();
  });

  // ---- the browser's Back ----
  // Back is the game's back key (its Escape, as on a phone's back key) and never leaves the game: the
  // page keeps one history entry of its own above the one it was opened with, put back after each
  // Back. It is added once the player touched the page: browsers skip entries a page added before.
  // Whether the page's entry is the current one, kept here: reading history.state copies the
  // state anew each time, at every key and touch.
  let backEntry = !!(history.state && history.state.karvo);
  function keepBackEntry() {
    if (backEntry) return;
    history.pushState({ karvo: true }, '');
    backEntry = true;
  }
  window.addEventListener('popstate', (e) => {
    backEntry = !!(e.state && e.state.karvo);
    if (!M) return;
    M._karvo_key(keys.Escape);
    schedule();
    keepBackEntry();
  });

  // The canvas in device pixels at the size the page gives it; a new size clears it. Answers the
  // pixel ratio.
  function sizeCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    const w = Math.max(1, Math.round(box.width * ratio));
    const h = Math.max(1, Math.round(box.height * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      forgetState();
    }
    return ratio;
  }
  function resize() {
    if (!M) return;
    const ratio = sizeCanvas();
    M._karvo_resize(canvas.width, canvas.height, ratio);
    placeLayer();
    schedule();
  }

  // The browser may drop a canvas's pixels (memory pressure, a lost GPU): everything is painted again.
  canvas.addEventListener('contextrestored', () => {
    forgetState();
    if (M) M._karvo_repaint();
  });

  // A hidden page may never come back (the tab closed, the phone reclaimed it): save then.
  document.addEventListener('visibilitychange', () => {
    if (M && document.hidden) M._karvo_suspend();
    followVisibility();
    if (!document.hidden) reloadFailedFonts();
    askAgain();
  });
  window.addEventListener('pagehide', () => {
    if (M) M._karvo_suspend();
    releaseStorage();
  });
  // Back from the browser's page cache: another tab may have taken the storage meanwhile.
  window.addEventListener('pageshow', (e) => { if (e.persisted) askAgain(); });

  // `rect` answers where a finger lands on the page: the engine measures from the canvas's corner,
  // which the notch's and home bar's insets move.
  function onPage(line, answer) {
    if (!/^\s*rect\s/.test(line)) return answer;
    const a = JSON.parse(answer);
    if (!a.ok) return answer;
    const box = canvas.getBoundingClientRect();
    a.x += box.left;
    a.y += box.top;
    return JSON.stringify(a);
  }
  window.karvoDrive = (line) => ready.then(() => {
    const answer = M.ccall('karvo_drive', 'string', ['string'], [String(line)]);
    schedule();
    return onPage(String(line), answer);
  });

  // The WebAssembly compiles and the game's data arrives while the faces load and the storage is
  // taken; main() (the first frame) waits for all of them. The page's loading state shows meanwhile.
  async function startGame() {
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    // The game reads its storage as it starts: whether this tab may write it must be known by then.
    const storageTaken = takeStorage().catch(() => { holds = true; });
    // Text is measured as it is drawn: the faces must be there before the first frame.
    // The menu's rich texts set words in italic: that face too, or the first frame is measured and
    // drawn in another and laid out again once it came.
    const faces = ['16px DejaVuSans', 'bold 16px DejaVuSans', 'italic 16px DejaVuSans']
      .map((f) => document.fonts.load(f).catch(() => null));
    let begin, failed;
    const pageReady = new Promise((resolve) => { begin = resolve; });
    const wasmFailed = new Promise((resolve, reject) => { failed = reject; });
    const module = {
      karvo,
      canvas,
      locateFile: (name) => name.replace(/^karvo2048\./, `karvo2048.${BUILD}.`),
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      // The page began compiling it (see index.html); where that failed (a host sending the wrong
      // type), it is fetched and compiled whole.
      instantiateWasm(imports, receive) {
        const url = `karvo2048.${BUILD}.wasm`;
        (window.karvoWasm || Promise.reject(new Error('not begun')))
          .catch(() => fetch(url, { credentials: 'same-origin' })
            .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`${url}: HTTP ${r.status}`))))
            .then((bytes) => WebAssembly.compile(bytes)))
          .then((compiled) => WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled)))
          .catch((e) => failed(new Error(`the game's WebAssembly could not be loaded: ${e && e.message || e}`)));
        return {};
      },
      preRun: [() => {
        module.addRunDependency('karvo-page');
        pageReady.then(() => module.removeRunDependency('karvo-page'));
      }],
    };
    const created = window.createKarvo(module);
    created.catch(() => {});  // reported where it is awaited
    // The time limit is cleared once they came: a still page runs no timer of its own.
    let limit;
    await Promise.race([Promise.all(faces), new Promise((r) => { limit = setTimeout(r, 3000); })]);
    clearTimeout(limit);
    // The canvas's pixels are made here, while the game's WebAssembly is most likely still on its
    // way, rather than by the first frame's paint (the first drawing call on a canvas of a new size
    // makes them: tens of milliseconds on a phone). Cleared in the page's colour, unseen (index.html).
    sizeCanvas();
    ctx.fillStyle = '#faf5eb';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    forgetState();
    // So is the storage's first read, which has the browser load all of it.
    readItem(lockName);
    await storageTaken;
    const ratio = sizeCanvas();
    // main() runs the first frame: the size must be known by then.
    karvo.size = { width: canvas.width, height: canvas.height, ratio };
    begin();
    M = await Promise.race([created, wasmFailed]);
    // Taken over while the game was starting.
    if (holds && !storeHeld) tookOver();
    if (!started) {
      console.error('karvo2048: the game did not start');
      return;
    }
    // Hidden until now, so the browser hands no picture of it to the screen before the first frame.
    canvas.style.visibility = '';
    document.getElementById('loading').hidden = true;
    window.karvoFirstFrame = performance.now();
    document.body.dataset.ready = '1';
    resolveReady();
    new ResizeObserver(resize).observe(canvas);
    // The faces the first frame was measured with are announced after it too: nothing changed for them.
    const measuredWith = new Set([...document.fonts].filter((f) => f.status === 'loaded'));
    document.fonts.addEventListener('loadingdone', (e) => {
      // An event that names no faces may be for any of them.
      if (e.fontfaces && e.fontfaces.every((f) => measuredWith.has(f))) return;
      widths = new Map();
      lineMetrics = new Map();
      resize();
    });
    schedule();
    // The worker caches the whole site for offline play: after the first frame, so its downloads
    // don't compete with the game's own. Of the sounds, it caches the encoding this browser plays.
    if ('serviceWorker' in navigator && location.protocol !== 'file:') {
      navigator.serviceWorker.register(`sw.js?sound=${soundExtension()}`).catch(() => {});
    }
  }
  startGame().catch((e) => console.error(`karvo2048: the game did not start: ${e && e.stack || e}`));
})();
