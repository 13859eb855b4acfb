#include "kelvaro/state.h"

namespace kelvaro {

std::int32_t PtTyp = 0;

namespace {

// Constant-initialised, so it holds the defaults before any code runs.
NumberFormatSettings numberFormat;

} // namespace

const NumberFormatSettings &NumberFormat() noexcept {
    return numberFormat;
}

void SetNumberFormat(std::string_view decimalSeparator,
                     std::string_view thousandSeparator) noexcept {
    numberFormat = NumberFormatFrom(decimalSeparator, thousandSeparator);
}

} // namespace kelvaro
