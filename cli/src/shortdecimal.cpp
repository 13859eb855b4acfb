#include "kelvaro/cli/shortdecimal.h"

#include "kelvaro/numtext.h"

#include <cstdint>

namespace kelvaro::cli {

bool ShortDecimalsReadable() noexcept {
    // Precision control 64 bits (bits 8-9 set), rounding to nearest (bits
    // 10-11 clear).
    return (FpuControl() & 0x0F00) == 0x0300;
}

bool ReadShortDecimal(std::string_view text, char separator, Extended &value) noexcept {
    const char *p = text.data();
    const char *const end = p + text.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // The digits as one integer (wrapping beyond 19 of them, which are
    // refused below).
    std::uint64_t digits = 0;
    const auto readDigits = [&] {
        const char *const begin = p;
        for (unsigned d = 0; p != end && (d = static_cast<unsigned char>(*p) - 48u) < 10; ++p) {
            digits = digits * 10 + d;
        }
        return static_cast<std::size_t>(p - begin);
    };
    const std::size_t whole = readDigits();
    std::size_t fraction = 0;
    if (p != end && *p == separator) {
        ++p;
        fraction = readDigits();
    }
    if (p != end || whole + fraction == 0 || whole + fraction > 19 || fraction > 18) {
        return false;
    }
    // Both operands are exact (10^18 < 2^64 and 5^18 < 2^64); the quotient
    // is rounded once.
    const Extended magnitude = fraction > 0 ? static_cast<Extended>(digits) / kPowersOfTen[fraction]
                                            : static_cast<Extended>(digits);
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace kelvaro::cli
