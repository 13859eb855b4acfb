// The page's speed and size in headless Chromium, printed (not judged):
// - navigation to the window's first texts (the model activated and shown),
//   the first visit and later ones;
// - one keystroke's work: the model's edit and the texts put into the page,
//   for a temperature (the polynomial) and a resistance (e^x and ln x);
// - everything the page loads, compressed (gzip -9), photo included.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { Serve, Launch, site } = require('./browser.js');

function Median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

(async () => {
    const server = await Serve(site);
    const { context, close } = await Launch({ locale: 'en-US' });
    const page = context.pages()[0] || (await context.newPage());

    // The browser's first page costs it a renderer: started before the count.
    await page.goto('about:blank');
    const loads = [];
    for (let i = 0; i < 11; ++i) {
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        loads.push(Number(await page.getAttribute('html', 'data-ready')));
    }
    const loaded = [...new Set(server.requests)];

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
    const temperature = await keystroke('LabeledEditT', ['2', '25', '25.', '25.5', '-1', '-12']);
    // Below R0 (1000 ohms): the square root and the power 3.5, each by e^x and ln x.
    const resistance = await keystroke('LabeledEditR', ['2', '20', '200', '250.5', '300', '999']);
    await close();
    await server.close();

    let compressed = 0;
    const sizes = [];
    for (const name of loaded) {
        const file = path.join(site, name.endsWith('/') ? name + 'index.html' : name);
        if (!fs.existsSync(file)) {
            continue;
        }
        const size = zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
        compressed += size;
        sizes.push(`${name.slice(1)} ${(size / 1024).toFixed(1)}`);
    }

    const ms = (x) => `${x.toFixed(3)} ms`;
    console.log(`navigation to the first texts: first visit ${ms(loads[0])}, ` +
        `later visits median ${ms(Median(loads.slice(1)))} (budget 300 ms)`);
    for (const [name, times] of [
        ['temperature', temperature],
        ['resistance', resistance],
    ]) {
        console.log(`one keystroke, ${name}: median ${ms(Median(times))}, ` +
            `slowest batch ${ms(Math.max(...times))} (budget 1 ms)`);
    }
    console.log(`everything loaded, gzip -9: ${(compressed / 1024).toFixed(1)} KiB ` +
        `(budget 400 KiB): ${sizes.join(', ')}`);
})();
