// What the conversion benchmarks share: the inputs a user types, and the
// loop that runs a conversion over them one value a call.
#pragma once

#include "kelvaro/sensor.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace kelvaro::bench {

// Temperatures a user types: -200 to 850 °C in steps of 0.1 °C.
inline std::vector<double> Temperatures() {
    std::vector<double> values;
    for (int tenths = -2000; tenths <= 8500; ++tenths) {
        values.push_back(tenths / 10.0);
    }
    return values;
}

// The resistances of those temperatures for Pt100.
inline std::vector<double> Resistances() {
    std::vector<double> values;
    for (double t : Temperatures()) {
        values.push_back(TempToOhm(100, t));
    }
    return values;
}

// f over the inputs, one a call, round and round.
template <typename F> void Run(benchmark::State &state, const std::vector<double> &inputs, F f) {
    std::size_t i = 0;
    for (auto _ : state) {
        auto result = f(inputs[i]);
        benchmark::DoNotOptimize(result);
        i = i + 1 == inputs.size() ? 0 : i + 1;
    }
}

} // namespace kelvaro::bench
