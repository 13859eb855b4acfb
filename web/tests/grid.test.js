// The window's texts from the WebAssembly module over the whole 0.01 °C and
// 0.01 Ω grids of every sensor type, on both decimal separators, against
// the native program's: `kelvaro-cli table --window --csv` (its path in
// KELVARO_CLI) writes the desktop window's texts for each row, and the
// module's model, given each row's text in the input field, must show the
// very same bytes.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const test = require('node:test');

const site = process.env.KELVARO_SITE;
const cli = process.env.KELVARO_CLI;
const KelvaroWindowModule = require(path.join(site, 'kelvaro-window.js'));
const { KelvaroWindowModel } = require('../site/model.js');

// Grid value n (hundredths) as kelvaro-cli writes it.
function GridText(n, separator) {
    const magnitude = Math.abs(n);
    const whole = Math.floor(magnitude / 100);
    const hundredths = String(magnitude % 100).padStart(2, '0');
    return `${n < 0 ? '-' : ''}${whole}${separator}${hundredths}`;
}

function Native(args) {
    return execFileSync(cli, ['table', '--window', '--csv', ...args], {
        encoding: 'latin1',
        maxBuffer: 64 << 20,
    });
}

function FirstDifference(actual, expected) {
    const a = actual.split('\n');
    const e = expected.split('\n');
    for (let i = 0; i < Math.max(a.length, e.length); ++i) {
        if (a[i] !== e[i]) {
            return `line ${i + 1}: module "${a[i]}", kelvaro-cli "${e[i]}"`;
        }
    }
    return '';
}

const grids = [
    { type: 100, ohms: [1850, 39050] },
    { type: 500, ohms: [9250, 195250] },
    { type: 1000, ohms: [18500, 390500] },
];

test('the module shows the native window texts on every grid point', async (t) => {
    const module = await KelvaroWindowModule();
    for (const separator of ['.', ',']) {
        const model = new KelvaroWindowModel(module, separator);
        model.activate();
        const fieldSeparator = separator === ',' ? ';' : ',';
        for (const { type, ohms } of grids) {
            model.edit('LabeledEditPTtyp', String(type));
            const sep = ['--sep', separator, '--type', String(type), '--step', `0${separator}01`];
            // The rows: temperatures into the temperature field, read at
            // Ro; resistances into the resistance field, read below them.
            const tables = [
                ['temperatures', 'T_C', 'R_ohm', 'LabeledEditT', 'LabeledEditRout', [-20000, 85000], []],
                ['resistances', 'R_ohm', 'T_C', 'LabeledEditR', 'LabeledEditTout', ohms, ['--ohms']],
            ];
            for (const [name, rowHeader, header, input, output, [first, last], options] of tables) {
                await t.test(`Pt${type}, ${name}, "${separator}"`, () => {
                    const lines = [rowHeader + fieldSeparator + header];
                    for (let n = first; n <= last; ++n) {
                        const text = GridText(n, separator);
                        model.edit(input, text);
                        lines.push(text + fieldSeparator + model.text(output));
                    }
                    const actual = lines.join('\n') + '\n';
                    const expected = Native([
                        ...sep,
                        ...options,
                        '--from',
                        GridText(first, separator),
                        '--to',
                        GridText(last, separator),
                    ]);
                    assert.ok(actual === expected, FirstDifference(actual, expected));
                });
            }
        }
        assert.deepEqual(model.takeBoxes(), []);
    }
});
