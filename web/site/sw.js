// Keeps the page usable offline: every file of the site is stored at the
// first visit; later visits get the stored copy at once and ask the server
// for a fresh one beside it, for the visit after (a new release names a new
// cache and so replaces the old one whole). No request leaves the site's
// own folder.
'use strict';

const cacheName = 'kelvaro-@KELVARO_WEB_VERSION@';
const files = [
    './',
    'index.html',
    'kelvaro.css',
    'kelvaro-window.wasm',
    'photo.jpg',
    'manifest.webmanifest',
    'kelvaro-32.png',
    'kelvaro-256.png',
    'table.html',
    'table.css',
    'table.js',
    'kelvaro-table.js',
    'kelvaro-table.wasm',
];

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches
            .open(cacheName)
            .then((cache) => cache.addAll(files))
            .then(() => self.skipWaiting())
    );
});

self.addEventListener('activate', (event) => {
    event.waitUntil(
        caches
            .keys()
            .then((names) =>
                Promise.all(names.filter((n) => n !== cacheName).map((n) => caches.delete(n)))
            )
            .then(() => self.clients.claim())
    );
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) {
        return;
    }
    const refreshed = fetch(request).then((response) => {
        if (response.ok) {
            const copy = response.clone();
            caches.open(cacheName).then((cache) => cache.put(request, copy));
        }
        return response;
    });
    event.respondWith(
        caches
            .match(request, { ignoreSearch: true })
            .then((stored) => stored || refreshed)
            .catch(() => Response.error())
    );
    event.waitUntil(refreshed.catch(() => undefined));
});
