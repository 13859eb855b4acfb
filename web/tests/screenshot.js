// Screenshots of the built page (KELVARO_SITE) for a look and for docs/:
//   node web/tests/screenshot.js [OUTDIR]      (default: docs/)
// web-desktop.png: the window on a desktop browser, as on the desktop;
// web-phone.png: a phone of 390 CSS pixels (Chromium's mobile emulation:
// touch, device pixels 3 per CSS pixel), -50 °C typed with its keyboard;
// web-dark.png: the window on a desktop in dark mode, the focus on a field.
'use strict';

const path = require('node:path');
const { Serve, Launch, site } = require('./browser.js');

(async () => {
    const out = process.argv[2] || path.join(__dirname, '../../docs');
    const server = await Serve(site);
    const desktop = { viewport: { width: 640, height: 400 }, deviceScaleFactor: 1 };
    for (const [name, options, clip] of [
        ['desktop', { ...desktop, colorScheme: 'light' }, { x: 0, y: 0, width: 338, height: 330 }],
        ['dark', { ...desktop, colorScheme: 'dark' }, { x: 0, y: 0, width: 338, height: 330 }],
        [
            'phone',
            {
                viewport: { width: 390, height: 700 },
                deviceScaleFactor: 3,
                isMobile: true,
                hasTouch: true,
                colorScheme: 'light',
            },
            undefined,
        ],
    ]) {
        const { context, close } = await Launch({ locale: 'de-DE', ...options });
        const page = context.pages()[0] || (await context.newPage());
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        if (name === 'phone') {
            await page.tap('#LabeledEditT');
            await page.keyboard.type('-50');
        } else if (name === 'dark') {
            await page.click('#LabeledEditT');
            await page.keyboard.type('25');
        }
        // One picture pixel a CSS pixel: the phone's picture stays small.
        await page.screenshot({
            path: path.join(out, `web-${name}.png`),
            clip,
            scale: name === 'phone' ? 'css' : 'device',
        });
        await close();
    }
    await server.close();
})();
