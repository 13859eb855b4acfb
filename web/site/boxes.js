// The error boxes: the desktop's critical message box as a modal dialog in
// the page, titled "Kelvaro", its text and one button "OK". Boxes raised
// together show one after the other. OK (a click, Enter or Space) and
// Escape close the box and, within that same event, open the next one or
// give the focus back to the control that had it. Nothing is left for a
// later task (the dialog's `close` event comes one task later, and the
// browser runs input before it): a click or a key that follows at once
// finds the focus where the user left it, never moved back behind them.
'use strict';

const kelvaroBoxes = {
    queue: [],
    returnFocus: null,

    show(texts) {
        this.queue.push(...texts);
        if (!this.isOpen()) {
            this.returnFocus = document.activeElement;
            this.next();
        }
    },

    // Opens the next box of the queue, with the focus on its OK.
    next() {
        document.getElementById('BoxText').textContent = this.queue.shift();
        document.getElementById('Box').showModal();
        document.getElementById('BoxOk').focus();
    },

    // OK or Escape: the next box, else back to the window.
    dismiss() {
        document.getElementById('Box').close();
        if (this.queue.length > 0) {
            this.next();
            return;
        }
        const back = this.returnFocus;
        this.returnFocus = null;
        if (back && back.isConnected && document.activeElement !== back) {
            back.focus();
        }
    },

    isOpen() {
        return document.getElementById('Box').open;
    },
};

document.getElementById('BoxOk').addEventListener('click', () => kelvaroBoxes.dismiss());
document.getElementById('Box').addEventListener('cancel', (event) => {
    // A browser may refuse to let a page keep its dialog open on a second
    // Escape without a user's action in between; it then closes the box
    // itself (and gives the focus back) and `close` shows the rest.
    if (event.cancelable) {
        event.preventDefault();
        kelvaroBoxes.dismiss();
    }
});
document.getElementById('Box').addEventListener('close', () => {
    if (!kelvaroBoxes.isOpen() && kelvaroBoxes.queue.length > 0) {
        kelvaroBoxes.next();
    }
});
