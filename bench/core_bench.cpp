// Cost of one conversion, in extended precision as the program runs it and,
// as the baseline, the same equation evaluated plainly in double precision.
#include "conversion_inputs.h"

#include "kelvaro/sensor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using kelvaro::bench::Resistances;
using kelvaro::bench::Run;
using kelvaro::bench::Temperatures;

double PlainTempToOhm(double r0, double t) {
    constexpr double a = 3.9083e-3, b = -5.775e-7, c = -4.183e-12;
    double p = 1 + a * t + b * t * t;
    if (t < 0) {
        p += c * (t - 100) * t * t * t;
    }
    return std::round(r0 * p * 100) / 100;
}

double PlainOhmToTemp(double r0, double r) {
    constexpr double a = 3.9083e-3, b = -5.775e-7;
    double t = (-r0 * a + std::sqrt(r0 * a * r0 * a - 4 * r0 * b * (r0 - r))) / (2 * r0 * b);
    if (r < r0) {
        t += std::pow(std::fabs(t), 3.5) / 4.86e7;
    }
    return t;
}

void BM_TempToOhm(benchmark::State &state) {
    Run(state, Temperatures(), [](double t) { return kelvaro::TempToOhm(100, t); });
}
BENCHMARK(BM_TempToOhm);

void BM_PlainDoubleTempToOhm(benchmark::State &state) {
    Run(state, Temperatures(), [](double t) { return PlainTempToOhm(100, t); });
}
BENCHMARK(BM_PlainDoubleTempToOhm);

void BM_OhmToTemp(benchmark::State &state) {
    const std::vector<double> inputs = Resistances();
    Run(state, inputs, [](double r) { return kelvaro::OhmToTemp(100, r); });
}
BENCHMARK(BM_OhmToTemp);

void BM_PlainDoubleOhmToTemp(benchmark::State &state) {
    Run(state, Resistances(), [](double r) { return PlainOhmToTemp(100, r); });
}
BENCHMARK(BM_PlainDoubleOhmToTemp);

} // namespace
