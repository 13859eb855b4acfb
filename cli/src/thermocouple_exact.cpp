#include "thermocouple_exact.h"
#include "temperature_root.h"

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/textout.h"

#include <cmath>
#include <cstdint>

namespace kelvaro::cli {

namespace {

// The enclosures are narrowed from 10^-40 to 10^-2000.
constexpr int kFirstDecimals = 40;
constexpr int kMostDecimals = 2000;

[[noreturn]] void TooClose() {
    throw TCommandError{kExitBadInput, "a result lies too close to a halfway point to decide its "
                                       "last digit; ask for fewer --digits"};
}

// E(t) − E(junction), enclosed to within about 10^-decimals.
TcEnclosure Difference(TcType type, const TRational &t, const std::optional<TRational> &junction,
                       int decimals) {
    TcEnclosure e = TcExactEmf(type, t, decimals);
    if (junction) {
        const TcEnclosure j = TcExactEmf(type, *junction, decimals);
        e.low = e.low - j.high;
        e.high = e.high - j.low;
    }
    return e;
}

} // namespace

TBigInt RoundedTcEmf(TcType type, const TRational &t, const std::optional<TRational> &junction,
                     int digits) {
    for (int decimals = std::max(kFirstDecimals, digits + 10); decimals <= kMostDecimals;
         decimals *= 2) {
        const TcEnclosure e = Difference(type, t, junction, decimals);
        const TBigInt low = RoundedScaled(e.low, digits);
        if (low == RoundedScaled(e.high, digits)) {
            return low;
        }
    }
    TooClose();
}

TBigInt RoundedTcTemperature(TcType type, TUnit unit, const TRational &emf,
                             const std::optional<TRational> &junction, Extended estimate,
                             Extended error, int digits) {
    const TBigInt twiceScale = TBigInt::PowerOfTen(digits) * TBigInt(2);
    // The root lies where the function rises: in the type's range, and for
    // type B above its least value.
    const TcRange range = TcRangeOf(type);
    const TRational lowest =
        type == TcType::B ? TRational(22) : TRational::FromText(range.lowestText, '.');
    const TRational highest = TRational::FromText(range.highestText, '.');
    // True when the root lies above (k − ½)·10^-digits in unit, or at it
    // with that boundary above 0, where half away from zero rounds to k.
    // The function rises, so the root lies above a temperature whose emf
    // lies below emf.
    const auto above = [&](const TBigInt &k) {
        const TBigInt twiceK = k * TBigInt(2) - TBigInt(1);
        const TRational boundary = ToCelsius(unit, TRational(twiceK, twiceScale));
        if (Compare(boundary, lowest) < 0) {
            return true;
        }
        if (Compare(boundary, highest) > 0) {
            return false;
        }
        for (int decimals = kFirstDecimals; decimals <= kMostDecimals; decimals *= 2) {
            const TcEnclosure e = Difference(type, boundary, junction, decimals);
            if (Compare(emf, e.high) > 0) {
                return true;
            }
            if (Compare(emf, e.low) < 0) {
                return false;
            }
            if (Compare(e.low, e.high) == 0) { // emf is the boundary's own
                return twiceK.Sign() > 0;
            }
        }
        TooClose();
    };
    return RoundedMultiple(above, estimate, error, digits);
}

TBigInt RoundedTcToleranceEmf(const TcToleranceClass &cls, const TRational &t, int digits) {
    const TRational tolerance = TcExactToleranceCelsius(cls, t);
    for (int decimals = std::max(kFirstDecimals, digits + 10); decimals <= kMostDecimals;
         decimals *= 2) {
        // The tolerance is at most 21 °C: the slope's enclosure to 2 more
        // decimals keeps the product's within 10^-decimals.
        const TcEnclosure slope = TcExactSlope(cls.type, t, decimals + 2);
        const TBigInt low = RoundedScaled(tolerance * slope.low, digits);
        if (low == RoundedScaled(tolerance * slope.high, digits)) {
            return low;
        }
    }
    TooClose();
}

TBigInt TTcRoot::Rounded(const TRational &slopeBound, int digits,
                         const std::function<TcEnclosure(const TRational &, int)> &f) {
    constexpr int kPlaces = 18; // the most RoundedTcTemperature takes
    constexpr int kHalvings = 400;
    if (!started_) {
        started_ = true;
        const TBigInt k = RoundedTcTemperature(type_, TUnit::Celsius, emf_, junction_, estimate_,
                                               error_, kPlaces);
        // Within half a unit of the last place of k.
        scale_ = TBigInt::PowerOfTen(kPlaces) * TBigInt(2);
        low_ = k * TBigInt(2) - TBigInt(1);
        high_ = k * TBigInt(2) + TBigInt(1);
        if (Compare(TRational(k, TBigInt::PowerOfTen(kPlaces))) == 0) {
            low_ = high_ = k * TBigInt(2);
        }
    }
    for (int i = 0; i <= kHalvings; ++i) {
        // f over the interval lies within slopeBound · its width of f at
        // its middle, enclosed a few places finer than the interval.
        const TBigInt sum = low_ + high_;
        const TRational middle(sum, scale_ * TBigInt(2));
        const int decimals =
            digits + kPlaces + 4 + static_cast<int>(scale_.MagnitudeDigits().size()) + i;
        const TcEnclosure value = f(middle, decimals);
        const TRational reach = slopeBound * TRational(high_ - low_, scale_);
        const TBigInt lowest = RoundedScaled(value.low - reach, digits);
        if (lowest == RoundedScaled(value.high + reach, digits)) {
            return lowest;
        }
        if (low_ == high_) {
            // The root itself, exactly: only f's enclosure is left to narrow.
            continue;
        }
        const int order = Compare(middle);
        low_ = low_ * TBigInt(2);
        high_ = high_ * TBigInt(2);
        scale_ = scale_ * TBigInt(2);
        if (order == 0) {
            low_ = high_ = sum;
        } else {
            (order > 0 ? low_ : high_) = sum;
        }
    }
    TooClose();
}

int TTcRoot::Compare(const TRational &t) {
    // The function rises: the root lies above t where emf lies above t's
    // emf.
    for (int decimals = kFirstDecimals; decimals <= kMostDecimals; decimals *= 2) {
        const TcEnclosure e = Difference(type_, t, junction_, decimals);
        if (kelvaro::Compare(emf_, e.high) > 0) {
            return 1;
        }
        if (kelvaro::Compare(emf_, e.low) < 0) {
            return -1;
        }
        if (kelvaro::Compare(e.low, e.high) == 0) {
            return 0;
        }
    }
    TooClose();
}

} // namespace kelvaro::cli
