// Keeps the page usable offline: every file of the site is stored at the
// first visit; later visits ask the server first (so a new release shows at
// once) and fall back on the stored copy when it does not answer. No request
// leaves the site's own folder.
'use strict';

const cacheName = 'kelvaro-@KELVARO_WEB_VERSION@';
const files = [
    './',
    'index.html',
    'table.html',
    'kelvaro.css',
    'kelvaro-window.js',
    'model.js',
    'boxes.js',
    'window.js',
    'table.js',
    'photo.jpg',
    'manifest.webmanifest',
    'kelvaro-32.png',
    'kelvaro-256.png',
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
    event.respondWith(
        fetch(request)
            .then((response) => {
                if (response.ok) {
                    const copy = response.clone();
                    caches.open(cacheName).then((cache) => cache.put(request, copy));
                }
                return response;
            })
            .catch(() =>
                caches.match(request, { ignoreSearch: true }).then((stored) => stored || Response.error())
            )
    );
});
