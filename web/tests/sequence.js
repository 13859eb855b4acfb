// The rows of the window's worked sequence (tests/support/window_sequence.txt),
// the one table that the model's, the window's and the program's tests run.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const kColumns = [
    'step',
    'action',
    'field',
    'keys',
    'LabeledEditPTtyp',
    'LabeledEditT',
    'LabeledEditR',
    'LabeledEditRout',
    'LabeledEditTout',
    'LabelPTok',
    'PtTyp',
    'perKey',
];

function ReadSequence() {
    const file = path.join(__dirname, '../../tests/support/window_sequence.txt');
    return fs
        .readFileSync(file, 'utf8')
        .split('\n')
        .filter((line) => line.trim() !== '' && !line.startsWith('#'))
        .map((line) => {
            const cells = line.split('|').map((cell) => cell.trim());
            const row = {};
            kColumns.forEach((name, i) => (row[name] = cells[i] ?? ''));
            row.perKey =
                row.perKey === ''
                    ? []
                    : row.perKey.split(';').map((step) => {
                          const [rout, tout, status] = step.trim().split('/');
                          return { rout, tout, status };
                      });
            return row;
        });
}

module.exports = { ReadSequence };
