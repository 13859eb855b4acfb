// The page's speed and size in headless Chromium, printed (not judged):
// - navigation to the window's first texts on the screen (the model
//   activated, its texts in the page and the frame showing them painted),
//   the first visit and later ones, with the first contentful paint;
// - the desktop program's first painted window beside it (bench/startup_timer
//   of the release build, when it is there);
// - one keystroke's work: the model's edit and the texts put into the page,
//   for a temperature (the polynomial) and a resistance (e^x and ln x);
// - everything the page loads, compressed (gzip -9), photo included; the
//   first visit's requests (the service worker's included: it takes what
//   the page has loaded from the browser's cache), and what the service
//   worker stores for offline use (the table view's files only once that
//   view has been opened).
//
// A visit as a user makes it: the browser already runs and has settled (it
// showed a page of another site, and its own start, such as the renderers
// of its built-in pages, is over), and the page is reached from that other
// site, so that it gets a renderer of its own. The first visit has a fresh
// profile and a fresh origin (a server on a port not used before): nothing
// cached, no service worker. The later visits are made the same way, after
// the service worker has stored the site, as on any later day. Each run
// starts a new browser; the medians are over the runs (KELVARO_BENCH_RUNS,
// default 5).
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { Serve, Launch, site } = require('./browser.js');

const kRuns = Math.max(1, Number(process.env.KELVARO_BENCH_RUNS) || 5);
const kLaterVisits = 3;
// Time for a freshly started browser to finish its own start.
const kSettleMs = 2000;

function Median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

// Navigates to the page; its time to the first texts in the page, to the
// frame that shows them and to the first contentful paint, from the
// navigation's start.
async function Visit(page, url) {
    await page.goto(url);
    await page.waitForSelector('html[data-painted]');
    return page.evaluate(() => ({
        ready: Number(document.documentElement.dataset.ready),
        painted: Number(document.documentElement.dataset.painted),
        paint: (performance.getEntriesByName('first-contentful-paint')[0] || { startTime: NaN })
            .startTime,
    }));
}

// The desktop program's start to its first painted window, as
// bench/startup-time measures it (bench/startup_timer on a virtual X
// display, beside an empty Qt window), if the release build has it.
function DesktopFirstPaint() {
    const build = process.env.KELVARO_DESKTOP_BUILD || path.resolve(__dirname, '../../build/release');
    const timer = path.join(build, 'bench/startup_timer');
    const empty = path.join(build, 'bench/empty_window');
    const kelvaro = path.join(build, 'app/kelvaro');
    const missing = [timer, empty, kelvaro].filter((f) => !fs.existsSync(f));
    if (missing.length > 0) {
        return `skipped, no native build (${missing.join(', ')}; ` +
            'cmake --build --preset release --target kelvaro startup_timer empty_window)';
    }
    try {
        const out = execFileSync(
            'xvfb-run',
            ['-a', '-s', '-screen 0 1920x1080x24 -dpi 96 -br', timer, String(kRuns), '1386', '92', empty, kelvaro],
            { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 300000 }
        );
        const row = (name) => out.match(new RegExp(`^\\s+${name}\\s+([\\d.]+) ms\\s+[\\d.]+x\\s+([\\d.]+) ms`, 'm'));
        const [k, e] = [row('kelvaro'), row('empty_window')];
        if (!k || !e) {
            return `skipped, bench/startup_timer printed no times:\n${out}`;
        }
        return `${k[1]} ms wall (${k[2]} ms CPU), an empty Qt window ${e[1]} ms ` +
            `(bench/startup_timer, process start to first painted window, median of ${kRuns})`;
    } catch (error) {
        return `skipped, bench/startup_timer failed (${error.message.split('\n')[0]})`;
    }
}

(async () => {
    // Another site: 127.0.0.2 is a site apart from 127.0.0.1.
    const elsewhereRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-elsewhere-'));
    fs.writeFileSync(path.join(elsewhereRoot, 'index.html'),
        '<!DOCTYPE html><meta charset="utf-8"><title>Elsewhere</title><p>Another site.</p>');
    const elsewhere = await Serve(elsewhereRoot, '127.0.0.2');

    const first = [];
    const later = [];
    let loaded = [];
    let stored = [];
    let asked = [];
    let temperature;
    let resistance;
    for (let run = 0; run < kRuns; ++run) {
        const server = await Serve(site);
        const { context, close } = await Launch({ locale: 'en-US' });
        const page = context.pages()[0] || (await context.newPage());
        await page.goto(elsewhere.url);
        await page.waitForTimeout(kSettleMs);
        first.push(await Visit(page, server.url + 'index.html'));
        // The page's own requests (the service worker's start sends its own).
        loaded = await page.evaluate(() =>
            performance
                .getEntriesByType('navigation')
                .concat(performance.getEntriesByType('resource'))
                .map((entry) => new URL(entry.name).pathname)
        );
        // The service worker has stored the window's files.
        await page.evaluate(() => navigator.serviceWorker.ready);
        asked = [...server.requests];
        stored = await page.evaluate(async () => {
            const cache = await caches.open((await caches.keys())[0]);
            return (await cache.keys()).map((request) => new URL(request.url).pathname);
        });
        for (let i = 0; i < kLaterVisits; ++i) {
            await page.goto(elsewhere.url);
            later.push(await Visit(page, server.url + 'index.html'));
        }
        if (run === kRuns - 1) {
            const keystroke = (field, texts) =>
                page.evaluate(
                    ({ field, texts }) => {
                        // Batches of keystrokes: the clock's grain is coarser than one.
                        const edit = document.getElementById(field);
                        const times = [];
                        for (let batch = 0; batch < 20; ++batch) {
                            const start = performance.now();
                            for (let i = 0; i < 100; ++i) {
                                edit.value = texts[i % texts.length];
                                edit.dispatchEvent(new Event('input'));
                            }
                            times.push((performance.now() - start) / 100);
                        }
                        return times;
                    },
                    { field, texts }
                );
            temperature = await keystroke('LabeledEditT', ['2', '25', '25.', '25.5', '-1', '-12']);
            // Below R0 (1000 ohms): the square root and the power 3.5, each by e^x and ln x.
            resistance = await keystroke('LabeledEditR', ['2', '20', '200', '250.5', '300', '999']);
        }
        await close();
        await server.close();
    }
    await elsewhere.close();
    fs.rmSync(elsewhereRoot, { recursive: true, force: true });

    // The files' size, each compressed, and a list of them.
    const Compressed = (names) => {
        let total = 0;
        const sizes = [];
        const counted = new Set();
        for (const name of names) {
            const file = path.join(site, name.endsWith('/') ? name + 'index.html' : name);
            if (!fs.existsSync(file) || counted.has(file)) {
                continue;
            }
            counted.add(file);
            const size = zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
            total += size;
            sizes.push(`${name.slice(1)} ${(size / 1024).toFixed(1)}`);
        }
        return `${(total / 1024).toFixed(1)} KiB: ${sizes.join(', ')}`;
    };

    const ms = (x) => `${x.toFixed(1)} ms`;
    const all = (visits) => visits.map((v) => v.painted.toFixed(0)).join(' ');
    const median = (visits, key) => ms(Median(visits.map((v) => v[key])));
    const summary = (visits) =>
        `median ${median(visits, 'painted')} (in the page ${median(visits, 'ready')}, ` +
        `first contentful paint ${median(visits, 'paint')}; each: ${all(visits)})`;
    console.log(`navigation to the first texts painted (budget 300 ms), ${kRuns} runs, load ${os.loadavg()[0].toFixed(2)}:`);
    console.log(`  first visit:  ${summary(first)}`);
    console.log(`  later visits: ${summary(later)}`);
    console.log(`desktop program's first paint: ${DesktopFirstPaint()}`);
    for (const [name, times] of [
        ['temperature', temperature],
        ['resistance', resistance],
    ]) {
        console.log(`one keystroke, ${name}: median ${Median(times).toFixed(3)} ms, ` +
            `slowest batch ${Math.max(...times).toFixed(3)} ms (budget 1 ms)`);
    }
    console.log(`everything the page loads, gzip -9 (budget 400 KiB): ${Compressed(loaded)}`);
    const counts = new Map();
    for (const name of asked) {
        counts.set(name, (counts.get(name) || 0) + 1);
    }
    const times = [...counts].map(([name, n]) => `${name.slice(1) || '/'}${n > 1 ? ` ${n} times` : ''}`);
    console.log(`the first visit's requests to the server, the service worker's included: ` +
        times.join(', '));
    console.log(`what the service worker stores for offline use: ${Compressed(stored)}`);
})();
