// The table view against the native kelvaro-cli (its path in KELVARO_CLI):
// in Node, the module's output, refusals and exit status for a table of
// option sets, byte for byte; in Debian's headless Chromium, the form
// filled by real keys, its rows as shown and its CSV download.
'use strict';

const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const { Serve, Launch, site } = require('./browser.js');

const cli = process.env.KELVARO_CLI;
const KelvaroTableModule = require(path.join(site, 'kelvaro-table.js'));
const { KelvaroTable, kelvaroTableArguments } = require('../site/table.js');

function Native(args) {
    const result = spawnSync(cli, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
    return { status: result.status, out: result.stdout, err: result.stderr };
}

// The form's values: Pt100 from 0 to 100 °C by 10, unless changed.
function Form(changes) {
    return {
        type: '100',
        r0: '100',
        ohms: false,
        unit: 'C',
        from: '0',
        to: '100',
        step: '10',
        digits: '2',
        cls: '',
        ...changes,
    };
}

const cases = [
    ['Pt100', Form({}), '.'],
    ['Pt500, falling, class AA', Form({ type: '500', from: '150', to: '-50', step: '12.5', cls: 'AA' }), '.'],
    ['Pt1000, negative, fractional step', Form({ type: '1000', from: '-200', to: '-190.5', step: '0.25', cls: 'B' }), ','],
    ['Pt1000, the whole range by 0.01', Form({ type: '1000', from: '-200', to: '850', step: '0.01' }), '.'],
    ['R0, °F, 5 digits', Form({ type: 'r0', r0: '123.4', unit: 'F', from: '-40', to: '212', step: '7.2', digits: '5', cls: 'C' }), '.'],
    ['K, 18 digits', Form({ unit: 'K', from: '73.15', to: '373.15', step: '25', digits: '18', cls: 'A' }), '.'],
    ['ohms', Form({ ohms: true, from: '18.52', to: '390.48', step: '18.598', cls: 'A' }), '.'],
    ['ohms, Pt1000, °F, 0 digits', Form({ type: '1000', ohms: true, unit: 'F', from: '2000', to: '1000', step: '33.3', digits: '0', cls: 'AA' }), ','],
    ['ohms, R0 2000', Form({ type: 'r0', r0: '2000', ohms: true, from: '400', to: '7800', step: '100', digits: '6' }), '.'],
    // Refusals.
    ['a step of 0', Form({ step: '0' }), '.'],
    ['below the range', Form({ from: '-300' }), '.'],
    ['a resistance above the range', Form({ ohms: true, from: '100', to: '400', step: '1' }), ','],
    ['outside a huge R0', Form({ type: 'r0', r0: '2147483647', ohms: true, from: '1', to: '2', step: '1' }), '.'],
    ['19 digits', Form({ digits: '19' }), '.'],
    ['no value', Form({ to: '' }), '.'],
    ['not a number', Form({ from: '1,5' }), '.'],
    ['10 decimals', Form({ step: '0.0000000001' }), '.'],
    ['R0 of 0', Form({ type: 'r0', r0: '0' }), '.'],
    ['too many rows', Form({ from: '-200', to: '850', step: '0.000001' }), '.'],
];

test('the module writes what kelvaro-cli writes', async (t) => {
    const table = new KelvaroTable(await KelvaroTableModule());
    for (const [name, form, separator] of cases) {
        for (const csv of [false, true]) {
            await t.test(`${name}${csv ? ', CSV' : ''}`, () => {
                const args = kelvaroTableArguments(form, separator, csv);
                const actual = table.run(args);
                assert.equal(actual.tooLarge, false);
                delete actual.tooLarge;
                assert.deepEqual(actual, Native(args), args.join(' '));
            });
        }
    }
    await t.test('a table beyond what the page keeps', () => {
        const args = kelvaroTableArguments(Form({}), '.', false);
        const small = new KelvaroTable(table.module, 100);
        assert.equal(small.run(args).tooLarge, true);
        assert.equal(table.run(args).tooLarge, false);
    });
});

test('the page shows the rows typed for and downloads the CSV', async () => {
    const server = await Serve(site);
    const { context, close } = await Launch({ locale: 'de-DE', acceptDownloads: true });
    const page = context.pages()[0] || (await context.newPage());
    const outside = [];
    context.on('request', (request) => {
        const url = request.url();
        if (!url.startsWith(server.url) && !url.startsWith('data:') && !url.startsWith('blob:')) {
            outside.push(url);
        }
    });
    try {
        await page.goto(server.url + 'index.html');
        await page.waitForSelector('html[data-ready]');
        await Promise.all([page.waitForURL('**/table.html'), page.click('#LinkTabelle')]);
        await page.waitForSelector('html[data-ready]');
        const type = async (label, text) => {
            await page.getByLabel(label, { exact: true }).click();
            await page.keyboard.press('ControlOrMeta+A');
            await page.keyboard.type(text);
        };
        // R0 is the type's, open only for a sensor of its own, which keeps
        // the R0 typed for it.
        const r0 = page.getByLabel('R0 [ohm]', { exact: true });
        for (const [type, value, disabled] of [
            ['1000', '1000', true],
            ['r0', '1000', false],
        ]) {
            await page.getByLabel('PTtyp').selectOption(type);
            assert.deepEqual([await r0.inputValue(), await r0.isDisabled()], [value, disabled], type);
        }
        await type('R0 [ohm]', '200');
        await page.getByLabel('PTtyp').selectOption('500');
        assert.equal(await r0.inputValue(), '500');
        await page.getByLabel('PTtyp').selectOption('r0');
        assert.equal(await r0.inputValue(), '200');
        // Limits that may be negative get a keyboard with a minus sign.
        for (const id of ['TableFrom', 'TableTo']) {
            assert.equal(await page.locator(`#${id}`).getAttribute('inputmode'), 'text', id);
        }
        await page.getByLabel('Richtung').selectOption('r');
        await type('von [ohm]', '150');
        await type('bis [ohm]', '220,5');
        await type('Schritt [ohm]', '7,5');
        await type('Nachkommastellen', '3');
        await page.getByLabel('Klasse').selectOption('B');
        await page.keyboard.press('Enter');
        const args = ['table', '--r0', '200', '--unit', 'C', '--ohms', '--from', '150', '--to', '220,5',
            '--step', '7,5', '--digits', '3', '--class', 'B', '--sep', ','];
        const expected = Native(args);
        assert.equal(expected.status, 0);
        assert.equal(await page.locator('#TableRows').textContent(), expected.out);
        assert.equal(await page.locator('#TableError').isHidden(), true);

        const [download] = await Promise.all([page.waitForEvent('download'), page.click('#TableCsv')]);
        const csv = fs.readFileSync(await download.path());
        assert.ok(csv.equals(Buffer.from(Native([...args, '--csv']).out)));

        // A refusal, in kelvaro-cli's words.
        await type('Schritt [ohm]', '0');
        await page.keyboard.press('Enter');
        const refusal = Native([...args.slice(0, 11), '0', ...args.slice(12)]);
        assert.equal(refusal.status, 2);
        assert.equal(await page.locator('#TableError').textContent(), refusal.err);
        assert.equal(await page.locator('#TableRows').textContent(), '');
        assert.deepEqual(outside, []);

        // Opened from a file, the module inside its script.
        await page.goto('file://' + path.join(site, 'table.html'));
        await page.waitForSelector('html[data-ready]');
        assert.equal(
            await page.locator('#TableRows').textContent(),
            Native(['table', '--type', '100', '--unit', 'C', '--from', '0', '--to', '100', '--step', '10',
                '--digits', '2', '--sep', ',']).out
        );
    } finally {
        await close();
        await server.close();
    }
});
