// The window's model in the WebAssembly module (window_module.cpp), wrapped
// for the page and for the tests in Node: texts go in and come out as
// Latin-1, as the desktop window hands them to the model.
'use strict';

// The fields in the model's order (TField), then the status.
const kelvaroFields = [
    'LabeledEditPTtyp',
    'LabeledEditT',
    'LabeledEditR',
    'LabeledEditRout',
    'LabeledEditTout',
];

// The decimal separator of a language's numbers, as the desktop takes it
// from the locale: one Latin-1 character, else ".".
function kelvaroDecimalSeparator(language) {
    let separator = '.';
    try {
        const part = new Intl.NumberFormat(language)
            .formatToParts(1.5)
            .find((p) => p.type === 'decimal');
        if (part) {
            separator = part.value;
        }
    } catch (error) {
        // An unknown language keeps the default.
    }
    return separator.length === 1 && separator.charCodeAt(0) <= 0xff ? separator : '.';
}

class KelvaroWindowModel {
    constructor(module, decimalSeparator) {
        this.module = module;
        this.buffer = module._KelvaroBuffer();
        this.bufferSize = module._KelvaroBufferSize();
        module._KelvaroShow(decimalSeparator.charCodeAt(0));
    }

    // The string's UTF-16 units as Latin-1 bytes ("?" for any other
    // character, as Qt's toLatin1), at most the buffer's size.
    put(text) {
        const heap = this.module.HEAPU8;
        const length = Math.min(text.length, this.bufferSize);
        for (let i = 0; i < length; ++i) {
            const unit = text.charCodeAt(i);
            heap[this.buffer + i] = unit <= 0xff ? unit : 0x3f;
        }
        return length;
    }

    read(pointer) {
        const heap = this.module.HEAPU8;
        let text = '';
        for (let i = pointer; heap[i] !== 0; ++i) {
            text += String.fromCharCode(heap[i]);
        }
        return text;
    }

    readUtf8(pointer) {
        const heap = this.module.HEAPU8;
        let end = pointer;
        while (heap[end] !== 0) {
            ++end;
        }
        return new TextDecoder().decode(heap.subarray(pointer, end));
    }

    activate() {
        this.module._KelvaroActivate();
    }

    edit(field, text) {
        this.module._KelvaroEdit(kelvaroFields.indexOf(field), this.put(text));
    }

    clickNachR() {
        this.module._KelvaroClickNachR();
    }

    setDecimalSeparator(separator) {
        this.module._KelvaroSetDecimalSeparator(separator.charCodeAt(0));
    }

    text(field) {
        return this.read(this.module._KelvaroText(kelvaroFields.indexOf(field)));
    }

    status() {
        return this.read(this.module._KelvaroText(kelvaroFields.length));
    }

    ptTyp() {
        return this.module._KelvaroPtTyp();
    }

    // The texts of the error boxes that the last events raised, in order.
    takeBoxes() {
        const boxes = [];
        for (let p = this.module._KelvaroNextBox(); p !== 0; p = this.module._KelvaroNextBox()) {
            boxes.push(this.readUtf8(p));
        }
        return boxes;
    }
}

if (typeof module === 'object') {
    module.exports = { KelvaroWindowModel, kelvaroFields, kelvaroDecimalSeparator };
}
