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
    // Both operands are exact; the quotient is rounded once.
    const Extended magnitude = fraction > 0 ? static_cast<Extended>(digits) / kPowersOfTen[fraction]
                                            : static_cast<Extended>(digits);
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace kelvaro
