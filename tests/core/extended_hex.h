// The bits of a software extended value as text, for the messages of the
// tests that compare bits: sign and exponent, then the significand, in hex.
#pragma once

#include "kelvaro/soft_extended.h"

#include <cstdio>
#include <string>

namespace kelvaro::testing {

inline std::string Hex(SoftExtended soft) {
    char text[48];
    std::snprintf(text, sizeof text, "%04x:%016llx", soft.SignAndExponent(),
                  static_cast<unsigned long long>(soft.Significand()));
    return text;
}

} // namespace kelvaro::testing
