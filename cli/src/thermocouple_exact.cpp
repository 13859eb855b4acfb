#include "thermocouple_exact.h"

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
    // The estimate's multiple of 10^-digits, and the distance to search on
    // either side of it.
    const Extended scale = static_cast<Extended>(PowerOfTen(digits));
    const std::int64_t whole = RoundToInt64(estimate);
    const Extended fraction = (estimate - static_cast<Extended>(whole)) * scale;
    const TBigInt center =
        TBigInt(whole) * TBigInt::PowerOfTen(digits) + TBigInt(RoundToInt64(fraction));
    const Extended reach = std::isfinite(static_cast<double>(error)) ? error * scale + 2 : 0x1p62_x;
    TBigInt step =
        reach < 0x1p60_x ? TBigInt(RoundToInt64(reach)) : TBigInt::PowerOfTen(digits + 4);
    TBigInt low = center - step;
    while (!above(low)) {
        low = low - step;
        step = step * TBigInt(2);
    }
    TBigInt high = center + step;
    while (above(high)) {
        high = high + step;
        step = step * TBigInt(2);
    }
    // above(low) holds and above(high) does not: bisect to neighbours.
    while (Compare(high - low, TBigInt(1)) > 0) {
        const TBigInt middle = (low + high).Half();
        (above(middle) ? low : high) = middle;
    }
    return low;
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
    for (int places = kFirstDecimals / 2; places <= kMostDecimals; places *= 2) {
        // The root lies within half a unit of the last place of k.
        const TBigInt k =
            RoundedTcTemperature(type_, TUnit::Celsius, emf_, junction_, estimate_, error_, places);
        const TRational middle(k, TBigInt::PowerOfTen(places));
        const TcEnclosure at = Difference(type_, middle, junction_, kFirstDecimals);
        const bool exact =
            kelvaro::Compare(at.low, at.high) == 0 && kelvaro::Compare(at.low, emf_) == 0;
        const TRational reach =
            exact ? TRational(0)
                  : slopeBound * TRational(TBigInt(1), TBigInt::PowerOfTen(places) * TBigInt(2));
        const TcEnclosure value = f(middle, places + digits + 2);
        const TBigInt low = RoundedScaled(value.low - reach, digits);
        if (low == RoundedScaled(value.high + reach, digits)) {
            return low;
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
