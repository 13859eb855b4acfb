// Cost of the number text rules next to the C library on the same inputs:
// TextToNumber against strtod, NumberToFixedText against snprintf("%.2f")
// (both producing a std::string), TextToInteger against strtol. The inputs
// are what the window reads and writes: temperatures typed with up to two
// decimals, and the resistances written for them. The C library runs in the
// C locale here; the program itself never calls it for numbers.
#include "kelvaro/numtext.h"
#include "kelvaro/sensor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Temperatures from -200 to 850 °C in steps of 0.01 °C, as typed.
const std::vector<std::string> &TypedTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        for (int hundredths = -20000; hundredths <= 85000; hundredths += 7) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", hundredths / 100.0);
            out.emplace_back(text);
        }
        return out;
    }();
    return texts;
}

// The Pt100 resistances of those temperatures.
const std::vector<double> &Resistances() {
    static const std::vector<double> values = [] {
        std::vector<double> out;
        for (const std::string &text : TypedTexts()) {
            out.push_back(kelvaro::TempToOhm(100, std::strtod(text.c_str(), nullptr)));
        }
        return out;
    }();
    return values;
}

const std::vector<std::string> &TypeTexts() {
    static const std::vector<std::string> texts = {"100", "500", "1000", "10", "1", "$3E8"};
    return texts;
}

template <typename T, typename F>
void Run(benchmark::State &state, const std::vector<T> &inputs, F f) {
    std::size_t i = 0;
    for (auto _ : state) {
        auto result = f(inputs[i]);
        benchmark::DoNotOptimize(result);
        i = i + 1 == inputs.size() ? 0 : i + 1;
    }
}

void BM_TextToNumber(benchmark::State &state) {
    Run(state, TypedTexts(),
        [](const std::string &text) { return kelvaro::TextToNumber(text, 0, {}); });
}
BENCHMARK(BM_TextToNumber);

void BM_Strtod(benchmark::State &state) {
    Run(state, TypedTexts(),
        [](const std::string &text) { return std::strtod(text.c_str(), nullptr); });
}
BENCHMARK(BM_Strtod);

void BM_NumberToFixedText(benchmark::State &state) {
    Run(state, Resistances(),
        [](double value) { return kelvaro::NumberToFixedText(value, 5, 2, {}); });
}
BENCHMARK(BM_NumberToFixedText);

void BM_SnprintfFixed2(benchmark::State &state) {
    Run(state, Resistances(), [](double value) {
        char text[64];
        const int length = std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text, static_cast<std::size_t>(length));
    });
}
BENCHMARK(BM_SnprintfFixed2);

void BM_TextToInteger(benchmark::State &state) {
    Run(state, TypeTexts(),
        [](const std::string &text) { return kelvaro::TextToInteger(text, 0); });
}
BENCHMARK(BM_TextToInteger);

void BM_Strtol(benchmark::State &state) {
    Run(state, TypeTexts(),
        [](const std::string &text) { return std::strtol(text.c_str(), nullptr, 0); });
}
BENCHMARK(BM_Strtol);

} // namespace
