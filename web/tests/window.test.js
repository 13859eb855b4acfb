// The page in Debian's headless Chromium, driven by real key and mouse
// events: the window's worked sequence on both decimal separators, a long
// random session against the model run beside it in Node, the error box,
// the order of focus, the labels of the fields, and the page working
// offline and from a file.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const test = require('node:test');
const { Serve, Launch, site } = require('./browser.js');
const { ReadSequence } = require('./sequence.js');

const KelvaroWindowModule = require(path.join(site, 'kelvaro-window.js'));
const { KelvaroWindowModel, kelvaroFields } = require('../site/model.js');

let server;
test.before(async () => {
    server = await Serve(site);
});
test.after(async () => {
    await server.close();
});

async function OpenPage(options = {}) {
    const browser = await Launch(options);
    const page = browser.context.pages()[0] || (await browser.context.newPage());
    return { ...browser, page };
}

// What the page shows: the five fields, the status, and the sensor type.
function State(page) {
    return page.evaluate((fields) => {
        const state = {};
        for (const field of fields) {
            state[field] = document.getElementById(field).value;
        }
        state.LabelPTok = document.getElementById('LabelPTok').textContent;
        state.PtTyp = window.kelvaroModel ? window.kelvaroModel.ptTyp() : 0;
        state.box = document.getElementById('Box').open
            ? document.getElementById('BoxText').textContent
            : null;
        return state;
    }, kelvaroFields);
}

for (const [locale, separator] of [
    ['en-US', '.'],
    ['de-DE', ','],
]) {
    test(`the worked sequence in ${locale}`, async () => {
        const { page, close } = await OpenPage({ locale });
        const decimal = (text) => text.replaceAll('.', separator);
        let release;
        const released = new Promise((resolve) => (release = resolve));
        await page.route('**/kelvaro-window.wasm', async (route) => {
            await released;
            await route.continue();
        });
        // The module waits for its WebAssembly: the window stands as shown,
        // not yet activated.
        await page.goto(server.url + 'index.html', { waitUntil: 'commit' });
        await page.waitForSelector('#LabeledEditTout', { state: 'attached' });
        try {
            for (const row of ReadSequence()) {
                const where = `step ${row.step}`;
                switch (row.action) {
                    case 'shown':
                        break;
                    case 'activate':
                        release();
                        await page.waitForSelector('html[data-ready]');
                        break;
                    case 'over':
                    case 'append': {
                        await page.click(`#${row.field}`);
                        await page.keyboard.press(row.action === 'over' ? 'ControlOrMeta+A' : 'End');
                        const keys = [...row.keys];
                        for (let i = 0; i < keys.length; ++i) {
                            await page.keyboard.press(keys[i]);
                            if (row.perKey.length > 0) {
                                const state = await State(page);
                                const expected = row.perKey[i];
                                assert.deepEqual(
                                    [state.LabeledEditRout, state.LabeledEditTout, state.LabelPTok],
                                    [decimal(expected.rout), decimal(expected.tout), expected.status],
                                    `${where}, key ${i + 1}`
                                );
                            }
                        }
                        break;
                    }
                    case 'nachri':
                        await page.click('#ButtonNachR');
                        break;
                    default:
                        assert.fail(`${where}: unknown action ${row.action}`);
                }
                const state = await State(page);
                assert.deepEqual(
                    state,
                    {
                        LabeledEditPTtyp: row.LabeledEditPTtyp,
                        LabeledEditT: row.LabeledEditT,
                        LabeledEditR: decimal(row.LabeledEditR),
                        LabeledEditRout: decimal(row.LabeledEditRout),
                        LabeledEditTout: decimal(row.LabeledEditTout),
                        LabelPTok: row.LabelPTok,
                        PtTyp: Number(row.PtTyp),
                        box: null,
                    },
                    where
                );
            }
        } finally {
            await close();
        }
    });
}

// A small generator (mulberry32) with a fixed seed, so that a failing
// session repeats.
function Random(seed) {
    let s = seed >>> 0;
    return (n) => {
        s = (s + 0x6d2b79f5) >>> 0;
        let t = Math.imul(s ^ (s >>> 15), 1 | s);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return Math.floor((((t ^ (t >>> 14)) >>> 0) / 2 ** 32) * n);
    };
}

test('a random session shows what the model shows after every action', async () => {
    const { page, close } = await OpenPage({ locale: 'en-US' });
    // Every edit the page hands on, in the order it happens.
    await page.addInitScript(() => {
        window.edits = [];
        document.addEventListener('input', (e) => window.edits.push([e.target.id, e.target.value]), true);
    });
    await page.goto(server.url + 'index.html');
    await page.waitForSelector('html[data-ready]');
    const reference = new KelvaroWindowModel(await KelvaroWindowModule(), '.');
    reference.activate();
    const random = Random(20261216);
    const inputs = ['LabeledEditPTtyp', 'LabeledEditT', 'LabeledEditR'];
    const keys = [...'0123456789', '.', ',', '-', '+', 'e', 'E', ' ', 'x', 'Backspace', 'Delete'];
    const moves = ['ArrowLeft', 'ArrowRight', 'Home', 'End', 'ControlOrMeta+A'];
    const types = ['100', '500', '1000', '100', '500', '1000', '200', '1e3', '', '1001', '-5'];
    const values = ['1e400', '-1e400', '25', '-100.5', '138.51', '390.5', '3905', '1e-5', '', '0.5e3'];
    let boxes = 0;
    try {
        for (let action = 0; action < 400; ++action) {
            const choice = random(16);
            // Mostly into the temperature and the resistance, so that the
            // type stays valid long enough to convert.
            const field = inputs[random(5) === 0 ? 0 : 1 + random(2)];
            let what;
            if (choice < 2) {
                what = `click ${field}`;
                await page.click(`#${field}`);
            } else if (choice < 3) {
                what = 'click nach Ri';
                await page.click('#ButtonNachR');
            } else if (choice < 6) {
                const list = field === 'LabeledEditPTtyp' ? types : values;
                const text = list[random(list.length)];
                what = `${field} over with "${text}"`;
                await page.click(`#${field}`);
                await page.keyboard.press('ControlOrMeta+A');
                await page.keyboard.type(text);
            } else if (choice < 8) {
                what = moves[random(moves.length)];
                await page.keyboard.press(what);
            } else {
                what = keys[random(keys.length)];
                await page.keyboard.press(what);
            }
            const edits = await page.evaluate(() => window.edits.splice(0));
            if (process.env.KELVARO_TRACE) {
                console.log(action, what, JSON.stringify(edits), reference.ptTyp());
            }
            for (const [field, text] of edits) {
                reference.edit(field, text);
            }
            if (what === 'click nach Ri') {
                reference.clickNachR();
            }
            const expectedBoxes = reference.takeBoxes();
            const state = await State(page);
            const expected = { LabelPTok: reference.status(), PtTyp: reference.ptTyp() };
            for (const field of kelvaroFields) {
                expected[field] = reference.text(field);
            }
            expected.box = expectedBoxes.length > 0 ? expectedBoxes[0] : null;
            assert.deepEqual(state, expected, `action ${action}: ${what}`);
            // The boxes one after the other, each closed by Enter.
            for (let i = 0; i < expectedBoxes.length; ++i) {
                assert.equal((await State(page)).box, expectedBoxes[i], `action ${action}: box ${i}`);
                await page.keyboard.press('Enter');
                ++boxes;
            }
            assert.equal((await State(page)).box, null, `action ${action}: no box left`);
        }
        assert.ok(boxes > 0, 'the session raised error boxes');
    } finally {
        await close();
    }
});

test('an overflow shows the error box, which Enter closes, and the field keeps the focus', async () => {
    const { page, close } = await OpenPage({ locale: 'de-DE' });
    try {
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        await page.click('#LabeledEditT');
        await page.keyboard.type('1e40');
        const before = await State(page);
        assert.equal(before.box, null);
        await page.keyboard.press('0');
        const box = page.locator('#Box');
        assert.equal(await box.getAttribute('open'), '');
        assert.equal(await page.locator('#BoxTitle').textContent(), 'Kelvaro');
        assert.equal(await page.locator('#BoxText').textContent(), 'Gleitkommaüberlauf.');
        assert.equal(await page.getByRole('button', { name: 'OK' }).count(), 1);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'BoxOk');
        await page.keyboard.press('Enter');
        assert.equal(await box.getAttribute('open'), null);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'LabeledEditT');
        const state = await State(page);
        assert.equal(state.LabeledEditT, '1e400');
        assert.equal(state.LabeledEditRout, before.LabeledEditRout);
    } finally {
        await close();
    }
});

test('Tab visits the fields and buttons in the window order, each field named by its label', async () => {
    const { page, close } = await OpenPage({ locale: 'en-US' });
    try {
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'LabeledEditPTtyp');
        const order = [];
        for (let i = 0; i < 4; ++i) {
            await page.keyboard.press('Tab');
            order.push(await page.evaluate(() => document.activeElement.id));
        }
        assert.deepEqual(order, ['LabeledEditT', 'LabeledEditR', 'ButtonNachR', 'ButtonLink']);
        for (const [label, id] of [
            ['PTtyp [100,500,1000]', 'LabeledEditPTtyp'],
            ['Ri [ohm]', 'LabeledEditR'],
            ['Ro [ohm]', 'LabeledEditRout'],
        ]) {
            assert.equal(await page.getByLabel(label, { exact: true }).getAttribute('id'), id);
        }
        assert.deepEqual(
            await page.getByLabel('Temperatur °C', { exact: true }).evaluateAll((e) => e.map((x) => x.id)),
            ['LabeledEditT', 'LabeledEditTout']
        );
    } finally {
        await close();
    }
});

test('the page asks only its own folder, and works offline after the first visit and from a file', async () => {
    const { context, page, close } = await OpenPage({ locale: 'en-US' });
    const outside = [];
    context.on('request', (request) => {
        const url = new URL(request.url());
        if (url.protocol !== 'data:' && !request.url().startsWith(server.url)) {
            outside.push(request.url());
        }
    });
    try {
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        await page.evaluate(() => navigator.serviceWorker.ready);
        await context.setOffline(true);
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        assert.equal((await State(page)).LabeledEditRout, '1000.00');
        // The table view too, stored at the first visit without being opened.
        await page.goto(server.url + 'table.html');
        await page.waitForSelector('html[data-ready]');
        assert.notEqual(await page.locator('#TableRows').textContent(), '');
        assert.deepEqual(outside, []);
        await context.setOffline(false);
        await page.goto('file://' + path.join(site, 'index.html'));
        await page.waitForSelector('html[data-ready]');
        await page.click('#LabeledEditT');
        await page.keyboard.type('25');
        assert.equal((await State(page)).LabeledEditRout, '1097.30');
    } finally {
        await close();
    }
});
