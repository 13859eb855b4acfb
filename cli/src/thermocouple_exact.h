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
// the meeting temperature. The emf must lie in the inverse's range.
TBigInt RoundedTcTemperature(TcType type, TUnit unit, const TRational &emf,
                             const std::optional<TRational> &junction, Extended estimate,
                             Extended error, int digits);

} // namespace kelvaro::cli
