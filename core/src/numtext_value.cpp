// The arithmetic of TextToNumber. Kept apart from the code that switches the
// floating-point state (numtext_read.cpp): a call into another translation
// unit is opaque to the compiler, so none of these operations can be moved
// before the switch or after the restore.
#include "numtext_internal.h"

#include <cmath>

namespace kelvaro::numtext {

namespace {

// v * 10 + d for every digit; each operation rounded. Stops early once v has
// overflowed, since infinity stays infinite.
Extended AppendDigits(Extended v, std::string_view digits) noexcept {
    for (const char c : digits) {
        v = v * 10.0L + static_cast<Extended>(c - '0');
        if (std::isinf(v)) {
            break;
        }
    }
    return v;
}

} // namespace

bool DecimalMagnitude(const DecimalText &parts, Extended &magnitude) noexcept {
    Extended v = AppendDigits(0.0L, parts.integerDigits);
    v = AppendDigits(v, parts.fractionDigits);
    if (std::isinf(v)) {
        return false;
    }
    const std::int64_t scale = static_cast<std::int64_t>(parts.exponent) -
                               static_cast<std::int64_t>(parts.fractionDigits.size());
    magnitude = ScaleByPowerOfTen(v, scale);
    // Comparing a subnormal raises the denormal flag, so this test too
    // belongs inside the reader's state.
    return !std::isinf(magnitude);
}

} // namespace kelvaro::numtext
