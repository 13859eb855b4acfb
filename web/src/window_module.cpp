// The window's model for the page: one TCalculator behind a small C
// interface that the page's script calls through WebAssembly. The page
// passes each edit of the user (the field's whole text) and each click, and
// after every call reads back the five texts, the status and the error boxes
// that the event raised, so that it shows what the desktop window shows.
//
// Texts cross as Latin-1 bytes, as the desktop window hands them to the
// model: the page writes them into a buffer of the module (KelvaroBuffer)
// and names their length; the texts read back stay valid until the next
// call.
#include "kelvaro/calculator.h"
#include "kelvaro/numtext.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace {

using kelvaro::TCalculator;
using kelvaro::TField;

// The edits' largest text: QLineEdit's longest, 32767 characters.
constexpr std::size_t kBufferSize = 32768;

struct TWindowState {
    std::int32_t ptTyp = 0;
    kelvaro::NumberFormatSettings format;
    std::deque<std::string> boxes;
    std::string box;
    std::optional<TCalculator> model;
};

TWindowState &State() {
    static TWindowState state;
    return state;
}

char buffer[kBufferSize + 1];

} // namespace

extern "C" {

// The buffer for a text going into the model.
EMSCRIPTEN_KEEPALIVE char *KelvaroBuffer() {
    return buffer;
}

EMSCRIPTEN_KEEPALIVE int KelvaroBufferSize() {
    return static_cast<int>(kBufferSize);
}

// A new window, shown and not yet activated; the number format has this
// decimal separator (the thousands separator plays no part in the texts).
EMSCRIPTEN_KEEPALIVE void KelvaroShow(char decimalSeparator) {
    TWindowState &state = State();
    state.model.reset();
    state.boxes.clear();
    state.ptTyp = 0;
    state.format = kelvaro::NumberFormatFrom(std::string(1, decimalSeparator), {});
    TCalculator::Events events;
    // An error box shows the message and a full stop, after the event.
    events.error = [](std::string_view message) {
        State().boxes.push_back(std::string(message) + '.');
    };
    state.model.emplace(state.ptTyp, state.format, std::move(events));
}

// The language changed its decimal separator, as the desktop's locale may.
EMSCRIPTEN_KEEPALIVE void KelvaroSetDecimalSeparator(char decimalSeparator) {
    State().format = kelvaro::NumberFormatFrom(std::string(1, decimalSeparator), {});
}

EMSCRIPTEN_KEEPALIVE void KelvaroActivate() {
    State().model->Activate();
}

// The user's edit left the first `length` bytes of the buffer in `field`.
EMSCRIPTEN_KEEPALIVE void KelvaroEdit(int field, int length) {
    State().model->Edit(static_cast<TField>(field), std::string(buffer, buffer + length));
}

EMSCRIPTEN_KEEPALIVE void KelvaroClickNachR() {
    State().model->ClickNachR();
}

// Field 0 to 4 (LabeledEditPTtyp, T, R, Rout, Tout), NUL-terminated; field
// 5 is the status.
EMSCRIPTEN_KEEPALIVE const char *KelvaroText(int field) {
    const TCalculator &model = *State().model;
    if (field == kelvaro::kFieldCount) {
        return model.Status().c_str();
    }
    return model.Text(static_cast<TField>(field)).c_str();
}

EMSCRIPTEN_KEEPALIVE std::int32_t KelvaroPtTyp() {
    return State().ptTyp;
}

// The text of the next error box (UTF-8), taken from the queue; null when
// none is waiting.
EMSCRIPTEN_KEEPALIVE const char *KelvaroNextBox() {
    TWindowState &state = State();
    if (state.boxes.empty()) {
        return nullptr;
    }
    state.box = std::move(state.boxes.front());
    state.boxes.pop_front();
    return state.box.c_str();
}

} // extern "C"
