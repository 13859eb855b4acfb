// Products and quotients of 64-bit integers to 128 bits, built from 64-bit
// operations alone, so that 32-bit processors (which have no 128-bit integer
// type) compute them with the same code.
#pragma once

#include <bit>
#include <cstdint>

namespace kelvaro::wide {

// A 128-bit integer.
struct Wide {
    std::uint64_t high;
    std::uint64_t low;
};

// The exact product of two 64-bit integers, from 32-bit halves.
constexpr Wide Multiply(std::uint64_t a, std::uint64_t b) noexcept {
    const std::uint64_t a0 = a & 0xFFFFFFFFu;
    const std::uint64_t a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFFFFFFu;
    const std::uint64_t b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

// (high * 2^64 + low) / divisor for high < divisor: the quotient, and the
// remainder in `remainder`. Two steps of 32-bit digits (long division with a
// normalised divisor), so that only 64-bit divisions are needed.
constexpr std::uint64_t Divide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                               std::uint64_t &remainder) noexcept {
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    const int shift = std::countl_zero(divisor);
    const std::uint64_t v = divisor << shift;
    const std::uint64_t u32 = shift == 0 ? high : (high << shift) | (low >> (64 - shift));
    const std::uint64_t u10 = low << shift;
    const std::uint64_t v1 = v >> 32;
    const std::uint64_t v0 = v & 0xFFFFFFFFu;
    const std::uint64_t u1 = u10 >> 32;
    const std::uint64_t u0 = u10 & 0xFFFFFFFFu;
    std::uint64_t q1 = u32 / v1;
    std::uint64_t rest = u32 - q1 * v1;
    while (q1 >= kBase || q1 * v0 > ((rest << 32) | u1)) {
        --q1;
        rest += v1;
        if (rest >= kBase) {
            break;
        }
    }
    const std::uint64_t u21 = (u32 << 32) + u1 - q1 * v;
    std::uint64_t q0 = u21 / v1;
    rest = u21 - q0 * v1;
    while (q0 >= kBase || q0 * v0 > ((rest << 32) | u0)) {
        --q0;
        rest += v1;
        if (rest >= kBase) {
            break;
        }
    }
    remainder = ((u21 << 32) + u0 - q0 * v) >> shift;
    return (q1 << 32) | q0;
}

} // namespace kelvaro::wide
