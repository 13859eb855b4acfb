// Screenshots of the page at a desktop's and a phone's width, for a look:
// node screenshot.js OUTDIR
'use strict';

const path = require('node:path');
const { Serve, Launch, site } = require('./browser.js');

(async () => {
    const out = process.argv[2] || '.';
    const server = await Serve(site);
    for (const [name, viewport, locale] of [
        ['desktop', { width: 338, height: 330 }, 'en-US'],
        ['phone', { width: 390, height: 700 }, 'de-DE'],
    ]) {
        const { context, close } = await Launch({ viewport, locale, deviceScaleFactor: 1 });
        const page = context.pages()[0] || (await context.newPage());
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        await page.screenshot({ path: path.join(out, `web-${name}.png`) });
        await close();
    }
    await server.close();
})();
