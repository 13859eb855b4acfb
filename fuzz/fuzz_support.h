// Checks shared by the fuzz targets. A failed check aborts, which libFuzzer
// reports as a finding and saves the input.
#pragma once

#include "kelvaro/extended.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kelvaro::fuzz {

[[noreturn]] inline void Fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void Check(bool condition, const char *what) {
    if (!condition) {
        Fail(what);
    }
}

// The floating-point state a call must leave as it found it: the x87
// control word, the x87 exception flags and the SSE control and status.
struct FloatState {
    std::uint16_t x87Control = 0;
    std::uint16_t x87Flags = 0;
    std::uint32_t mxcsr = 0;

    static FloatState Now() {
        FloatState state;
        std::uint16_t status = 0;
        asm volatile("fnstcw %0\n\tfnstsw %1\n\tstmxcsr %2"
                     : "=m"(state.x87Control), "=m"(status), "=m"(state.mxcsr));
        state.x87Flags = status & 0xFF;
        return state;
    }
    bool operator==(const FloatState &) const = default;
};

// Same value and sign, or both NaN; padding bytes are not compared.
inline bool SameExtended(Extended a, Extended b) {
    return std::memcmp(&a, &b, 10) == 0;
}

// A separator that does not collide with the grammar's own characters.
inline bool IsPlainSeparator(char c) {
    return std::string_view(" +-0123456789Ee").find(c) == std::string_view::npos;
}

} // namespace kelvaro::fuzz
