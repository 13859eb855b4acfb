// TextToNumber: the grammar (numtext_scan.cpp) and the arithmetic
// (numtext_value.cpp) run here inside the reader's own floating-point state.
#include "kelvaro/numtext.h"

#include "numtext_internal.h"

namespace kelvaro {

namespace {

#ifdef KELVARO_SOFT_EXTENDED

// The software extended arithmetic runs on integers alone: it neither
// depends on the processor's floating-point control state nor raises an
// exception flag, so the caller's state holds through the reader untouched.
class ReaderFloatState {
public:
    ReaderFloatState() noexcept {} // NOLINT: a scope, like the x87 form
    ReaderFloatState(const ReaderFloatState &) = delete;
    ReaderFloatState &operator=(const ReaderFloatState &) = delete;
};

#else

// x87 control word of the reader: every exception masked, 64-bit
// significand, rounding to nearest. The SSE unit is set likewise (the
// arithmetic does not use it, but a compiler might).
constexpr std::uint16_t kReaderX87Control = kFpuControl;
#ifdef __SSE__
constexpr std::uint32_t kReaderMxcsr = 0x1F80;
#endif

// Low byte of the x87 status word: the six exception flags, the stack fault
// flag and the error summary. The high byte (condition codes, stack top)
// belongs to the current register stack and is never restored.
constexpr std::uint16_t kX87StatusFlags = 0x00FF;

#ifdef __SSE__
// The six exception flags of the SSE control and status register; the rest
// of it is control.
constexpr std::uint32_t kMxcsrFlags = 0x003F;
#endif

// Switches to the reader's floating-point state and restores the caller's
// control words and exception flags when it goes out of scope, so that
// neither a control setting of the caller (another precision, another
// rounding mode, an unmasked exception) reaches the arithmetic, nor a flag
// raised by it (overflow, underflow, inexact, denormal) reaches the caller.
//
// The program calls the reader with the reader's own control words already
// in force, so the common case switches nothing: it reads the three words,
// lets the arithmetic run, and afterwards touches only what changed. Flags
// the arithmetic raised that the caller had already raised need nothing;
// new flags on a caller without flags go with fnclex. Only new flags on top
// of other flags need the environment written back (fldenv, the only way
// to load the status word). The arithmetic never reads the flags, so it
// does not matter that the common case leaves the caller's flags raised
// while it runs.
class ReaderFloatState {
public:
    ReaderFloatState() noexcept {
        asm volatile("fnstcw %0\n\t"
                     "fnstsw %1"
                     : "=m"(x87Control_), "=m"(x87Status_)
                     :
                     : "memory");
        if (x87Control_ != kReaderX87Control) {
            switchedX87_ = true;
            asm volatile("fnclex\n\t"
                         "fldcw %0"
                         :
                         : "m"(kReaderX87Control)
                         : "memory");
        }
#ifdef __SSE__
        asm volatile("stmxcsr %0" : "=m"(mxcsr_) : : "memory");
        if ((mxcsr_ & ~kMxcsrFlags) != kReaderMxcsr) {
            asm volatile("ldmxcsr %0" : : "m"(kReaderMxcsr) : "memory");
        }
#endif
    }

    ~ReaderFloatState() {
        std::uint16_t status;
        asm volatile("fnstsw %0" : "=m"(status) : : "memory");
#ifdef __SSE__
        std::uint32_t mxcsr;
        asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
        if (mxcsr != mxcsr_) {
            asm volatile("ldmxcsr %0" : : "m"(mxcsr_) : "memory");
        }
#endif
        const std::uint16_t flags = x87Status_ & kX87StatusFlags;
        if (switchedX87_ || (status & kX87StatusFlags) != flags) {
            if (!switchedX87_ && flags == 0) {
                asm volatile("fnclex" : : : "memory");
            } else {
                RestoreX87Environment(flags);
            }
        }
    }

    ReaderFloatState(const ReaderFloatState &) = delete;
    ReaderFloatState &operator=(const ReaderFloatState &) = delete;

private:
    // Loads the caller's control word and flags into the x87 environment.
    // One asm statement from fnstenv to fldenv: the image must hold the
    // register tags of the moment it is loaded, so no code the compiler
    // generates (a spill of a result held in a register) may come between.
    // The image is 28 bytes in 32- and 64-bit mode, with the control word at offset
    // 0 and the status word at offset 4; the high byte of the status word
    // (condition codes, stack top) stays as it is.
    void RestoreX87Environment(std::uint16_t flags) const noexcept {
        alignas(4) std::uint16_t environment[14];
        std::uint16_t scratch;
        asm volatile("fnstenv (%[environment])\n\t"
                     "movw %[control], (%[environment])\n\t"
                     "movw 4(%[environment]), %[scratch]\n\t"
                     "andw %[keep], %[scratch]\n\t"
                     "orw %[flags], %[scratch]\n\t"
                     "movw %[scratch], 4(%[environment])\n\t"
                     "fldenv (%[environment])"
                     : [scratch] "=&r"(scratch)
                     : [environment] "r"(environment), [control] "r"(x87Control_),
                       [flags] "r"(flags), [keep] "i"(~kX87StatusFlags & 0xFFFF)
                     : "memory");
    }

    std::uint16_t x87Control_ = 0;
    std::uint16_t x87Status_ = 0;
#ifdef __SSE__
    std::uint32_t mxcsr_ = 0;
#endif
    bool switchedX87_ = false;
};

#endif

} // namespace

Extended TextToNumber(std::string_view text, Extended fallback,
                      NumberFormatSettings format) noexcept {
    numtext::DecimalText parts;
    if (!numtext::ScanDecimalText(text, format.decimalSeparator, parts)) {
        return fallback;
    }
    Extended magnitude = 0;
    bool inRange = true;
    // Most texts (what a user types) need one exactly rounded step, which
    // integers do without touching the floating-point state.
    if (!numtext::ExactDecimalMagnitude(parts, magnitude)) {
        const ReaderFloatState state;
        inRange = numtext::DecimalMagnitude(parts, magnitude);
    }
    if (!inRange) {
        return fallback;
    }
    // The sign comes last, so "-0" gives a negative zero. Negation raises no
    // flag, not even for a subnormal.
    return parts.negative ? -magnitude : magnitude;
}

} // namespace kelvaro
