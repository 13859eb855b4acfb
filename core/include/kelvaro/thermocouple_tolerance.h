// The tolerance classes of thermocouples in IEC 60584-1:2013 (its table of
// tolerance classes, reference junction at 0 °C): for each type up to three
// classes, each with the temperatures (°C, both ends included) over which
// a thermocouple of that class keeps within its tolerance, and the
// tolerance there.
//
// The standard writes each class as two ranges of temperature, a fixed
// tolerance in one and a tolerance proportional to |t| in the other (for
// types R and S class 1, 1 + 0.003·(t − 1100) °C), meeting where the two
// are equal (375 °C for ±1.5 °C or ±0.004·|t|), or at the meeting rounded
// to a whole degree (333 °C for ±2.5 °C or ±0.0075·|t|, whose values meet
// at 333⅓ °C). The tolerance is taken as the greater of the two, which is
// the standard's value in both ranges and does not dip by 0.0025 °C
// between 333 and 333⅓ °C.
//
// The classes, °C (tolerance: the greater of the two):
//   T     1: −40…350, 0.5 or 0.004·|t|     2: −40…350, 1 or 0.0075·|t|
//         3: −200…40, 1 or 0.015·|t|
//   E     1: −40…800, 1.5 or 0.004·|t|     2: −40…900, 2.5 or 0.0075·|t|
//         3: −200…40, 2.5 or 0.015·|t|
//   J     1: −40…750, 1.5 or 0.004·|t|     2: −40…750, 2.5 or 0.0075·|t|
//   K, N  1: −40…1000, 1.5 or 0.004·|t|    2: −40…1200, 2.5 or 0.0075·|t|
//         3: −200…40, 2.5 or 0.015·|t|
//   R, S  1: 0…1600, 1 or 1 + 0.003·(t − 1100)
//         2: 0…1600, 1.5 or 0.0025·|t|
//   B     2: 600…1700, 0.0025·|t|          3: 600…1700, 4 or 0.005·|t|
#pragma once

#include "kelvaro/exact.h"
#include "kelvaro/extended.h"
#include "kelvaro/thermocouple.h"

#include <optional>
#include <string_view>

namespace kelvaro {

// A class of one type: tolerance ±max(fixed, slope·|t| + offset) °C, valid
// from lowest to highest °C; the numbers as the standard writes them and as
// extended values.
struct TcToleranceClass {
    TcType type;
    int number; // 1, 2 or 3
    std::string_view fixedText;
    std::string_view slopeText;
    std::string_view offsetText;
    std::string_view lowestText;
    std::string_view highestText;
    Extended fixed;
    Extended slope;
    Extended offset;
    Extended lowest;
    Extended highest;
};

// Class 1, 2 or 3 of a type; nullopt where the standard gives the type no
// such class (type B class 1, types J, R and S class 3) or for any other
// number.
//   TcClassOf(TcType::K, 1)->highestText == "1000", TcClassOf(TcType::J, 3) == nullopt
std::optional<TcToleranceClass> TcClassOf(TcType type, int number) noexcept;

// The tolerance in °C at t (°C), anywhere: inside the class's range or not.
//   TcToleranceCelsius(K class 1, 100) == 1.5, (…, 500) == 2, (…, -300) == 1.5
Extended TcToleranceCelsius(const TcToleranceClass &cls, Extended t) noexcept;

// The same exactly at an exact t.
TRational TcExactToleranceCelsius(const TcToleranceClass &cls, const TRational &t);

// Whether t (°C) lies in the class's range, ends included.
bool TcClassCovers(const TcToleranceClass &cls, Extended t) noexcept;

} // namespace kelvaro
