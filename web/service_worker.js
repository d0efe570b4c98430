// The site kept for use offline. Served over http(s), the page registers
// this worker (offline.js). On install it keeps the site's own files in a
// cache named after the site's version; from then on it answers every
// request for one of them from that cache first, and leaves any other
// request to the network. The build writes the files' names and the
// version, a hash of their contents, into the copy in the site, so that a
// new site comes with a new worker: it fills a cache of its own, takes over
// the pages open, and deletes the caches of the sites before it.
'use strict';

const siteVersion = '@SITE_VERSION@';
const siteFiles = '@SITE_FILES@'.split(',');
const cachePrefix = 'linked-list-site-';
const cacheName = cachePrefix + siteVersion;

self.addEventListener('install', (event) => {
  // From the server itself, not from the browser's HTTP cache, which may
  // hold files of the site before.
  const requests = siteFiles.map((name) => new Request(name, {cache: 'reload'}));
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(requests))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The address of the cached file that a request asks for, or null: the
// page's address with a query (?embed, ?present) is its file, and the
// folder's own address, opened in a tab, is index.html.
function cachedAddress(request) {
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  return siteFiles.includes(name) ? new URL(name, scope).href : null;
}

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const address = cachedAddress(event.request);
  if (!address) return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(address))
    .then((cached) => cached || fetch(event.request)));
});
