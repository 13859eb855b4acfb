// TextToInteger: decimal with a range check, or hexadecimal as a 32-bit
// two's-complement pattern. Pure integer arithmetic.
#include "kelvaro/numtext.h"

#include <cstddef>

namespace kelvaro {

namespace {

// The value of a hexadecimal digit, or -1.
constexpr int HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// One or more hexadecimal digits up to the end, at most 32 significant bits.
bool ReadHexadecimal(std::string_view digits, std::uint32_t &value) noexcept {
    if (digits.empty()) {
        return false;
    }
    value = 0;
    for (const char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0 || value > 0x0FFFFFFFu) {
            return false;
        }
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// One or more decimal digits up to the end, at most `limit`.
bool ReadDecimal(std::string_view digits, std::uint32_t limit, std::uint32_t &value) noexcept {
    if (digits.empty()) {
        return false;
    }
    std::uint64_t v = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > limit) {
            return false;
        }
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

// The length of a hexadecimal prefix at the start of text, or 0.
std::size_t HexPrefixLength(std::string_view text) noexcept {
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        return 1;
    }
    if (text.starts_with("0x") || text.starts_with("0X")) {
        return 2;
    }
    return 0;
}

} // namespace

std::int32_t TextToInteger(std::string_view text, std::int32_t fallback) noexcept {
    const std::size_t blanks = text.find_first_not_of(' ');
    if (blanks == std::string_view::npos) {
        return fallback;
    }
    text.remove_prefix(blanks);
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') {
        text.remove_prefix(1);
    }
    std::uint32_t magnitude = 0;
    if (const std::size_t prefix = HexPrefixLength(text); prefix > 0) {
        if (!ReadHexadecimal(text.substr(prefix), magnitude)) {
            return fallback;
        }
    } else if (!ReadDecimal(text, negative ? 0x80000000u : 0x7FFFFFFFu, magnitude)) {
        return fallback;
    }
    // Two's complement: the hexadecimal pattern as it stands, negated modulo
    // 2^32 after "-"; for decimal text the range check above keeps it exact.
    return static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
}

} // namespace kelvaro
