// What the tests need of the extended arithmetic beyond the program's own:
// whether it is the software form, x · 2^n rounded once, and the neighbour
// of a value, to build values bit by bit. The software form declares
// TimesPowerOfTwo and NextAfter beside its type (soft_extended.h); for the
// x87's long double they are the C library's.
#pragma once

#include "kelvaro/extended.h"

#include <cmath>

namespace kelvaro {

#ifdef KELVARO_SOFT_EXTENDED
inline constexpr bool kSoftExtended = true;
#else
inline constexpr bool kSoftExtended = false;

// x * 2^n, rounded once (fscale, ldexp).
inline Extended TimesPowerOfTwo(Extended x, int n) noexcept {
    return std::ldexp(x, n);
}
// The neighbour of x in the direction of `toward` (nextafterl).
inline Extended NextAfter(Extended x, Extended toward) noexcept {
    return std::nextafter(x, toward);
}
#endif

} // namespace kelvaro
