// The page in Debian's headless Chromium, driven by real key and mouse
// events: the window's worked sequence on both decimal separators, a long
// random session against the model run beside it in Node, the error box
// and where the focus goes after it, the order of focus and of reading in
// Chromium's accessibility tree, the focus ring and the colours in light
// and dark, the page on a phone, the page working offline and from a
// file, and a new release's store.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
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

// Keys and clicks sent to Chromium together, none waiting for the page to
// have handled the one before: as fast as a user who types on at once.
async function SendAtOnce(context, page, actions) {
    const cdp = await context.newCDPSession(page);
    const keys = {
        Enter: { code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
        Tab: { code: 'Tab', windowsVirtualKeyCode: 9 },
        '5': { code: 'Digit5', windowsVirtualKeyCode: 53, text: '5' },
    };
    const sent = [];
    for (const action of actions) {
        if (action.click) {
            const box = await page.locator(action.click).boundingBox();
            for (const type of ['mousePressed', 'mouseReleased']) {
                sent.push(cdp.send('Input.dispatchMouseEvent', {
                    type,
                    x: box.x + 5,
                    y: box.y + 5,
                    button: 'left',
                    clickCount: 1,
                }));
            }
        } else {
            const key = keys[action.key];
            sent.push(cdp.send('Input.dispatchKeyEvent', {
                type: key.text ? 'keyDown' : 'rawKeyDown',
                key: action.key,
                ...key,
            }));
            sent.push(cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: action.key, ...key }));
        }
    }
    await Promise.all(sent);
    await cdp.detach();
}

test('a click or key made at once after closing the error box lands where it was aimed', async () => {
    const { context, page, close } = await OpenPage({ locale: 'en-US' });
    try {
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        // The page's thread stays busy for a moment after the box closes,
        // as on a loaded machine, so that the input arrives before any
        // task the closing left behind.
        await page.evaluate(() => {
            const dialog = document.getElementById('Box');
            new MutationObserver(() => {
                const end = performance.now() + 100;
                while (!dialog.open && performance.now() < end) {
                    // busy
                }
            }).observe(dialog, { attributes: true, attributeFilter: ['open'] });
        });
        const ways = [
            [
                'OK clicked, then Ri clicked and 5 typed',
                [{ click: '#BoxOk' }, { click: '#LabeledEditR' }, { key: '5' }],
            ],
            ['Enter, Tab, 5', [{ key: 'Enter' }, { key: 'Tab' }, { key: '5' }]],
        ];
        for (let attempt = 0; attempt < 5; ++attempt) {
            for (const [name, actions] of ways) {
                const where = `${name}, attempt ${attempt + 1}`;
                await page.fill('#LabeledEditR', '');
                await page.click('#LabeledEditT');
                await page.keyboard.press('ControlOrMeta+A');
                await page.keyboard.type('1e400');
                assert.equal((await State(page)).box, 'Gleitkommaüberlauf.', where);
                await SendAtOnce(context, page, actions);
                await page.waitForTimeout(200);
                const state = await State(page);
                assert.deepEqual(
                    [state.box, state.LabeledEditT, state.LabeledEditR],
                    [null, '1e400', '5'],
                    where
                );
                assert.equal(await page.evaluate(() => document.activeElement.id), 'LabeledEditR', where);
            }
        }
    } finally {
        await close();
    }
});

test('boxes raised together show one after the other, Escape closes each, the focus comes back', async () => {
    const { page, close } = await OpenPage({ locale: 'en-US' });
    try {
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        await page.click('#LabeledEditR');
        await page.evaluate(() => kelvaroBoxes.show(['first', 'second']));
        for (const [key, text] of [
            ['Enter', 'first'],
            ['Escape', 'second'],
        ]) {
            assert.equal((await State(page)).box, text);
            assert.equal(await page.evaluate(() => document.activeElement.id), 'BoxOk');
            await page.keyboard.press(key);
        }
        assert.equal((await State(page)).box, null);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'LabeledEditR');
    } finally {
        await close();
    }
});

// The form's reading items in Chromium's accessibility tree, in order: the
// texts outside the controls, and each control as "role: name".
async function ReadingOrder(context, page) {
    const cdp = await context.newCDPSession(page);
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    await cdp.detach();
    const byId = new Map(nodes.map((node) => [node.nodeId, node]));
    const items = [];
    const controls = new Set(['textbox', 'button', 'link', 'image', 'status']);
    const walk = (node, inForm) => {
        const role = node.role && node.role.value;
        const name = (node.name && node.name.value) || '';
        const form = inForm || (role === 'main' && name === 'Kelvaro');
        if (form && !node.ignored && controls.has(role)) {
            items.push(`${role}: ${name}`);
            return;
        }
        if (form && !node.ignored && role === 'StaticText') {
            items.push(name);
            return;
        }
        for (const child of node.childIds || []) {
            walk(byId.get(child), form);
        }
    };
    walk(nodes[0], false);
    return items;
}

// Contrast of two colours (WCAG 2), "rgb(r, g, b)" or "rgba(...)".
function Contrast(a, b) {
    const luminance = (colour) => {
        const [r, g, bl] = colour.match(/[\d.]+/g).slice(0, 3).map((v) => {
            const c = Number(v) / 255;
            return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
    };
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
}

// Each text of the page with its colour and the colours behind it (both
// ends of a button's gradient).
function TextColours(page) {
    return page.evaluate(() => {
        const behind = (element) => {
            for (let e = element; e; e = e.parentElement) {
                const style = getComputedStyle(e);
                if (style.backgroundImage !== 'none') {
                    return style.backgroundImage.match(/rgba?\([^)]*\)/g);
                }
                if (!/^rgba\(.*, 0\)$/.test(style.backgroundColor)) {
                    return [style.backgroundColor];
                }
            }
            return ['rgb(255, 255, 255)'];
        };
        const texts = document.querySelectorAll(
            '#Form1 .label, #Form1 .edit, #Form1 .button, #BoxTitle, #BoxText, #BoxOk'
        );
        return [...texts].map((e) => ({
            id: e.id,
            colour: getComputedStyle(e).color,
            behind: behind(e),
        }));
    });
}

test('the window reads in its visual order with distinct names, and shows focus and text clearly in light and dark', async () => {
    const { context, page, close } = await OpenPage({ locale: 'de-DE' });
    try {
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        const host = await page.locator('#ButtonLink').textContent();
        const names = await page.locator('#Label4').textContent();
        // Row by row: a caption, its field, the field's output.
        assert.deepEqual(await ReadingOrder(context, page), [
            'PTtyp [100,500,1000]',
            'textbox: PTtyp [100,500,1000]',
            'status: ',
            'Temperatur °C',
            'textbox: Temperatur °C',
            'Ro [ohm]',
            'textbox: Ro [ohm]',
            'button: nach Ri',
            'Ri [ohm]',
            'textbox: Ri [ohm]',
            'Temperatur °C',
            'textbox: Temperatur °C für Ri',
            'button: Ende',
            'Weitere Infos:',
            'image: TevrinNet',
            `button: ${host}`,
            names,
            'link: Tabelle',
        ]);
        // Tab keeps the window's order of focus.
        assert.equal(await page.evaluate(() => document.activeElement.id), 'LabeledEditPTtyp');
        const order = [];
        for (let i = 0; i < 5; ++i) {
            await page.keyboard.press('Tab');
            order.push(await page.evaluate(() => document.activeElement.id));
        }
        assert.deepEqual(order, ['LabeledEditT', 'LabeledEditR', 'ButtonNachR', 'ButtonLink', 'LinkTabelle']);
        // On a desktop the controls keep the window's places and sizes.
        const form = await page.locator('#Form1').boundingBox();
        for (const [id, place] of [
            ['LabeledEditT', [24, 64, 89, 21]],
            ['LabeledEditTout', [160, 104, 73, 21]],
            ['ButtonNachR', [240, 64, 57, 17]],
            ['ButtonEnde', [24, 136, 273, 17]],
            ['Image1', [176, 160, 121, 81]],
        ]) {
            const box = await page.locator(`#${id}`).boundingBox();
            assert.deepEqual([box.x - form.x, box.y - form.y, box.width, box.height], place, id);
        }

        for (const scheme of ['light', 'dark']) {
            await page.emulateMedia({ colorScheme: scheme });
            const window = await page.evaluate(
                () => getComputedStyle(document.documentElement).backgroundColor
            );
            assert.equal(Contrast(window, 'rgb(0, 0, 0)') < 2, scheme === 'dark', `${scheme}: ${window}`);
            for (const text of await TextColours(page)) {
                for (const background of text.behind) {
                    const contrast = Contrast(text.colour, background);
                    const what = `${scheme}: ${text.id} ${text.colour} on ${background}`;
                    assert.ok(contrast >= 4.5, `${what}: ${contrast.toFixed(2)}`);
                }
            }
            // A ring of 2 pixels around the focused field or button, clear on the window.
            for (const [id, how] of [
                ['LabeledEditT', 'click'],
                ['ButtonNachR', 'Tab'],
            ]) {
                if (how === 'click') {
                    await page.click(`#${id}`);
                } else {
                    await page.focus('#LabeledEditR');
                    await page.keyboard.press('Tab');
                }
                const ring = await page.evaluate(() => {
                    const style = getComputedStyle(document.activeElement);
                    return {
                        id: document.activeElement.id,
                        style: style.outlineStyle,
                        width: style.outlineWidth,
                        colour: style.outlineColor,
                    };
                });
                assert.equal(ring.id, id);
                assert.equal(ring.style, 'solid', `${scheme}: ${id}`);
                assert.ok(parseFloat(ring.width) >= 2, `${scheme}: ${id} ring ${ring.width}`);
                const what = `${scheme}: ${id} ring ${ring.colour} on ${window}`;
                assert.ok(Contrast(ring.colour, window) >= 3, what);
            }
        }
    } finally {
        await close();
    }
});

test('on a phone the window fits the width, each target takes a finger, and a temperature below 0 can be typed', async () => {
    const { page, close } = await OpenPage({
        locale: 'de-DE',
        viewport: { width: 390, height: 844 },
        deviceScaleFactor: 3,
        isMobile: true,
        hasTouch: true,
    });
    try {
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        // The fields that take a negative value offer a keyboard with a
        // minus sign (a numeric or decimal keypad often has none).
        for (const [id, mode] of [
            ['LabeledEditPTtyp', 'numeric'],
            ['LabeledEditT', 'text'],
            ['LabeledEditR', 'text'],
        ]) {
            assert.equal(await page.locator(`#${id}`).getAttribute('inputmode'), mode, id);
        }
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390);
        const targets = await page.evaluate(() =>
            [...document.querySelectorAll('#Form1 .edit, #Form1 .button')].map((e) => {
                const r = e.getBoundingClientRect();
                return { id: e.id, left: r.left, top: r.top, right: r.right, bottom: r.bottom };
            })
        );
        for (const t of targets) {
            const [width, height] = [t.right - t.left, t.bottom - t.top];
            assert.ok(width >= 44 && height >= 44, `${t.id}: ${width} x ${height}`);
            assert.ok(t.left >= 0 && t.right <= 390, `${t.id} inside the width`);
            for (const u of targets) {
                const apart =
                    u === t || u.left >= t.right || u.right <= t.left || u.top >= t.bottom || u.bottom <= t.top;
                assert.ok(apart, `${t.id} overlaps ${u.id}`);
            }
        }
        // The same order as on the desktop, read row by row: each caption
        // above its field, each field before its output on the same row.
        const box = async (id) => page.locator(`#${id}`).boundingBox();
        for (const [caption, field] of [
            ['LabeledEditPTtypEditLabel', 'LabeledEditPTtyp'],
            ['LabeledEditTEditLabel', 'LabeledEditT'],
            ['LabeledEditRoutEditLabel', 'LabeledEditRout'],
            ['LabeledEditREditLabel', 'LabeledEditR'],
            ['LabeledEditToutEditLabel', 'LabeledEditTout'],
        ]) {
            const [c, f] = [await box(caption), await box(field)];
            assert.ok(Math.abs(c.x - f.x) < 1 && c.y + c.height <= f.y, `${caption} above ${field}`);
        }
        for (const row of [
            ['LabeledEditPTtyp', 'LabelPTok'],
            ['LabeledEditT', 'LabeledEditRout', 'ButtonNachR'],
            ['LabeledEditR', 'LabeledEditTout'],
        ]) {
            const boxes = await Promise.all(row.map(box));
            for (let i = 1; i < boxes.length; ++i) {
                const [a, b] = [boxes[i - 1], boxes[i]];
                const sameRow = Math.abs(b.y + b.height / 2 - (a.y + a.height / 2)) < 2;
                assert.ok(b.x >= a.x + a.width && sameRow, `${row[i - 1]}, ${row[i]}`);
            }
        }

        // Tapped and typed as on a phone.
        const reference = new KelvaroWindowModel(await KelvaroWindowModule(), ',');
        reference.activate();
        await page.tap('#LabeledEditT');
        await page.keyboard.type('-50');
        reference.edit('LabeledEditT', '-50');
        await page.tap('#ButtonNachR');
        reference.clickNachR();
        const expected = { LabelPTok: reference.status(), PtTyp: reference.ptTyp(), box: null };
        for (const field of kelvaroFields) {
            expected[field] = reference.text(field);
        }
        assert.deepEqual(await State(page), expected);
        assert.equal(expected.LabeledEditT, '-50');
    } finally {
        await close();
    }
});

// Waits until `check`, run in the page, gives true (page.waitForFunction
// takes the promise of an async function for true at once).
async function Until(page, check) {
    while (!(await page.evaluate(check))) {
        await page.waitForTimeout(50);
    }
}

// True once the store holds the table's module.
async function TableStored() {
    const names = await caches.keys();
    if (names.length === 0) {
        return false;
    }
    return (await (await caches.open(names[0])).match('kelvaro-table.wasm')) !== undefined;
}

test('the first visit loads each of the window\'s files once and stores them; the table is stored once opened; both work offline and from a file', async () => {
    const { context, page, close } = await OpenPage({ locale: 'en-US' });
    const outside = [];
    context.on('request', (request) => {
        const url = new URL(request.url());
        if (url.protocol !== 'data:' && !request.url().startsWith(server.url)) {
            outside.push(request.url());
        }
    });
    const stored = () =>
        page.evaluate(async () => {
            const names = await caches.keys();
            const cache = await caches.open(names[0]);
            return (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
        });
    try {
        server.requests.splice(0);
        await page.goto(server.url);
        await page.waitForSelector('html[data-ready]');
        await page.evaluate(() => navigator.serviceWorker.ready);
        const windowFiles = [
            'index.html',
            'kelvaro-32.png',
            'kelvaro-window.wasm',
            'manifest.webmanifest',
            'photo.jpg',
        ];
        assert.deepEqual(await stored(), windowFiles);
        // The browser asks for the manifest's large icon itself.
        const asked = server.requests.map((p) => p.slice(1) || 'index.html').sort();
        assert.deepEqual(asked.filter((p) => p !== 'kelvaro-256.png'), [...windowFiles, 'sw.js'].sort());

        await context.setOffline(true);
        for (const address of ['', 'index.html']) {
            await page.goto(server.url + address);
            await page.waitForSelector('html[data-ready]');
            assert.equal((await State(page)).LabeledEditRout, '1000.00', `offline: /${address}`);
        }
        await context.setOffline(false);
        await page.goto(server.url + 'table.html');
        await page.waitForSelector('html[data-ready]');
        await Until(page, TableStored);
        await context.setOffline(true);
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

test('a new release replaces the store whole, with the table where it was in use', async () => {
    // The site served from a link that is switched to the next release: a
    // copy whose worker names another store.
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvaro-release-'));
    const next = path.join(root, 'next');
    fs.cpSync(site, next, { recursive: true });
    const worker = path.join(next, 'sw.js');
    fs.writeFileSync(
        worker,
        fs.readFileSync(worker, 'utf8').replace(/const cacheName = '([^']*)'/, "const cacheName = '$1-next'")
    );
    const current = path.join(root, 'current');
    fs.symlinkSync(site, current);
    const release = await Serve(current);
    const { context, page, close } = await OpenPage({ locale: 'en-US' });
    const stores = () =>
        page.evaluate(async () => {
            const stored = {};
            for (const name of await caches.keys()) {
                const cache = await caches.open(name);
                stored[name] = (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
            }
            return stored;
        });
    try {
        await page.goto(release.url + 'table.html');
        await page.waitForSelector('html[data-ready]');
        await page.evaluate(() => navigator.serviceWorker.ready);
        await Until(page, TableStored);
        const [old] = Object.keys(await stores());

        fs.unlinkSync(current);
        fs.symlinkSync(next, current);
        release.requests.splice(0);
        await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
        let stored = await stores();
        while (old in stored) {
            await page.waitForTimeout(100);
            stored = await stores();
        }
        assert.deepEqual(Object.keys(stored), [`${old}-next`]);
        for (const file of ['index.html', 'kelvaro-window.wasm', 'table.html', 'kelvaro-table.wasm']) {
            assert.ok(stored[`${old}-next`].includes(file), `${file} stored`);
            assert.ok(release.requests.includes(`/${file}`), `${file} fetched fresh`);
        }
        await context.setOffline(true);
        await page.goto(release.url + 'table.html');
        await page.waitForSelector('html[data-ready]');
        assert.notEqual(await page.locator('#TableRows').textContent(), '');
    } finally {
        await close();
        await release.close();
        fs.rmSync(root, { recursive: true, force: true });
    }
});
