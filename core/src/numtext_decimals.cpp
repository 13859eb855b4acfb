// The decimals a number text shows, on the grammar of TextToNumber.
#include "kelvaro/numtext.h"
#include "numtext_internal.h"

#include <algorithm>

namespace kelvaro {

int DecimalsShown(std::string_view text, NumberFormatSettings format) noexcept {
    numtext::DecimalText parts;
    if (!numtext::ScanDecimalText(text, format.decimalSeparator, parts)) {
        return -1;
    }
    // The digits as one run, the last `fraction` of them after the separator.
    int fraction = static_cast<int>(parts.fractionDigits.size());
    bool nonZero = false;
    for (std::string_view run : {parts.fractionDigits, parts.integerDigits}) {
        for (auto c = run.rbegin(); c != run.rend() && !nonZero; ++c) {
            nonZero = *c != '0';
            if (!nonZero) {
                --fraction; // a trailing zero
            }
        }
    }
    if (!nonZero) {
        return 0;
    }
    return std::max(fraction - parts.exponent, 0);
}

} // namespace kelvaro
