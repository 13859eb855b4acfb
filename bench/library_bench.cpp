// Cost of one conversion through libkelvaro's C interface against the
// core's routine that computes the same value, one value a call: the
// window's r2t (KELVARO_WINDOW) against OhmToTemp, the exact inverse
// (kelvaro_r2t) against the curve's Temperature, and t2r against
// Resistance. The library's part is the call, the range check, the
// caller's floating-point state and the correct rounding. Then the arrays
// (8192 values, one thread) per value, against the equation as a plain
// loop of doubles (no rounding promised) and against copying the bytes
// that go in and out (8 in, 8 out a value): the memory's bound.
#include "conversion_inputs.h"

#include "kelvaro/kelvaro.h"

#include "kelvaro/cli/convert.h"
#include "kelvaro/sensor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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

// Arrays below the size that two threads share.
constexpr std::size_t kArray = 8192;

std::vector<double> Spread(const std::vector<double> &values) {
    std::vector<double> spread(kArray);
    for (std::size_t i = 0; i < kArray; ++i) {
        spread[i] = values[(i * 7919) % values.size()];
    }
    return spread;
}

template <typename F> void RunArray(benchmark::State &state, const std::vector<double> &in, F f) {
    std::vector<double> out(in.size());
    for (auto _ : state) {
        f(in.data(), out.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

void BM_kelvaro_t2r_array(benchmark::State &state) {
    kelvaro_sensor *sensor = Pt100(0);
    RunArray(state, Spread(Temperatures()), [&](const double *t, double *r, std::size_t n) {
        kelvaro_t2r_array(sensor, t, r, n, nullptr);
    });
    kelvaro_sensor_free(sensor);
}
BENCHMARK(BM_kelvaro_t2r_array);

void BM_kelvaro_r2t_array(benchmark::State &state) {
    kelvaro_sensor *sensor = Pt100(0);
    RunArray(state, Spread(Resistances()), [&](const double *r, double *t, std::size_t n) {
        kelvaro_r2t_array(sensor, r, t, n, nullptr);
    });
    kelvaro_sensor_free(sensor);
}
BENCHMARK(BM_kelvaro_r2t_array);

void BM_plain_polynomial(benchmark::State &state) {
    constexpr double a = 3.9083e-3;
    constexpr double b = -5.775e-7;
    constexpr double c = -4.183e-12;
    RunArray(state, Spread(Temperatures()), [](const double *t, double *r, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const double x = t[i];
            const double below = x < 0 ? c * (x - 100) * x * x * x : 0.0;
            r[i] = 100 * (1 + a * x + b * x * x + below);
        }
    });
}
BENCHMARK(BM_plain_polynomial);

// 16 bytes a value over an array too large for the caches.
void BM_copy_16_bytes_a_value(benchmark::State &state) {
    const std::vector<double> in(1 << 23, 1.0);
    std::vector<double> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size() * sizeof(double));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_copy_16_bytes_a_value);

} // namespace

BENCHMARK_MAIN();
