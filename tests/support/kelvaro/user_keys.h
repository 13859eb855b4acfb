// The keys a user types into a number field, for the test and the benchmark
// that act as a user at random: digits most, then separators of both kinds,
// signs, exponent letters, other letters and blanks.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::test {

inline constexpr std::string_view kNumberFieldKeys = "0123456789012345678901234567890123456789"
                                                     "..,,+-eeE  axz$";

// `count` keys drawn from kNumberFieldKeys; pick(n) returns a number below n.
template <class Pick> std::string RandomNumberFieldKeys(unsigned count, Pick &&pick) {
    std::string keys;
    for (unsigned i = 0; i < count; ++i) {
        keys += kNumberFieldKeys[pick(static_cast<unsigned>(kNumberFieldKeys.size()))];
    }
    return keys;
}

} // namespace kelvaro::test
