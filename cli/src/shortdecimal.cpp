#include "kelvaro/cli/shortdecimal.h"

#include <cstdint>

namespace kelvaro {

namespace {

// 10^0 ... 10^18, each exact in extended (5^18 < 2^64).
constexpr Extended kPowersOfTen[] = {
    1e0_x,  1e1_x,  1e2_x,  1e3_x,  1e4_x,  1e5_x,  1e6_x,  1e7_x,  1e8_x,  1e9_x,
    1e10_x, 1e11_x, 1e12_x, 1e13_x, 1e14_x, 1e15_x, 1e16_x, 1e17_x, 1e18_x,
};

} // namespace

bool ShortDecimalsReadable() noexcept {
    // Precision control 64 bits (bits 8-9 set), rounding to nearest (bits
    // 10-11 clear).
    return (FpuControl() & 0x0F00) == 0x0300;
}

bool ReadShortDecimal(std::string_view text, char separator, Extended &value) noexcept {
    const char *p = text.data();
    const char *const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) {
        ++p;
    }
    std::uint64_t digits = 0;
    int count = 0;
    int fraction = -1; // digits after the separator, -1 before it
    for (; p != end; ++p) {
        const auto d = static_cast<unsigned>(*p - '0');
        if (d < 10) {
            digits = digits * 10 + d;
            ++count;
            fraction += fraction >= 0 ? 1 : 0;
        } else if (*p == separator && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
        if (count > 19) {
            return false;
        }
    }
    if (count == 0 || fraction > 18) {
        return false;
    }
    // Both operands are exact; the quotient is rounded once.
    const Extended magnitude = fraction > 0 ? static_cast<Extended>(digits) / kPowersOfTen[fraction]
                                            : static_cast<Extended>(digits);
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace kelvaro
