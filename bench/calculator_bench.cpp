// The window's rules without the window: the worked sequence's keystrokes
// (activation, 100 as the type, 25 °C, "nach Ri", 500 as the type) run on a
// TCalculator, the cascade and the number rules only, no widgets.
#include "kelvaro/calculator.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void WorkedSequenceOnTheModel(benchmark::State &state) {
    const kelvaro::NumberFormatSettings format;
    for (auto _ : state) {
        std::int32_t ptTyp = 0;
        kelvaro::TCalculator model(ptTyp, format);
        model.Activate();
        for (const char *text : {"1", "10", "100"}) {
            model.Edit(kelvaro::TField::PTtyp, text);
        }
        for (const char *text : {"2", "25"}) {
            model.Edit(kelvaro::TField::T, text);
        }
        model.ClickNachR();
        for (const char *text : {"5", "50", "500"}) {
            model.Edit(kelvaro::TField::PTtyp, text);
        }
        benchmark::DoNotOptimize(model.Text(kelvaro::TField::Rout).data());
    }
}
BENCHMARK(WorkedSequenceOnTheModel);

} // namespace
