// The page's window: each edit of the user and each click goes into the
// model (model.js), then every field shows the model's text, the status
// its status, and the error boxes of the event follow. The model decides
// everything; this only forwards, as TForm1 does on the desktop.
'use strict';

(function () {
    const element = (id) => document.getElementById(id);
    const form = element('Form1');
    let model = null;

    // Puts the model's texts into the controls; a text as before stays, so
    // the caret of the field being typed in stays where it is.
    function show() {
        for (const field of kelvaroFields) {
            const edit = element(field);
            const text = model.text(field);
            if (edit.value !== text) {
                edit.value = text;
            }
        }
        const status = element('LabelPTok');
        const text = model.status();
        if (status.textContent !== text) {
            status.textContent = text;
        }
        const boxes = model.takeBoxes();
        if (boxes.length > 0) {
            kelvaroBoxes.show(boxes);
        }
    }

    function openWebSite() {
        window.open(element('ButtonLink').dataset.url, '_blank', 'noopener');
    }

    function start(module, decimalSeparator) {
        model = new KelvaroWindowModel(module, decimalSeparator);
        for (const field of ['LabeledEditPTtyp', 'LabeledEditT', 'LabeledEditR']) {
            element(field).addEventListener('input', (event) => {
                model.edit(field, event.target.value);
                show();
            });
        }
        element('ButtonNachR').addEventListener('click', () => {
            model.clickNachR();
            show();
        });
        element('ButtonEnde').addEventListener('click', () => {
            // A page cannot end its browser: closing works where the page
            // was opened by a script (an installed app's window); else the
            // page starts anew, as the program would.
            window.close();
            location.reload();
        });
        for (const id of ['ButtonLink', 'Label3', 'Label4']) {
            element(id).addEventListener('click', openWebSite);
        }
        window.addEventListener('languagechange', () => {
            model.setDecimalSeparator(kelvaroDecimalSeparator(navigator.language));
        });
        // The first activation: the type field holds "1000", selected.
        model.activate();
        show();
        const type = element('LabeledEditPTtyp');
        type.focus();
        type.select();
        // The tests read the sensor type, which the window does not show.
        window.kelvaroModel = model;
        const root = document.documentElement;
        root.dataset.ready = String(performance.now());
        // Once the frame that shows the texts is painted (the benchmark reads
        // the time), the service worker is registered: it stores every file
        // of the site as it installs, so that its start and its requests do
        // not compete with the first visit's.
        requestAnimationFrame(() =>
            setTimeout(() => {
                root.dataset.painted = String(performance.now());
                if ('serviceWorker' in navigator && location.protocol !== 'file:') {
                    navigator.serviceWorker.register('sw.js').catch(() => {});
                }
            })
        );
    }

    // The module compiles (off the page's thread) while the window is laid
    // out and the language's number format is made (the first one costs
    // the browser its locale data).
    const loaded = KelvaroWindowModule();
    element('LabeledEditPTtyp').focus();
    const decimalSeparator = kelvaroDecimalSeparator(navigator.language);
    loaded.then((module) => start(module, decimalSeparator));
})();
