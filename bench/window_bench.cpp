// The cost of one keystroke in the real window: the key event, the change
// handler's cascade and the repaint of what it changed, on the offscreen
// platform. Each iteration is one keystroke followed by the processing of
// the paint it caused; the keystrokes alternate between a digit and
// Backspace so that the text stays the same length.
#include "kelvaro/Unit1.h"
#include "kelvaro/state.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<kelvaro::TForm1> ShownForm() {
    auto form = std::make_unique<kelvaro::TForm1>();
    form->show();
    QApplication::setActiveWindow(form.get());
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
    benchmark::DoNotOptimize(form->LabeledEditRout->text());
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

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
