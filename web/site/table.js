// The table view: kelvaro-cli's own table command in the WebAssembly module
// (table_module.cpp), run on the arguments the form's fields give. Its
// output is shown as written, its refusals as it words them, and the CSV
// download is what `kelvaro-cli table … --csv` writes. The wrapper
// (KelvaroTable) also serves the tests in Node.
'use strict';

class KelvaroTable {
    // The page keeps at most `limit` bytes of a table (8 MiB: a whole
    // range by 0.01 with the tolerance of a class, made in a few seconds).
    constructor(module, limit = 8 << 20) {
        this.module = module;
        this.limit = limit;
    }

    // Runs kelvaro-cli with these arguments (after the program's name):
    // its exit status, standard output and standard error; tooLarge when
    // the output went beyond the limit.
    run(args) {
        const module = this.module;
        const bytes = new TextEncoder().encode(args.map((arg) => arg + '\0').join(''));
        if (bytes.length > module._KelvaroTableBufferSize()) {
            throw new RangeError('the arguments are too long');
        }
        module.HEAPU8.set(bytes, module._KelvaroTableBuffer());
        const status = module._KelvaroTableRun(bytes.length, this.limit);
        const text = (pointer, size) =>
            new TextDecoder().decode(module.HEAPU8.subarray(pointer, pointer + size));
        return {
            status,
            out: text(module._KelvaroTableOut(), module._KelvaroTableOutSize()),
            err: text(module._KelvaroTableError(), module._KelvaroTableErrorSize()),
            tooLarge: module._KelvaroTableTooLarge() !== 0,
        };
    }
}

// kelvaro-cli's arguments for the form's values.
function kelvaroTableArguments(form, separator, csv) {
    const args = ['table'];
    if (form.type === 'r0') {
        args.push('--r0', form.r0);
    } else {
        args.push('--type', form.type);
    }
    args.push('--unit', form.unit);
    if (form.ohms) {
        args.push('--ohms');
    }
    args.push('--from', form.from, '--to', form.to, '--step', form.step, '--digits', form.digits);
    if (form.cls) {
        args.push('--class', form.cls);
    }
    args.push('--sep', separator);
    if (csv) {
        args.push('--csv');
    }
    return args;
}

if (typeof module === 'object') {
    module.exports = { KelvaroTable, kelvaroTableArguments };
}

if (typeof document === 'object') {
    (function () {
        const element = (id) => document.getElementById(id);
        const separator = kelvaroDecimalSeparator(navigator.language);
        const unitNames = { C: '°C', F: '°F', K: 'K' };
        let table = null;

        function values() {
            return {
                type: element('TableTyp').value,
                r0: element('TableR0').value,
                ohms: element('TableDirection').value === 'r',
                unit: element('TableUnit').value,
                from: element('TableFrom').value,
                to: element('TableTo').value,
                step: element('TableStep').value,
                digits: element('TableDigits').value,
                cls: element('TableClass').value,
            };
        }

        // The command line as a shell takes it.
        function commandLine(args) {
            const quoted = args.map((arg) =>
                /^[A-Za-z0-9_.,+\-=]+$/.test(arg) ? arg : `'${arg.replaceAll("'", "'\\''")}'`
            );
            return ['kelvaro-cli', ...quoted].join(' ');
        }

        // The R0 typed for a sensor of its own, shown again when that is
        // chosen again.
        let ownR0 = null;

        // The fields that follow the type and the direction: R0 the type's,
        // or open for a sensor of its own; the range's unit in the labels.
        function fitFields() {
            const form = values();
            const r0 = element('TableR0');
            if (form.type === 'r0') {
                if (r0.disabled && ownR0 !== null) {
                    r0.value = ownR0;
                }
                r0.disabled = false;
            } else {
                if (!r0.disabled) {
                    ownR0 = r0.value;
                }
                r0.value = form.type;
                r0.disabled = true;
            }
            const unit = form.ohms ? 'ohm' : unitNames[form.unit];
            element('TableFromLabel').textContent = `von [${unit}]`;
            element('TableToLabel').textContent = `bis [${unit}]`;
            element('TableStepLabel').textContent = `Schritt [${unit}]`;
        }

        // Runs kelvaro-cli; shows a refusal and gives null, else the output.
        function run(csv) {
            const args = kelvaroTableArguments(values(), separator, csv);
            element('TableCommand').textContent = commandLine(args);
            const result = table.run(args);
            const error = element('TableError');
            let message = result.err;
            if (result.tooLarge) {
                message = 'Die Tabelle ist zu groß für die Seite (mehr als 8 MiB); ' +
                    'ein größerer Schritt oder ein kleinerer Bereich macht sie kürzer, ' +
                    'kelvaro-cli schreibt sie ganz.';
            }
            error.textContent = message;
            error.hidden = message === '';
            return result.status === 0 && !result.tooLarge ? result.out : null;
        }

        function show() {
            const rows = run(false);
            element('TableRows').textContent = rows === null ? '' : rows;
        }

        function download() {
            const csv = run(true);
            if (csv === null) {
                element('TableRows').textContent = '';
                return;
            }
            const link = document.createElement('a');
            link.href = URL.createObjectURL(new Blob([csv], { type: 'text/csv' }));
            link.download = 'kelvaro-tabelle.csv';
            document.body.append(link);
            link.click();
            link.remove();
            setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        }

        function start(module) {
            table = new KelvaroTable(module);
            element('TableForm').addEventListener('submit', (event) => {
                event.preventDefault();
                show();
            });
            element('TableCsv').addEventListener('click', download);
            for (const id of ['TableTyp', 'TableDirection', 'TableUnit']) {
                element(id).addEventListener('change', fitFields);
            }
            fitFields();
            show();
            document.documentElement.dataset.ready = String(performance.now());
        }

        KelvaroTableModule().then(start);
        // The table's files are stored for offline use once the view has
        // been opened: the service worker keeps what passes through it, and
        // takes from the browser's cache what this page loaded before it
        // ran (sw.js).
        if ('serviceWorker' in navigator && location.protocol !== 'file:') {
            navigator.serviceWorker
                .register('sw.js')
                .then(() => navigator.serviceWorker.ready)
                .then((registration) => registration.active.postMessage('table'))
                .catch(() => {});
        }
    })();
}
