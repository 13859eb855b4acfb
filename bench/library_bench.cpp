// Cost of one conversion through libkelvaro's C interface against the
// core's routine that computes the same value, one value a call: the
// window's r2t (KELVARO_WINDOW) against OhmToTemp, the exact inverse
// (kelvaro_r2t) against the curve's Temperature, and t2r against
// Resistance. The library's part is the call, the range check and the
// caller's floating-point state.
#include "conversion_inputs.h"

#include "kelvaro/kelvaro.h"

#include "kelvaro/cli/convert.h"
#include "kelvaro/sensor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using kelvaro::bench::Resistances;
using kelvaro::bench::Run;
using kelvaro::bench::Temperatures;

kelvaro_sensor *Pt100(unsigned flags) {
    kelvaro_sensor *sensor = nullptr;
    kelvaro_sensor_new(100, KELVARO_IEC60751, nullptr, 0, KELVARO_CELSIUS, flags, &sensor, nullptr);
    return sensor;
}

void BM_OhmToTemp(benchmark::State &state) {
    Run(state, Resistances(), [](double r) { return kelvaro::OhmToTemp(100, r); });
}
BENCHMARK(BM_OhmToTemp);

void BM_kelvaro_r2t_window(benchmark::State &state) {
    kelvaro_sensor *sensor = Pt100(KELVARO_WINDOW);
    Run(state, Resistances(), [&](double r) {
        double t = 0;
        kelvaro_r2t(sensor, r, &t, nullptr);
        return t;
    });
    kelvaro_sensor_free(sensor);
}
BENCHMARK(BM_kelvaro_r2t_window);

void BM_Temperature(benchmark::State &state) {
    const kelvaro::cli::TCurve curve;
    Run(state, Resistances(),
        [&](double r) { return static_cast<double>(kelvaro::cli::Temperature(curve, r)); });
}
BENCHMARK(BM_Temperature);

void BM_kelvaro_r2t(benchmark::State &state) {
    kelvaro_sensor *sensor = Pt100(0);
    Run(state, Resistances(), [&](double r) {
        double t = 0;
        kelvaro_r2t(sensor, r, &t, nullptr);
        return t;
    });
    kelvaro_sensor_free(sensor);
}
BENCHMARK(BM_kelvaro_r2t);

void BM_Resistance(benchmark::State &state) {
    const kelvaro::cli::TCurve curve;
    Run(state, Temperatures(),
        [&](double t) { return static_cast<double>(kelvaro::cli::Resistance(curve, t)); });
}
BENCHMARK(BM_Resistance);

void BM_kelvaro_t2r(benchmark::State &state) {
    kelvaro_sensor *sensor = Pt100(0);
    Run(state, Temperatures(), [&](double t) {
        double r = 0;
        kelvaro_t2r(sensor, t, &r, nullptr);
        return r;
    });
    kelvaro_sensor_free(sensor);
}
BENCHMARK(BM_kelvaro_t2r);

} // namespace

BENCHMARK_MAIN();
