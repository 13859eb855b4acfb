// Keeps the page usable offline. The window's files are stored when the
// worker installs, after the first visit has shown the window; the table
// view's files when the table view is first opened (they are large and
// many never use them). Later visits get the stored copy at once and ask
// the server for a fresh one beside it, for the visit after. A new release
// names a new store and so replaces the old one whole. No request leaves
// the site's own folder.
'use strict';

const cacheName = 'kelvaro-@KELVARO_WEB_VERSION@';
const windowFiles = [
    'index.html',
    'kelvaro-window.wasm',
    'photo.jpg',
    'manifest.webmanifest',
    'kelvaro-32.png',
];
const tableFiles = [
    'table.html',
    'kelvaro.css',
    'table.css',
    'table.js',
    'kelvaro-table.js',
    'kelvaro-table.wasm',
];

// The folder itself is its index.html, stored once.
function Key(url) {
    const scope = new URL(self.registration.scope);
    const asked = new URL(url);
    return asked.origin === scope.origin && asked.pathname === scope.pathname
        ? new URL('index.html', scope).href
        : url;
}

// A file as the page that asked for it has just loaded it: from the
// browser's own cache when it is there (a visit that has just shown the
// window holds every one of its files; for index.html the folder's address
// too), else from the server.
async function LoadAsLoaded(file) {
    const names = file === 'index.html' ? [file, self.registration.scope] : [file];
    for (const name of names) {
        try {
            const cached = await fetch(
                new Request(name, { cache: 'only-if-cached', mode: 'same-origin' })
            );
            if (cached.ok) {
                return cached;
            }
        } catch (error) {
            // Not in the browser's cache.
        }
    }
    return fetch(file);
}

// Stores the files not stored yet. `asLoaded` takes them as the page has
// loaded them; else they come fresh from the server (a new release's
// worker, whose page ran the old release).
async function Store(files, asLoaded) {
    const cache = await caches.open(cacheName);
    await Promise.all(
        files.map(async (file) => {
            if (await cache.match(file)) {
                return;
            }
            const response = asLoaded
                ? await LoadAsLoaded(file)
                : await fetch(file, { cache: 'no-cache' });
            if (!response.ok) {
                throw new Error(`${file}: ${response.status}`);
            }
            await cache.put(file, response);
        })
    );
}

self.addEventListener('install', (event) => {
    event.waitUntil(
        (async () => {
            const older = (await caches.keys()).filter(
                (name) => name.startsWith('kelvaro-') && name !== cacheName
            );
            await Store(windowFiles, older.length === 0);
            // A release that replaces one whose table view was in use stores
            // the new table at once, so that it keeps working offline.
            for (const name of older) {
                if (await (await caches.open(name)).match('kelvaro-table.wasm')) {
                    await Store(tableFiles, false);
                    break;
                }
            }
            await self.skipWaiting();
        })()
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

// The table view has been opened: its files are stored, taken as that page
// loaded them where it ran before this worker answered its requests.
self.addEventListener('message', (event) => {
    if (event.data === 'table') {
        event.waitUntil(Store(tableFiles, true).catch(() => undefined));
    }
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) {
        return;
    }
    const key = Key(request.url);
    let kept = Promise.resolve();
    const refreshed = fetch(request).then((response) => {
        if (response.ok) {
            const copy = response.clone();
            kept = caches.open(cacheName).then((cache) => cache.put(key, copy));
        }
        return response;
    });
    event.respondWith(
        caches
            .match(key, { ignoreSearch: true })
            .then((stored) => stored || refreshed)
            .catch(() => Response.error())
    );
    event.waitUntil(refreshed.then(() => kept).catch(() => undefined));
});
