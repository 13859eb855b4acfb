// The written digits of thermocouple results where the extended value
// cannot decide them: the emf of a reference function at an exact decimal
// temperature, and the exact temperature at an exact decimal emf (the root
// of the function), each rounded half away from zero, with the reference
// junction at 0 °C or at a given temperature (the junction's emf added to
// the emf measured). Only integer and rational arithmetic: the same digits
// on every processor.
#pragma once

#include "kelvaro/cli/convert.h"
#include "kelvaro/exact.h"
#include "kelvaro/extended.h"
#include "kelvaro/thermocouple.h"
#include "kelvaro/thermocouple_tolerance.h"

#include <functional>
#include <optional>

namespace kelvaro::cli {

// E(t) − E(junction) in mV at t and the junction's temperature (°C,
// exactly), rounded to a multiple of 10^-digits. Throws TCommandError where
// no precision decides the rounding (within 10^-2000 of a halfway point).
TBigInt RoundedTcEmf(TcType type, const TRational &t, const std::optional<TRational> &junction,
                     int digits);

// The temperature in unit at which E(t) − E(junction) equals emf (mV,
// exactly), rounded to a multiple of 10^-digits; estimate is the extended
// result in unit, within error of it where error is finite. At a meeting
// of two ranges whose functions differ, an emf between their values gives
// the meeting temperature. The emf must lie in the inverse's range, and
// digits at most 18 (the estimate is scaled in 64-bit integers).
TBigInt RoundedTcTemperature(TcType type, TUnit unit, const TRational &emf,
                             const std::optional<TRational> &junction, Extended estimate,
                             Extended error, int digits);

// A class's tolerance in mV at t (°C, exactly): the tolerance in °C times
// the function's slope there, rounded as RoundedTcEmf.
TBigInt RoundedTcToleranceEmf(const TcToleranceClass &cls, const TRational &t, int digits);

// The root t (°C) of E(t) − E(junction) = emf (mV, exactly), held as an
// interval that narrows, for the results that are functions of it (the
// tolerances of a table's rows of emf). estimate is the extended root in
// °C, within error of it where error is finite.
class TTcRoot {
public:
    TTcRoot(TcType type, TRational emf, const std::optional<TRational> &junction, Extended estimate,
            Extended error)
        : type_(type), emf_(std::move(emf)), junction_(junction), estimate_(estimate),
          error_(error) {}

    // f's exact value at the root, rounded half away from zero to a
    // multiple of 10^-digits. f(t, decimals) encloses f at an exact t to
    // within about 10^-decimals; slopeBound bounds |f'| over the type's
    // range. The root is found to 18 decimals, then its interval halved
    // until every value f takes in it rounds alike. Throws TCommandError
    // where nothing decides (digits <= 18).
    TBigInt Rounded(const TRational &slopeBound, int digits,
                    const std::function<TcEnclosure(const TRational &, int)> &f);

    // The root against t (°C, exactly) in the type's range where its
    // function rises: -1 below, 0 at, 1 above.
    int Compare(const TRational &t);

private:
    TcType type_;
    TRational emf_;
    std::optional<TRational> junction_;
    Extended estimate_;
    Extended error_;
    bool started_ = false;
    // The root lies in [low_, high_] / scale_ (°C), kept for the next call.
    TBigInt low_;
    TBigInt high_;
    TBigInt scale_;
};

} // namespace kelvaro::cli
