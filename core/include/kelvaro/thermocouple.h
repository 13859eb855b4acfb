// Thermocouples: the reference functions E(t) of IEC 60584-1:2013 for the
// types B, E, J, K, N, R, S and T (emf in mV of the measuring junction at
// t °C, the reference junction at 0 °C), and their inverse.
//
// Each type's function is a polynomial for each of two or three ranges of
// temperature, with the standard's coefficients, and for type K from 0 °C
// the term a0·e^(a1·(t − a2)²) besides. A temperature where two ranges meet
// belongs to the lower one (so every type's E(0) is exactly 0; above it the
// functions differ by up to 8e-8 mV). The inverse is the root of these
// functions, never the standard's approximate inverse polynomials.
//
// Every function rises over its type's range except type B's, which falls
// from 0 °C to its least value near 21 °C and is back at 0 mV near 42 °C:
// there an emf at or below 0 mV belongs to two temperatures, so the inverse
// of type B takes only emf above 0 mV.
//
// Two kinds of results: extended values with proven bounds on their error
// (TcEmf, TcTemperature and TcBoundsOf), for speed, and the exact value of
// the function at an exact rational temperature (TcExactEmf), for the
// digits the extended value cannot decide. No routine throws (TcExactEmf
// may throw std::bad_alloc) or keeps mutable state.
#pragma once

#include "kelvaro/exact.h"
#include "kelvaro/extended.h"

#include <optional>
#include <string_view>

namespace kelvaro {

enum class TcType { B, E, J, K, N, R, S, T };

// The type of a letter, either case; nullopt for anything else.
//   TcTypeNamed("k") == TcType::K, TcTypeNamed("Pt") == nullopt
std::optional<TcType> TcTypeNamed(std::string_view name) noexcept;
char TcLetter(TcType type) noexcept;

// Where a type's function is defined, °C, both ends included, as the
// standard writes them and as extended values.
//   TcRangeOf(TcType::K): "-270.0" … "1372.0"
struct TcRange {
    std::string_view lowestText;
    std::string_view highestText;
    Extended lowest;
    Extended highest;
};
TcRange TcRangeOf(TcType type) noexcept;

// E(t) in mV, in extended arithmetic with the coefficients rounded to
// extended, at t in the type's range (outside it: the nearest range's
// polynomial continued). Off from the exact E at this t by at most
// TcBoundsOf(type).emfError.
//   TcEmf(TcType::K, 100) ≈ 4.0962 (the standard's table: 4.096)
Extended TcEmf(TcType type, Extended t) noexcept;

// dE/dt in mV/°C at t, of the range t belongs to.
Extended TcSlope(TcType type, Extended t) noexcept;

// Bounds over the type's whole range, from the coefficients' magnitudes:
// the error of TcEmf (Horner's rounding, the coefficients' rounding, and
// for type K that of e^x and its argument; twice the sum, for margin), the
// largest |dE/dt| and the largest |d²E/dt²|.
struct TcBounds {
    Extended emfError;
    Extended slopeMost;
    Extended curvatureMost;
};
const TcBounds &TcBoundsOf(TcType type) noexcept;

// The temperature (°C) in [lo, hi] at which TcEmf equals emf, for lo < hi
// in the type's range where the function rises (for type B above its least
// value near 21 °C) and emf between TcEmf there (beyond: a temperature near
// the nearer end). Newton steps from the standard's approximate inverse (or
// the chord) inside a bracket that only shrinks, as curve.h's
// TemperatureForRatio, ending where the residual TcEmf(t) − emf as computed
// is within twice the function's error bound or the bracket holds no number
// between its ends; at a meeting of two ranges whose functions differ, an
// emf between their values gives the meeting temperature. The residual at
// the result goes to *residual where given; TcInverseError turns it into a
// bound on the distance to the exact root.
Extended TcTemperature(TcType type, Extended emf, Extended lo, Extended hi,
                       Extended *residual = nullptr) noexcept;

// A proven bound on |t − root| (°C) for t = TcTemperature(type, emf, …)
// with its residual, where emf itself lies within emfError of the exact
// emf: from the residual, the function's error bound and the slope at t,
// by the mean value theorem with the curvature bound (the slope stays
// above half its value within the bound). Returns +infinity where that
// cannot be shown: where the slope is near 0 (type B near 21 °C) or the
// bound reaches a meeting of two ranges.
Extended TcInverseError(TcType type, Extended t, Extended emf, Extended residual,
                        Extended emfError) noexcept;

// The lowest emf (mV) the inverse takes: E at the type's lowest
// temperature, or 0 for type B (taken exclusive there).
Extended TcLowestEmf(TcType type) noexcept;

// The exact E(t) at an exact t in the type's range, enclosed: low <= E <=
// high, with high − low at most 10^-decimals (and low == high wherever E is
// a polynomial, that is, for every type but K from above 0 °C to 1372 °C,
// and for K at t = a2 exactly). The exponential is enclosed by its series
// on integers alone, so the enclosure is the same on every processor.
struct TcEnclosure {
    TRational low;
    TRational high;
};
TcEnclosure TcExactEmf(TcType type, const TRational &t, int decimals);

// The exact dE/dt in mV/°C at an exact t in the type's range, of the range
// t belongs to (as TcSlope), enclosed as TcExactEmf encloses E.
TcEnclosure TcExactSlope(TcType type, const TRational &t, int decimals);

} // namespace kelvaro
