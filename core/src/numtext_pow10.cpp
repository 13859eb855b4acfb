// Scaling by powers of ten with a small table of extended constants. Each
// constant is a literal, which the compiler rounds to the extended value
// nearest the true power; computing them by repeated multiplication would
// accumulate rounding errors and change the last bit of results.
#include "numtext_internal.h"

#include <limits>

namespace kelvaro::numtext {

namespace {

// 10^a, a = 0...31 (exact up to 10^27).
constexpr Extended kPowers[32] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
    1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L,
    1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L,
};

// 10^(32b), b = 0...15.
constexpr Extended kPowers32[16] = {
    1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L, 1e192L, 1e224L,
    1e256L, 1e288L, 1e320L, 1e352L, 1e384L, 1e416L, 1e448L, 1e480L,
};

// 10^(512c), c = 0...9.
constexpr Extended kPowers512[10] = {
    1e0L, 1e512L, 1e1024L, 1e1536L, 1e2048L, 1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L,
};

constexpr std::int64_t kScaleLimit = 5120;

} // namespace

Extended ScaleByPowerOfTen(Extended v, std::int64_t s) noexcept {
    if (s >= kScaleLimit) {
        return std::numeric_limits<Extended>::infinity();
    }
    if (s <= -kScaleLimit) {
        return 0.0L;
    }
    const std::int64_t n = s < 0 ? -s : s;
    const Extended factors[3] = {kPowers[n % 32], kPowers32[n / 32 % 16], kPowers512[n / 512]};
    for (const Extended factor : factors) {
        if (factor != 1.0L) {
            v = s > 0 ? v * factor : v / factor;
        }
    }
    return v;
}

} // namespace kelvaro::numtext
