// The error boxes: the desktop's critical message box as a modal dialog in
// the page, titled "Kelvaro", its text and one button "OK". Boxes raised
// together show one after the other; the focus goes back where it was.
'use strict';

const kelvaroBoxes = {
    queue: [],
    returnFocus: null,

    show(texts) {
        this.queue.push(...texts);
        const dialog = document.getElementById('Box');
        if (!dialog.open) {
            this.next();
        }
    },

    next() {
        const dialog = document.getElementById('Box');
        if (this.queue.length === 0) {
            if (this.returnFocus) {
                this.returnFocus.focus();
                this.returnFocus = null;
            }
            return;
        }
        if (!this.returnFocus) {
            this.returnFocus = document.activeElement;
        }
        document.getElementById('BoxText').textContent = this.queue.shift();
        dialog.showModal();
        document.getElementById('BoxOk').focus();
    },

    isOpen() {
        return document.getElementById('Box').open;
    },
};

document.getElementById('Box').addEventListener('close', () => kelvaroBoxes.next());
