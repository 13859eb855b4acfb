#include "kelvaro/thermocouple_tolerance.h"

#include <algorithm>
#include <array>

namespace kelvaro {

namespace {

// IEC 60584-1:2013's table of tolerance classes, one row a type and class:
// fixed, slope and offset of the tolerance, then the range. Types R and S
// class 1 write 1 + 0.003·(t − 1100), that is 0.003·t − 2.3. Each number
// is written once: as text, and as an extended literal.
#define KELVARO_TC_CLASS(type, number, fixed, slope, offset, lowest, highest)                      \
    TcToleranceClass {                                                                             \
        TcType::type, number, #fixed, #slope, #offset, #lowest, #highest, fixed##_x, slope##_x,    \
            offset##_x, lowest##_x, highest##_x                                                    \
    }

constexpr std::array<TcToleranceClass, 20> kClasses = {{
    KELVARO_TC_CLASS(T, 1, 0.5, 0.004, 0, -40, 350),
    KELVARO_TC_CLASS(T, 2, 1, 0.0075, 0, -40, 350),
    KELVARO_TC_CLASS(T, 3, 1, 0.015, 0, -200, 40),
    KELVARO_TC_CLASS(E, 1, 1.5, 0.004, 0, -40, 800),
    KELVARO_TC_CLASS(E, 2, 2.5, 0.0075, 0, -40, 900),
    KELVARO_TC_CLASS(E, 3, 2.5, 0.015, 0, -200, 40),
    KELVARO_TC_CLASS(J, 1, 1.5, 0.004, 0, -40, 750),
    KELVARO_TC_CLASS(J, 2, 2.5, 0.0075, 0, -40, 750),
    KELVARO_TC_CLASS(K, 1, 1.5, 0.004, 0, -40, 1000),
    KELVARO_TC_CLASS(K, 2, 2.5, 0.0075, 0, -40, 1200),
    KELVARO_TC_CLASS(K, 3, 2.5, 0.015, 0, -200, 40),
    KELVARO_TC_CLASS(N, 1, 1.5, 0.004, 0, -40, 1000),
    KELVARO_TC_CLASS(N, 2, 2.5, 0.0075, 0, -40, 1200),
    KELVARO_TC_CLASS(N, 3, 2.5, 0.015, 0, -200, 40),
    KELVARO_TC_CLASS(R, 1, 1, 0.003, -2.3, 0, 1600),
    KELVARO_TC_CLASS(R, 2, 1.5, 0.0025, 0, 0, 1600),
    KELVARO_TC_CLASS(S, 1, 1, 0.003, -2.3, 0, 1600),
    KELVARO_TC_CLASS(S, 2, 1.5, 0.0025, 0, 0, 1600),
    KELVARO_TC_CLASS(B, 2, 0, 0.0025, 0, 600, 1700),
    KELVARO_TC_CLASS(B, 3, 4, 0.005, 0, 600, 1700),
}};

#undef KELVARO_TC_CLASS

} // namespace

std::optional<TcToleranceClass> TcClassOf(TcType type, int number) noexcept {
    for (const TcToleranceClass &cls : kClasses) {
        if (cls.type == type && cls.number == number) {
            return cls;
        }
    }
    return std::nullopt;
}

Extended TcToleranceCelsius(const TcToleranceClass &cls, Extended t) noexcept {
    return std::max(cls.fixed, cls.slope * Abs(t) + cls.offset);
}

TRational TcExactToleranceCelsius(const TcToleranceClass &cls, const TRational &t) {
    const TRational fixed = TRational::FromText(cls.fixedText, '.');
    const TRational magnitude = t.Sign() < 0 ? TRational(0) - t : t;
    const TRational proportional = TRational::FromText(cls.slopeText, '.') * magnitude +
                                   TRational::FromText(cls.offsetText, '.');
    return Compare(proportional, fixed) > 0 ? proportional : fixed;
}

bool TcClassCovers(const TcToleranceClass &cls, Extended t) noexcept {
    return t >= cls.lowest && t <= cls.highest;
}

} // namespace kelvaro
