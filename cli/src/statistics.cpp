#include "statistics.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace kelvaro::cli {

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kTiny = 1e-300;
constexpr int kMaxTerms = 10000;

// The continued fraction of the regularized incomplete beta function
// (modified Lentz), for x < (a + 1) / (a + b + 2).
double BetaFraction(double a, double b, double x) {
    double c = 1.0;
    double d = 1.0 - (a + b) * x / (a + 1.0);
    d = 1.0 / (std::fabs(d) < kTiny ? kTiny : d);
    double h = d;
    for (int m = 1; m <= kMaxTerms; ++m) {
        const double m2 = 2.0 * m;
        for (const double numerator : {m * (b - m) * x / ((a + m2 - 1.0) * (a + m2)),
                                       -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0))}) {
            d = 1.0 + numerator * d;
            d = 1.0 / (std::fabs(d) < kTiny ? kTiny : d);
            c = 1.0 + numerator / c;
            c = std::fabs(c) < kTiny ? kTiny : c;
            h *= d * c;
        }
        if (std::fabs(d * c - 1.0) < kEpsilon) {
            break;
        }
    }
    return h;
}

// I_x(a, b).
double RegularizedBeta(double a, double b, double x) {
    if (x <= 0.0) {
        return 0.0;
    }
    if (x >= 1.0) {
        return 1.0;
    }
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1.0) / (a + b + 2.0)) {
        return front * BetaFraction(a, b, x) / a;
    }
    return 1.0 - front * BetaFraction(b, a, 1.0 - x) / b;
}

// P(a, x), the regularized lower incomplete gamma function.
double RegularizedGamma(double a, double x) {
    if (x <= 0.0) {
        return 0.0;
    }
    const double front = std::exp(a * std::log(x) - x - std::lgamma(a));
    if (x < a + 1.0) {
        double term = 1.0 / a;
        double sum = term;
        for (int n = 1; n <= kMaxTerms && std::fabs(term) > std::fabs(sum) * kEpsilon; ++n) {
            term *= x / (a + n);
            sum += term;
        }
        return front * sum;
    }
    // The continued fraction of Q(a, x) (modified Lentz).
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i <= kMaxTerms; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        d = 1.0 / (std::fabs(d) < kTiny ? kTiny : d);
        c = b + an / c;
        c = std::fabs(c) < kTiny ? kTiny : c;
        h *= d * c;
        if (std::fabs(d * c - 1.0) < kEpsilon) {
            break;
        }
    }
    return 1.0 - front * h;
}

// The x in [0, ∞) at which the rising function cdf reaches p.
template <typename Cdf> double Quantile(Cdf cdf, double p) {
    double lo = 0.0;
    double hi = 1.0;
    while (cdf(hi) < p) {
        lo = hi;
        hi *= 2.0;
    }
    for (int i = 0; i < 200 && hi - lo > kEpsilon * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (cdf(mid) < p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace

double StudentQuantile(int nu, double coverage) {
    const double n = nu;
    return Quantile([n](double t) { return 1.0 - RegularizedBeta(n / 2.0, 0.5, n / (n + t * t)); },
                    coverage);
}

double ChiSquareQuantile(int nu, double probability) {
    const double a = nu / 2.0;
    return Quantile([a](double x) { return RegularizedGamma(a, x / 2.0); }, probability);
}

} // namespace kelvaro::cli
