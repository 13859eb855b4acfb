// TCalculator: the rules of the calculator window (TForm1, see
// docs/ARCHITECTURE.md) without its widgets. It holds the texts of the five
// edit fields, the status text and reads and writes the sensor type, and it
// runs the window's handlers on them; TForm1 only passes the user's edits in
// and shows what the model sets.
//
// How the handlers cascade. Setting a field's text by program
// (SetText) does nothing when the text is equal; otherwise the text changes
// and that field's change handler runs at once, inside the setting, as an
// event of its own. So the handlers nest: the type handler empties the
// resistance input first, which runs the resistance handler under the
// previous type; it then stores the new type, erases a type below 0 or above
// 1000 (running itself once more, one level deep, on the now empty text),
// calls the temperature and resistance handlers directly and sets the
// status. FormActivate puts "1000" into the type field (which runs the type
// handler) and then calls the type handler directly. "nach Ri" copies the
// resistance output's text into the resistance input.
//
// Errors. Each event (a user's edit, the activation, a click, and each change
// event that a SetText raises) is an entry: an exception that escapes it -
// the overflow "Gleitkommaüberlauf" when a huge input is stored as a double -
// stops the handler and every handler that called it directly, and is handed
// once to the `error` callback. The handler that set the text goes on.
//
// Texts are bytes as the number rules read them (the window passes Latin-1).
// Everything runs on one thread; nothing is locked.
#pragma once

#include "kelvaro/numtext.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvaro {

// The five edit fields of the window, in the order of its description.
enum class TField { PTtyp, T, R, Rout, Tout };
inline constexpr int kFieldCount = 5;

class TCalculator {
public:
    // What the model tells its window. Each callback may be empty.
    struct Events {
        // A field's text was set by program; runs before its change handler.
        std::function<void(TField field, const std::string &text)> textSet;
        // The status text changed.
        std::function<void(const std::string &status)> statusSet;
        // An exception ended an event; `message` is its what().
        std::function<void(std::string_view message)> error;
    };

    // The model writes the sensor type into `ptTyp` and reads the number
    // format from `format`; both belong to the caller and outlive the model
    // (for the window: the process-wide PtTyp and NumberFormat()).
    TCalculator(std::int32_t &ptTyp, const NumberFormatSettings &format, Events events = {});

    const std::string &Text(TField field) const { return texts_[Index(field)]; }
    // "LabelPTok" until the type handler first runs, then "ok" or
    // "PT-Typ falsch".
    const std::string &Status() const { return status_; }
    std::int32_t Type() const { return ptTyp_; }

    // ---- Events ---------------------------------------------------------
    // An edit by the user that leaves `text` in the input field: runs the
    // field's change handler once, also when the text is as before (typing
    // "5" over a selected "5"). The outputs have no handler.
    void Edit(TField field, std::string text);
    // The window's first activation: FormActivate.
    void Activate();
    // A click on "nach Ri": ButtonNachRClick.
    void ClickNachR();

    // ---- The window's handlers ------------------------------------------
    // They throw what the conversions throw; the events above catch it.
    void LabeledEditTChange();
    void LabeledEditRChange();
    void LabeledEditPTtypChange();
    void FormActivate();
    void ButtonNachRClick();

private:
    static constexpr std::size_t Index(TField field) { return static_cast<std::size_t>(field); }

    // Runs `work` as one event: an escaping exception is reported.
    template <class Work> void Event(Work &&work);
    // Rule of the controls: sets the text only when it differs, then runs
    // the field's change handler as an event.
    void SetText(TField field, std::string text);
    void RunChangeHandler(TField field);
    void SetStatus(std::string status);
    // Reads `input` as a number, stores it as a double, converts it with
    // `conversion` for the current type and writes the result.
    std::string Convert(TField input, double (*conversion)(std::int32_t, double)) const;

    std::int32_t &ptTyp_;
    const NumberFormatSettings &format_;
    Events events_;
    std::array<std::string, kFieldCount> texts_;
    std::string status_ = "LabelPTok";
};

} // namespace kelvaro
