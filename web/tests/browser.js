// Debian's Chromium driven by playwright-core for the browser tests and the
// benchmark, and a static server on the loopback address over the built
// site (KELVARO_SITE) that records every request it answers.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.jpg': 'image/jpeg',
    '.png': 'image/png',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
};

// Serves `root` on `host` (a loopback address, 127.0.0.1 unless told) at a
// free port; `requests` lists the paths asked.
async function Serve(root, host = '127.0.0.1') {
    const requests = [];
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://localhost');
        requests.push(url.pathname);
        const name = url.pathname.endsWith('/') ? url.pathname + 'index.html' : url.pathname;
        const file = path.join(root, path.normalize(decodeURIComponent(name)));
        if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
            response.writeHead(404).end();
            return;
        }
        const type = kTypes[path.extname(file)] || 'application/octet-stream';
        response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' });
        fs.createReadStream(file).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, host, resolve));
    const { port } = server.address();
    return {
        url: `http://${host}:${port}/`,
        requests,
        close: () =>
            new Promise((resolve) => {
                server.close(resolve);
                server.closeAllConnections();
            }),
    };
}

// A fresh browser with a fresh profile; `options` go to the context
// (locale, viewport, ...).
async function Launch(options = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-chromium-'));
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: process.env.KELVARO_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: [
            '--headless',
            '--no-sandbox',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
        ],
        ...options,
    });
    const close = async () => {
        await context.close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return { context, close };
}

const site = process.env.KELVARO_SITE;

module.exports = { Serve, Launch, site };
