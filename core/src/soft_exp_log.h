// e^x and ln x of the software extended format for finite arguments,
// correctly rounded to nearest (ties to even), subnormal results rounded
// once at their own precision, overflow to infinity. Exp and Log
// (soft_extended.cpp) handle zeros, infinities, NaNs and ln of a negative
// number before they call these.
#pragma once

#include "kelvaro/soft_extended.h"

namespace kelvaro::soft {

// e^x for any finite x.
SoftExtended CorrectlyRoundedExp(const Parts &x);
// ln x for finite x > 0.
SoftExtended CorrectlyRoundedLog(const Parts &x);

} // namespace kelvaro::soft
