// Keeps the page's files so that it runs offline after one visit. Each
// request goes to the network first, so a new build is taken as soon as it
// is served; the kept copy answers only when the network does not.
'use strict';

const CACHE = 'hofedit-page';
const FILES = [
  './', 'index.html', 'style.css', 'manifest.webmanifest', 'icon.svg',
  'hofedit.js', 'hofedit.wasm', 'screen.js', 'picture.js', 'speaker.js', 'mirror.js', 'fieldview.js', 'keys.js',
  'files.js', 'history.js', 'hofedit-page.js', 'fonts/pc-text.ttf', 'fonts/copyright',
  'samples/HALLFAME',
];

// Each file on its own: one the server lacks (a folder's own address, say)
// costs that file only.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(FILES.map((file) => cache.add(file).catch(() => {})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
