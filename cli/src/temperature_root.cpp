#include "temperature_root.h"

#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/textout.h"

#include <cstdint>

namespace kelvaro::cli {

TBigInt RoundedTemperature(const TExactCurve &curve, TUnit unit, const TRational &r,
                           Extended estimate, Extended error, int digits) {
    const TBigInt twiceScale = TBigInt::PowerOfTen(digits) * TBigInt(2);
    // True when the temperature T lies above (k − ½)·10^-digits, or at it
    // with that boundary above 0, where half away from zero rounds to k. The
    // curve rises, so T lies above a temperature where r lies above its
    // resistance.
    const auto above = [&](const TBigInt &k) {
        const TBigInt twiceK = k * TBigInt(2) - TBigInt(1);
        const TRational boundary(twiceK, twiceScale);
        const int order = Compare(r, curve.Resistance(ToCelsius(unit, boundary)));
        return order > 0 || (order == 0 && twiceK.Sign() > 0);
    };
    return RoundedMultiple(above, estimate, error, digits);
}

TBigInt RoundedMultiple(const std::function<bool(const TBigInt &)> &above, Extended estimate,
                        Extended error, int digits) {
    // The estimate's multiple of 10^-digits in two parts, each held by an
    // int64, and the distance to search on either side of it.
    const std::int64_t whole = RoundToInt64(estimate);
    const Extended scale = static_cast<Extended>(PowerOfTen(digits));
    const Extended fraction = (estimate - static_cast<Extended>(whole)) * scale;
    const TBigInt center =
        TBigInt(whole) * TBigInt::PowerOfTen(digits) + TBigInt(RoundToInt64(fraction));
    const Extended reach = IsFinite(error) ? error * scale + 2 : 0x1p62_x;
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

TBigInt TTemperatureRoot::Rounded(const TRational &slopeBound, int digits,
                                  const std::function<TRational(const TRational &)> &f) {
    constexpr int kPlaces = 18;
    constexpr int kHalvings = 400;
    if (!started_) {
        started_ = true;
        const TBigInt k =
            RoundedTemperature(curve_, TUnit::Celsius, r_, estimate_, error_, kPlaces);
        // Within half a unit of the last place of k.
        scale_ = TBigInt::PowerOfTen(kPlaces) * TBigInt(2);
        low_ = k * TBigInt(2) - TBigInt(1);
        high_ = k * TBigInt(2) + TBigInt(1);
        const TRational middle(k, TBigInt::PowerOfTen(kPlaces));
        if (Compare(r_, curve_.Resistance(middle)) == 0) {
            exact_ = true;
            low_ = high_ = k * TBigInt(2);
        }
    }
    if (exact_) {
        return RoundedScaled(f(TRational(low_, scale_)), digits);
    }
    for (int i = 0; i <= kHalvings; ++i) {
        // f over the interval lies within slopeBound · its width of f at
        // its middle.
        const TBigInt sum = low_ + high_;
        const TRational middle(sum, scale_ * TBigInt(2));
        const TRational value = f(middle);
        const TRational reach = slopeBound * TRational(high_ - low_, scale_);
        const TBigInt lowest = RoundedScaled(value - reach, digits);
        if (lowest == RoundedScaled(value + reach, digits)) {
            return lowest;
        }
        const int order = Compare(r_, curve_.Resistance(middle));
        low_ = low_ * TBigInt(2);
        high_ = high_ * TBigInt(2);
        scale_ = scale_ * TBigInt(2);
        if (order == 0) {
            exact_ = true;
            low_ = high_ = sum;
            return RoundedScaled(value, digits);
        }
        (order > 0 ? low_ : high_) = sum;
    }
    throw TCommandError{kExitBadInput, "a result lies too close to a halfway point to decide "
                                       "its last digit; ask for fewer --digits"};
}

} // namespace kelvaro::cli
