#include "kelvaro/numtext.h"

namespace kelvaro {

namespace {

// Constant-initialised, so it holds the defaults before any code runs.
NumberFormatSettings numberFormat;

char OneCharacterOr(std::string_view setting, char fallback) noexcept {
    return setting.size() == 1 ? setting.front() : fallback;
}

} // namespace

const NumberFormatSettings &NumberFormat() noexcept {
    return numberFormat;
}

void SetNumberFormat(std::string_view decimalSeparator,
                     std::string_view thousandSeparator) noexcept {
    const NumberFormatSettings defaults;
    numberFormat.decimalSeparator = OneCharacterOr(decimalSeparator, defaults.decimalSeparator);
    numberFormat.thousandSeparator = OneCharacterOr(thousandSeparator, defaults.thousandSeparator);
}

} // namespace kelvaro
