/*
 * Runs a form's logic apart from its widgets: texts_ holds the field texts, and a new text
 * triggers the handler that recalculates what depends on it. Edit takes text from outside, SetText
 * sets it from within and reports it through events_.textSet; both end in RunChangeHandler. T
 * leads to Rout and R to Tout, and a new PTtyp redoes both.
 */
#include "kelvaro/calculator.h"

#include "kelvaro/extended.h"
#include "kelvaro/guard.h"
#include "kelvaro/sensor.h"

#include <utility>

namespace kelvaro {

TCalculator::TCalculator(std::int32_t &ptTyp, const NumberFormatSettings &format, Events events)
    : ptTyp_(ptTyp), format_(format), events_(std::move(events)) {}

template <class Work> void TCalculator::Event(Work &&work) {
    rtl::Guarded(std::forward<Work>(work), [this](std::string_view message) {
        if (events_.error) {
            events_.error(message);
        }
    });
}

// Unlike SetText, sends no textSet and runs the handler even when the text is unchanged.
void TCalculator::Edit(TField field, std::string text) {
    texts_[Index(field)] = std::move(text);
    RunChangeHandler(field);
}

void TCalculator::Activate() {
    Event([this] { FormActivate(); });
}

void TCalculator::ClickNachR() {
    Event([this] { ButtonNachRClick(); });
}

// Equal text ends here with no report and no handler, which stops handlers that set fields from
// calling each other endlessly.
void TCalculator::SetText(TField field, std::string text) {
    std::string &current = texts_[Index(field)];
    if (current == text) {
        return;
    }
    current = std::move(text);
    if (events_.textSet) {
        events_.textSet(field, current);
    }
    RunChangeHandler(field);
}

void TCalculator::RunChangeHandler(TField field) {
    switch (field) {
    case TField::PTtyp:
        Event([this] { LabeledEditPTtypChange(); });
        break;
    case TField::T:
        Event([this] { LabeledEditTChange(); });
        break;
    case TField::R:
        Event([this] { LabeledEditRChange(); });
        break;
    case TField::Rout:
    case TField::Tout:
        break;
    }
}

void TCalculator::SetStatus(std::string status) {
    if (status_ == status) {
        return;
    }
    status_ = std::move(status);
    if (events_.statusSet) {
        events_.statusSet(status_);
    }
}

std::string TCalculator::Convert(TField input, double (*conversion)(std::int32_t, double)) const {
    const double value = StoreDouble(TextToNumber(Text(input), 0, format_));
    return NumberToFixedText(conversion(ptTyp_, value), kResultPrecision, kResultDecimals, format_);
}

void TCalculator::LabeledEditTChange() {
    if (IsValidPtTyp(ptTyp_)) {
        SetText(TField::Rout, Convert(TField::T, &TempToOhm));
    }
}

void TCalculator::LabeledEditRChange() {
    if (IsValidPtTyp(ptTyp_)) {
        SetText(TField::Tout, Convert(TField::R, &OhmToTemp));
    }
}

void TCalculator::LabeledEditPTtypChange() {
    SetText(TField::R, "");
    ptTyp_ = TextToInteger(Text(TField::PTtyp), 0);
    // With 5000 typed, clearing the field runs this handler again, nested; that run rewrites
    // ptTyp_, and the lines below go on with its value.
    if (ptTyp_ < 0 || ptTyp_ > 1000) {
        SetText(TField::PTtyp, "");
    }
    LabeledEditTChange();
    // Clearing R above may have filled Tout already, but under the previous ptTyp_.
    LabeledEditRChange();
    SetStatus(IsValidPtTyp(ptTyp_) ? "ok" : "PT-Typ falsch");
}

void TCalculator::FormActivate() {
    SetText(TField::PTtyp, "1000");
    // SetText skips the handler when the field already holds 1000, so it is run here in any case.
    LabeledEditPTtypChange();
}

void TCalculator::ButtonNachRClick() {
    SetText(TField::R, Text(TField::Rout));
}

} // namespace kelvaro
