#include "kelvaro/extended.h"

#include <cfenv>

namespace kelvaro {

void SetFpuControl() noexcept {
    const std::uint16_t word = kFpuControl;
    asm volatile("fldcw %0" : : "m"(word));
    std::fesetround(FE_TONEAREST);
}

std::uint16_t FpuControl() noexcept {
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

} // namespace kelvaro
