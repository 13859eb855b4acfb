#include "kelvaro/extended.h"

namespace kelvaro {

namespace {

// The midpoint between DBL_MAX and 2^1024: the smallest magnitude that
// rounds to infinity, since DBL_MAX has an odd significand and the tie goes
// to the even neighbour 2^1024.
// 0x1.fffffffffffff8p+1023:
constexpr Extended kDoubleOverflow = ExtendedFromBits(0xFFFF'FFFF'FFFF'FC00, 0x43FE);

} // namespace

FloatOverflow::FloatOverflow() : std::overflow_error(kFloatOverflowMessage) {}

double StoreDouble(Extended value) {
    if (IsFinite(value) && Abs(value) >= kDoubleOverflow) {
        throw FloatOverflow();
    }
    return static_cast<double>(value);
}

} // namespace kelvaro
