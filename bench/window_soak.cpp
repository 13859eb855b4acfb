// A long day at the window: the real window (offscreen by default) driven
// through a million keystrokes of the kinds a user makes - digits, signs,
// separators, letters and blanks typed at the end, at the front or over
// the whole text of the inputs; Backspace and Delete; cut and paste of short
// and very long texts; "nach Ri"; new sensor types - with the resident
// memory sampled every 10,000 keystrokes. After the first 100,000 the
// memory may grow by at most 1 MiB; the program says so and exits non-zero
// if it does not hold. Usage: window_soak [keystrokes]   (default 1000000)
#include "kelvaro/Unit1.h"
#include "kelvaro/guard.h"
#include "kelvaro/user_keys.h"
#include "resident.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr long kSampleEvery = 10000;
constexpr long kWarmUp = 100000;
constexpr double kAllowedGrowthMiB = 1.0;

long overflowReports = 0;
void CountReport(std::string_view) {
    ++overflowReports;
}

class Driver {
public:
    explicit Driver(kelvaro::TForm1 &form) : form_(form) {}

    long keystrokes = 0;

    // One action of a few keystrokes, chosen as a user might.
    void Act() {
        const unsigned kind = Pick(100);
        if (kind < 30) {
            Type(Input(), Keys(1 + Pick(4)), Qt::Key_End);
        } else if (kind < 36) {
            Type(Input(), Keys(1 + Pick(2)), Qt::Key_Home);
        } else if (kind < 50) {
            Type(Input(), Keys(1 + Pick(6)), Qt::Key_A);
        } else if (kind < 60) {
            Erase(Input(), Pick(3) == 0 ? Qt::Key_Delete : Qt::Key_Backspace, 1 + Pick(3));
        } else if (kind < 64) {
            Key(Input(), Qt::Key_A, Qt::ControlModifier);
            Key(lastEdit_, Qt::Key_X, Qt::ControlModifier);
        } else if (kind < 72) {
            QApplication::clipboard()->setText(QString::fromLatin1(PasteText()));
            QLineEdit *edit = Input();
            Key(edit, Pick(2) == 0 ? Qt::Key_A : Qt::Key_End,
                Pick(2) == 0 ? Qt::ControlModifier : Qt::NoModifier);
            Key(edit, Qt::Key_V, Qt::ControlModifier);
        } else if (kind < 82) {
            QTest::mouseClick(form_.ButtonNachR, Qt::LeftButton);
            Counted();
        } else {
            Type(form_.LabeledEditPTtyp, TypeText(), Qt::Key_A);
        }
    }

private:
    unsigned Pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

    QLineEdit *Input() {
        const unsigned pick = Pick(10);
        lastEdit_ = pick == 0   ? form_.LabeledEditPTtyp
                    : pick <= 5 ? static_cast<QLineEdit *>(form_.LabeledEditT)
                                : form_.LabeledEditR;
        return lastEdit_;
    }

    std::string Keys(unsigned count) {
        return kelvaro::test::RandomNumberFieldKeys(count, [this](unsigned n) { return Pick(n); });
    }

    std::string TypeText() {
        static const char *const kTexts[] = {"100",  "500", "1000", "0500", "$1F4", "0x3E8",
                                             "+100", "200", "999",  "-5",   "abc",  "10"};
        return kTexts[Pick(std::size(kTexts))];
    }

    std::string PasteText() {
        static const char *const kShort[] = {"25",    "-200",  "850",    "138.51", "138,51",
                                             "1e400", "2e308", "1e-400", " 42 ",   "-0"};
        if (Pick(2) == 0) {
            return kShort[Pick(std::size(kShort))];
        }
        std::string text(100 + Pick(2900), '0');
        for (std::size_t i = 0; i < text.size(); i += 7) {
            text[i] = "0123456789.,e- "[Pick(15)];
        }
        return text;
    }

    void Counted() {
        ++keystrokes;
        QApplication::processEvents();
    }

    void Key(QLineEdit *edit, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(edit, key, modifiers);
        Counted();
    }

    // Types `keys` at the end, at the front (Home) or over the whole text
    // (Ctrl+A).
    void Type(QLineEdit *edit, const std::string &keys, Qt::Key place) {
        edit->setFocus();
        Key(edit, place, place == Qt::Key_A ? Qt::ControlModifier : Qt::NoModifier);
        for (const char c : keys) {
            QTest::keyClick(edit, c);
            Counted();
        }
    }

    void Erase(QLineEdit *edit, Qt::Key key, unsigned count) {
        edit->setFocus();
        Key(edit, key == Qt::Key_Backspace ? Qt::Key_End : Qt::Key_Home);
        for (unsigned i = 0; i < count; ++i) {
            Key(edit, key);
        }
    }

    kelvaro::TForm1 &form_;
    QLineEdit *lastEdit_ = nullptr;
    std::mt19937 random_{14};
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const long total = argc > 1 ? std::atol(argv[1]) : 1000000;
    kelvaro::rtl::SetExceptionReporter(&CountReport);

    kelvaro::TForm1 form;
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form) || !form.Activated()) {
        std::fprintf(stderr, "the window did not become active\n");
        return 2;
    }

    Driver driver(form);
    QElapsedTimer clock;
    clock.start();
    std::vector<double> samples{ResidentMiB()};
    std::printf("keystrokes  resident MiB\n%10d  %6.2f\n", 0, samples.back());
    long nextSample = kSampleEvery;
    while (driver.keystrokes < total) {
        driver.Act();
        if (driver.keystrokes >= nextSample) {
            samples.push_back(ResidentMiB());
            std::printf("%10ld  %6.2f\n", driver.keystrokes, samples.back());
            std::fflush(stdout);
            nextSample += kSampleEvery;
        }
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf("%ld keystrokes in %.1f s (%.1f us each), %ld overflow reports\n",
                driver.keystrokes, seconds, seconds * 1e6 / static_cast<double>(driver.keystrokes),
                overflowReports);

    const std::size_t warm = static_cast<std::size_t>(kWarmUp / kSampleEvery);
    if (samples.size() <= warm + 1) {
        std::printf("too few keystrokes to judge the growth after the first %ld\n", kWarmUp);
        return 0;
    }
    const double after = *std::max_element(samples.begin() + warm, samples.end());
    const double growth = after - samples[warm];
    std::printf("resident after %ld keystrokes %.2f MiB, highest later %.2f MiB: growth %.2f MiB "
                "(allowed %.1f MiB)\n",
                kWarmUp, samples[warm], after, growth, kAllowedGrowthMiB);
    return growth <= kAllowedGrowthMiB ? 0 : 1;
}
