#include "kelvaro/numtext.h"

namespace kelvaro {

namespace {

char OneCharacterOr(std::string_view setting, char fallback) noexcept {
    return setting.size() == 1 ? setting.front() : fallback;
}

} // namespace

NumberFormatSettings NumberFormatFrom(std::string_view decimalSeparator,
                                      std::string_view thousandSeparator) noexcept {
    const NumberFormatSettings defaults;
    return {OneCharacterOr(decimalSeparator, defaults.decimalSeparator),
            OneCharacterOr(thousandSeparator, defaults.thousandSeparator)};
}

} // namespace kelvaro
