// The two quantiles a fit's uncertainty needs: Student's t for the
// coverage factor of an uncertainty taken from the scatter, and the
// χ² quantile that tells whether points scatter more than their stated
// uncertainties explain. Computed in double from the regularized
// incomplete beta and gamma functions (continued fractions and series to
// the double's resolution); a quantile is found by bisection on the
// distribution function, to far below the digits written.
#pragma once

namespace kelvaro::cli {

// The coverage probability of an expanded uncertainty, 95.45 %: that of
// k = 2 for a normal distribution.
inline constexpr double kCoverage = 0.9545;

// t such that P(|T| <= t) = coverage for Student's t with nu >= 1 degrees
// of freedom.
//   StudentQuantile(1, 0.9545) ≈ 13.97,  StudentQuantile(10, 0.9545) ≈ 2.28
double StudentQuantile(int nu, double coverage);

// x such that P(X <= x) = probability for χ² with nu >= 1 degrees of
// freedom.
//   ChiSquareQuantile(1, 0.95) ≈ 3.841,  ChiSquareQuantile(10, 0.95) ≈ 18.307
double ChiSquareQuantile(int nu, double probability);

} // namespace kelvaro::cli
