// The cost of one keystroke in the real window: the key event, the change
// handler's cascade and the repaint of what it changed, on the offscreen
// platform. Each iteration is one keystroke followed by the processing of
// the paint it caused; the keystrokes alternate between a digit and
// Backspace so that the text stays the same length. The same keystrokes
// into a bare QLineEdit without handlers, alone in a window of the same
// size, are the baseline: the program prints each keystroke's ratio to it.
#include "kelvaro/Unit1.h"
#include "kelvaro/state.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

std::unique_ptr<kelvaro::TForm1> ShownForm() {
    auto form = std::make_unique<kelvaro::TForm1>();
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()) || !form->Activated()) {
        std::abort();
    }
    QApplication::processEvents();
    return form;
}

// Types a 0 at the end of the field and erases it again, one keystroke per
// iteration, each followed by the repaint it caused.
void AppendAndEraseZero(benchmark::State &state, QLineEdit *edit) {
    bool digit = true;
    for (auto _ : state) {
        if (digit) {
            QTest::keyClick(edit, '0');
        } else {
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        digit = !digit;
        QApplication::processEvents();
    }
}

// Temperature field: 25 <-> 250, one conversion and one output.
void BM_TemperatureKeystroke(benchmark::State &state) {
    auto form = ShownForm();
    QLineEdit *edit = form->LabeledEditT;
    QTest::keyClicks(edit, "25");
    AppendAndEraseZero(state, edit);
    QString rout = form->LabeledEditRout->text();
    benchmark::DoNotOptimize(rout);
}
BENCHMARK(BM_TemperatureKeystroke);

// Type field: 100 <-> 1000, the largest cascade (both conversions, the
// emptied resistance input and the status).
void BM_TypeKeystroke(benchmark::State &state) {
    auto form = ShownForm();
    QTest::keyClicks(form->LabeledEditT, "25");
    QLineEdit *edit = form->LabeledEditPTtyp;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace); // "100"
    AppendAndEraseZero(state, edit);
    benchmark::DoNotOptimize(kelvaro::PtTyp);
}
BENCHMARK(BM_TypeKeystroke);

// The baseline: a QLineEdit with nothing connected, in a plain window.
void BM_BareLineEditKeystroke(benchmark::State &state) {
    QWidget window;
    window.resize(kelvaro::TForm1::kOuterSize);
    auto *edit = new QLineEdit(&window);
    edit->setGeometry(24, 88, 121, 21);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::abort();
    }
    edit->setFocus();
    QTest::keyClicks(edit, "25");
    AppendAndEraseZero(state, edit);
}
BENCHMARK(BM_BareLineEditKeystroke);

// Whether a run ended in an error: Google Benchmark 1.7 flags it as
// error_occurred, later versions as a kind of skipped run.
template <typename Run> bool Failed(const Run &run) {
    if constexpr (requires { run.error_occurred; }) {
        return run.error_occurred;
    } else {
        return run.skipped != decltype(run.skipped){};
    }
}

// Reports as the console does, and keeps each benchmark's CPU time per
// iteration for the ratios (the wall time on a shared machine mostly
// measures the others).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !Failed(run)) {
                times[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
    }
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto bare = reporter.times.find("BM_BareLineEditKeystroke");
    if (bare != reporter.times.end() && bare->second > 0) {
        for (const auto &[name, time] : reporter.times) {
            if (name != bare->first) {
                std::printf("%s: %.2fx a bare QLineEdit keystroke\n", name.c_str(),
                            time / bare->second);
            }
        }
    }
    return 0;
}
