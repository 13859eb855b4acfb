// Scaling by powers of ten with small tables of extended constants: 10^a
// (kPowersOfTen, numtext.h), 10^(32b) and 10^(512c). Each constant is a
// literal, which the compiler rounds to the extended value nearest the true
// power; computing them by repeated multiplication would accumulate
// rounding errors and change the last bit of results.
#include "numtext_internal.h"

#include "kelvaro/numtext.h"

#include <limits>

namespace kelvaro::numtext {

namespace {

// 10^(32b), b = 0...15.
constexpr Extended kPowers32[16] = {
    1e0_x,   1e32_x,  1e64_x,  1e96_x,  1e128_x, 1e160_x, 1e192_x, 1e224_x,
    1e256_x, 1e288_x, 1e320_x, 1e352_x, 1e384_x, 1e416_x, 1e448_x, 1e480_x,
};

// 10^(512c), c = 0...9.
constexpr Extended kPowers512[10] = {
    1e0_x, 1e512_x, 1e1024_x, 1e1536_x, 1e2048_x, 1e2560_x, 1e3072_x, 1e3584_x, 1e4096_x, 1e4608_x,
};

constexpr std::int64_t kScaleLimit = 5120;

} // namespace

Extended ScaleByPowerOfTen(Extended v, std::int64_t s) noexcept {
    if (s >= kScaleLimit) {
        return std::numeric_limits<Extended>::infinity();
    }
    if (s <= -kScaleLimit) {
        return 0.0_x;
    }
    const std::int64_t n = s < 0 ? -s : s;
    const Extended factors[3] = {kPowersOfTen[n % 32], kPowers32[n / 32 % 16], kPowers512[n / 512]};
    for (const Extended factor : factors) {
        if (factor != 1.0_x) {
            v = s > 0 ? v * factor : v / factor;
        }
    }
    return v;
}

} // namespace kelvaro::numtext
