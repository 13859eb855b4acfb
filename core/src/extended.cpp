#include "kelvaro/extended.h"

#include <cfenv>

namespace kelvaro {

#if defined(__x86_64__) || defined(__i386__)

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

#else

// Without an x87 the extended arithmetic is software, which has its
// precision and rounding built in; only the processor's own rounding mode
// (for doubles) is set.
void SetFpuControl() noexcept {
    std::fesetround(FE_TONEAREST);
}

std::uint16_t FpuControl() noexcept {
    return std::fegetround() == FE_TONEAREST ? kFpuControl
                                             : static_cast<std::uint16_t>(kFpuControl | 0x0C00);
}

#endif

} // namespace kelvaro
