// Caches the whole game on the first visit, so that it starts with no network; a new build (a new
// version below) replaces the old cache.
'use strict';
const VERSION = '__VERSION__';
const PRECACHE = __PRECACHE__;
const CACHE = `karvo2048-${VERSION}`;
// A browser plays one encoding of the sounds, which only the page can tell (canPlayType): it names
// it when it registers the worker, and only those are cached. Told nothing, the worker takes both.
const SOUND = new URL(self.location.href).searchParams.get('sound');
const wanted = (url) => !SOUND || !url.startsWith('sounds/') || url.endsWith(`.${SOUND}`);

self.addEventListener('install', (event) => {
  // Each file checked with the host, never taken fresh from the browser's HTTP cache: a host that
  // lets files stay fresh for a while (or only sends Last-Modified) would otherwise hand the new
  // build's cache the old build's files. What the page has just loaded costs a 304.
  const fresh = PRECACHE.filter(wanted).map((url) => new Request(url, { cache: 'no-cache' }));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('karvo2048-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page is cached once, as the site's folder: asked for by its file name, it is the same page.
  const url = new URL(request.url);
  url.search = '';
  const key = url.href === new URL('index.html', self.registration.scope).href ? self.registration.scope : request;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(key, { ignoreSearch: true }).then((hit) => hit || fetch(request).then((response) => {
      if (response.ok) cache.put(request, response.clone());
      return response;
    }))));
});
