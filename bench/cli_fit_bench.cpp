// kelvaro-cli fit: the least-squares fit of 10,000 calibration points from
// -200 to 850 °C (with C), and the judgement against the IEC 60751 classes
// that the command writes after it.
#include "kelvaro/cli/fit.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using kelvaro::operator""_x;

using namespace kelvaro::cli;

std::vector<TCalibrationPoint> Points() {
    std::vector<TCalibrationPoint> points;
    const TCurve curve{100.0123_x, {3.9092e-3_x, -5.7801e-7_x, -4.27e-12_x}};
    for (int i = 0; i < 10000; ++i) {
        const kelvaro::Extended t = -200.0_x + i * 0.105_x;
        // A deterministic ±1 mΩ of noise.
        const kelvaro::Extended noise = ((i * 7919) % 2001 - 1000) * 1e-6_x;
        points.push_back({t, Resistance(curve, t) + noise});
    }
    return points;
}

void BM_Fit10000(benchmark::State &state) {
    const std::vector<TCalibrationPoint> points = Points();
    for (auto _ : state) {
        auto fit = FitCurve(points);
        benchmark::DoNotOptimize(fit);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_Fit10000)->Unit(benchmark::kMillisecond);

void BM_Judge(benchmark::State &state) {
    const std::vector<TCalibrationPoint> points = Points();
    const TFit fit = FitCurve(points);
    for (auto _ : state) {
        auto conformity = Judge(fit.curve, -200, 850, points, &fit, {});
        benchmark::DoNotOptimize(conformity);
    }
}
BENCHMARK(BM_Judge)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
