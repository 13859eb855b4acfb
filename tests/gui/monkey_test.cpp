// A monkey at the calculator window: thousands of random user actions from
// fixed seeds (keys typed at the end or the front of a field, Backspace and
// Delete, select-all and type over, cut, long pastes, "nach Ri", new sensor
// types, keys at the read-only outputs). After every key the window and the
// window's model (TCalculator, driven with the same edits) are each compared
// with the rules: the five fields, the status, the type and the error
// reports.
//
// The rules are stated here on their own, as what each user action does to
// the window's state, in the words of the window's description (the
// emptied resistance input, the erased type, the suspended conversions, the
// overflow that stops before the status): not as handlers that call one
// another, so that a fault in the model's cascade shows as a difference. A
// divergence prints the seed and every action up to it.
//
// KELVARO_MONKEY_SEED=<n> runs that one seed, KELVARO_MONKEY_ACTIONS=<n>
// changes the number of actions per seed.
#include "kelvaro/Unit1.h"
#include "kelvaro/calculator.h"
#include "kelvaro/exitprocs.h"
#include "kelvaro/extended.h"
#include "kelvaro/guard.h"
#include "kelvaro/numtext.h"
#include "kelvaro/sensor.h"
#include "kelvaro/state.h"
#include "kelvaro/user_keys.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kelvaro;

namespace {

// ---- The rules ------------------------------------------------------------------

// The fields in the order of TField.
enum Field { kTyp, kT, kR, kRout, kTout };

const char *const kFieldNames[kFieldCount] = {"LabeledEditPTtyp", "LabeledEditT", "LabeledEditR",
                                              "LabeledEditRout", "LabeledEditTout"};

// The window's state and what each action of the user does to it. Texts are
// Latin-1 bytes, as the number rules read them.
class WindowRules {
public:
    explicit WindowRules(NumberFormatSettings format) : format_(format) {}

    std::string text[kFieldCount];
    std::string status = "LabelPTok";
    std::int32_t type = 0;
    std::vector<std::string> reports;

    // The first activation selects Pt1000: "1000" in the type field (a
    // change of the type text, when the field held another one), and the
    // new type applied once more.
    void Activate() {
        Event([this] {
            if (text[kTyp] != "1000") {
                text[kTyp] = "1000";
                Event([this] { TypeTextChanged(); });
            }
            TypeTextChanged();
        });
    }

    // The user's edit left `after` in the field; every edit counts, also one
    // that leaves the text as it was.
    void Edited(Field field, const std::string &after) {
        text[field] = after;
        if (field == kTyp) {
            Event([this] { TypeTextChanged(); });
        } else if (field == kT || field == kR) {
            Event([this, field] { InputChanged(field); });
        }
    }

    // "nach Ri" copies the resistance output's text into the resistance
    // input; a copy that changes the input converts it.
    void NachRi() {
        if (text[kR] != text[kRout]) {
            text[kR] = text[kRout];
            Event([this] { InputChanged(kR); });
        }
    }

private:
    static bool Valid(std::int32_t r0) { return r0 == 100 || r0 == 500 || r0 == 1000; }

    // An exception ends the event and is reported once.
    template <class Work> void Event(Work work) {
        try {
            work();
        } catch (const std::exception &error) {
            reports.emplace_back(error.what());
        }
    }

    // With a valid type, an input shows its conversion in its output (the
    // temperature's resistance, the resistance's temperature); storing a
    // huge value throws before the output changes. With an invalid type
    // the conversions are suspended.
    void InputChanged(Field input) {
        if (!Valid(type)) {
            return;
        }
        const double value = StoreDouble(TextToNumber(text[input], 0, format_));
        const double result = input == kT ? TempToOhm(type, value) : OhmToTemp(type, value);
        text[input == kT ? kRout : kTout] = NumberToFixedText(result, 5, 2, format_);
    }

    // Every change of the type text empties the resistance input, which
    // under the previous valid type shows -999.00 for the emptied input. A
    // type below 0 or above 1000 is erased: the type becomes 0, nothing is
    // converted and the status says "PT-Typ falsch". Otherwise the type is
    // stored and, when valid, the temperature input is converted for it
    // (an overflow stops here, before the emptied resistance input is
    // converted and before the status is set) and then the resistance input.
    void TypeTextChanged() {
        if (!text[kR].empty()) {
            text[kR].clear();
            InputChanged(kR);
        }
        const std::int32_t typed = TextToInteger(text[kTyp], 0);
        if (typed < 0 || typed > 1000) {
            text[kTyp].clear();
            type = 0;
            status = "PT-Typ falsch";
            return;
        }
        type = typed;
        InputChanged(kT);
        InputChanged(kR);
        status = Valid(type) ? "ok" : "PT-Typ falsch";
    }

    NumberFormatSettings format_;
};

std::vector<std::string> reported;
void RecordReport(std::string_view message) {
    reported.emplace_back(message);
}

// ---- The monkey ----------------------------------------------------------------

class Monkey {
public:
    Monkey(std::uint64_t seed, TForm1 &form)
        : seed_(seed), random_(seed), form_(form), rules_(NumberFormat()),
          modelFormat_(NumberFormat()), model_(modelType_, modelFormat_, ModelEvents()) {
        for (int i = 0; i < kFieldCount; ++i) {
            edits_[i] = form.findChild<QLineEdit *>(QString::fromLatin1(kFieldNames[i]));
        }
        status_ = form.findChild<QLabel *>(QStringLiteral("LabelPTok"));
        nachRi_ = form.findChild<QPushButton *>(QStringLiteral("ButtonNachR"));
    }

    // Compares the window and the model with the rules; false (and a
    // report) on the first difference.
    bool Agrees() {
        ++checks_;
        if (rules_.status == "ok") {
            ++validChecks_;
        }
        QStringList differences;
        for (int i = 0; i < kFieldCount; ++i) {
            const QString expected = QString::fromLatin1(rules_.text[i]);
            if (edits_[i]->text() != expected) {
                differences << QStringLiteral("%1 is \"%2\", the rules say \"%3\"")
                                   .arg(kFieldNames[i], Shorten(edits_[i]->text()),
                                        Shorten(expected));
            }
            const std::string &modelText = model_.Text(static_cast<TField>(i));
            if (modelText != rules_.text[i]) {
                differences << QStringLiteral("the model's %1 is \"%2\", the rules say \"%3\"")
                                   .arg(kFieldNames[i], Shorten(modelText), Shorten(expected));
            }
        }
        const QString status = QString::fromLatin1(rules_.status);
        if (status_->text() != status || model_.Status() != rules_.status) {
            differences << QStringLiteral("LabelPTok is \"%1\", the model's \"%2\", the rules say "
                                          "\"%3\"")
                               .arg(status_->text(), QString::fromLatin1(model_.Status()), status);
        }
        if (PtTyp != rules_.type || model_.Type() != rules_.type) {
            differences << QStringLiteral("PtTyp is %1, the model's %2, the rules say %3")
                               .arg(PtTyp)
                               .arg(model_.Type())
                               .arg(rules_.type);
        }
        if (reported != rules_.reports || modelReports_ != rules_.reports) {
            differences << QStringLiteral("%1 error reports, the model %2, the rules %3")
                               .arg(reported.size())
                               .arg(modelReports_.size())
                               .arg(rules_.reports.size());
        }
        if (differences.isEmpty()) {
            return true;
        }
        QString report = QStringLiteral("Seed %1 diverges after action %2:\n  %3\nActions:\n")
                             .arg(seed_)
                             .arg(actions_.size())
                             .arg(differences.join(QStringLiteral("\n  ")));
        for (qsizetype i = 0; i < actions_.size(); ++i) {
            report += QStringLiteral("%1: %2\n").arg(i + 1).arg(actions_[i]);
        }
        qWarning().noquote() << report;
        return false;
    }

    bool Start() {
        actions_ << QStringLiteral("first activation");
        form_.show();
        form_.activateWindow();
        if (!QTest::qWaitForWindowActive(&form_)) {
            return false;
        }
        rules_.Activate();
        model_.Activate();
        return Agrees();
    }

    // One random action, checked after each of its keys.
    bool Step() {
        const unsigned kind = Pick(100);
        if (kind < 28) {
            return TypeKeys(PickInput(), PickKeys(1 + Pick(4)), Place::End);
        } else if (kind < 34) {
            return TypeKeys(PickInput(), PickKeys(1 + Pick(2)), Place::Front);
        } else if (kind < 48) {
            return TypeKeys(PickInput(), PickKeys(1 + Pick(6)), Place::OverAll);
        } else if (kind < 58) {
            return Erase(PickInput(), Pick(3) == 0 ? Qt::Key_Delete : Qt::Key_Backspace,
                         1 + Pick(3));
        } else if (kind < 62) {
            return CutAll(PickInput());
        } else if (kind < 72) {
            return Paste(PickInput(), PickPasteText(), Pick(2) == 0);
        } else if (kind < 82) {
            return ClickNachRi();
        } else if (kind < 96) {
            return TypeKeys(kTyp, PickTypeText(), Place::OverAll);
        } else {
            return TypeKeys(Pick(2) == 0 ? kRout : kTout, PickKeys(1 + Pick(3)), Place::End);
        }
    }

    // What the run went through, for the test log.
    QString Summary() const {
        return QStringLiteral("seed %1: %2 actions, %3 checks (%4 with a valid type), %5 "
                              "overflow reports")
            .arg(seed_)
            .arg(actions_.size())
            .arg(checks_)
            .arg(validChecks_)
            .arg(rules_.reports.size());
    }

private:
    enum class Place { End, Front, OverAll };

    unsigned Pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

    // Mostly the temperature and resistance inputs: most keys make the type
    // invalid, and an invalid type suspends both conversions.
    Field PickInput() {
        const unsigned pick = Pick(10);
        return pick == 0 ? kTyp : pick <= 5 ? kT : kR;
    }

    std::string PickKeys(unsigned count) {
        return kelvaro::test::RandomNumberFieldKeys(count, [this](unsigned n) { return Pick(n); });
    }

    // Valid types three times in four, in several spellings.
    std::string PickTypeText() {
        static const char *const kValid[] = {"100",  "500",  "1000",  "100",  "500", "1000",
                                             "0500", "$1F4", "0x3E8", "+100", " 500"};
        static const char *const kInvalid[] = {"100 ", "200", "999", "2000", "-5", "1001",
                                               "0",    "abc", "-",   "1e3",  "10", "50"};
        return Pick(4) != 0 ? kValid[Pick(std::size(kValid))] : kInvalid[Pick(std::size(kInvalid))];
    }

    // Short number texts and long texts: runs of digits, zeros before a
    // number, huge and tiny exponents, blanks and tabs, Latin-1 letters.
    std::string PickPasteText() {
        static const char *const kShort[] = {"25",
                                             "-200",
                                             "850",
                                             "138.51",
                                             "138,51",
                                             "1e400",
                                             "2e308",
                                             "1e-400",
                                             "1e5000",
                                             " 42 ",
                                             "\t25",
                                             "25\t",
                                             "1,000.5",
                                             "INF",
                                             "NAN",
                                             "+.5e+2",
                                             "3905",
                                             "1e0500",
                                             "\xB0"
                                             "C",
                                             "\xFC"
                                             "ber",
                                             "-0",
                                             ".",
                                             "e5",
                                             "1E"};
        const unsigned kind = Pick(4);
        if (kind < 2) {
            return kShort[Pick(std::size(kShort))];
        }
        const unsigned length = 100 + Pick(kind == 2 ? 400 : 2900);
        std::string text;
        if (kind == 2) {
            text.assign(length, '0');
            text += std::to_string(Pick(1000));
        } else {
            static const std::string kMix = "0123456789.,e- \t";
            for (unsigned i = 0; i < length; ++i) {
                text += i % 7 == 0 ? kMix[Pick(static_cast<unsigned>(kMix.size()))]
                                   : static_cast<char>('0' + Pick(10));
            }
        }
        return text;
    }

    static QString Shorten(const QString &text) {
        if (text.size() <= 40) {
            return text;
        }
        return text.left(20) + QStringLiteral("…(%1 characters)…").arg(text.size()) +
               text.right(12);
    }
    static QString Shorten(const std::string &text) { return Shorten(QString::fromLatin1(text)); }

    void Record(const QString &action) { actions_ << action; }

    // The user's edit, told to the rules and to the model.
    void Edited(Field field, const std::string &after) {
        rules_.Edited(field, after);
        model_.Edit(static_cast<TField>(field), after);
    }

    TCalculator::Events ModelEvents() {
        TCalculator::Events events;
        events.error = [this](std::string_view message) { modelReports_.emplace_back(message); };
        return events;
    }

    QLineEdit *Focus(Field field) {
        QLineEdit *edit = edits_[field];
        edit->setFocus(Qt::MouseFocusReason);
        return edit;
    }

    bool TypeKeys(Field field, const std::string &keys, Place place) {
        static const char *const kPlaces[] = {"at the end of", "at the front of", "over all of"};
        Record(QStringLiteral("type \"%1\" %2 %3")
                   .arg(QString::fromLatin1(keys), kPlaces[static_cast<int>(place)],
                        kFieldNames[field]));
        QLineEdit *edit = Focus(field);
        const bool output = field == kRout || field == kTout;
        bool selected = false;
        std::size_t cursor = 0; // where the next key goes, typing at the front
        if (place == Place::OverAll) {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            selected = !rules_.text[field].empty();
        } else {
            QTest::keyClick(edit, place == Place::End ? Qt::Key_End : Qt::Key_Home);
        }
        for (const char key : keys) {
            QTest::keyClick(edit, key);
            if (!output) {
                std::string after = rules_.text[field];
                if (selected) {
                    after.clear();
                    selected = false;
                }
                if (place == Place::Front) {
                    after.insert(after.begin() + static_cast<std::ptrdiff_t>(cursor++), key);
                } else {
                    after += key;
                }
                Edited(field, after);
            }
            if (!Agrees()) {
                return false;
            }
            // After an edit of the type field the cursor stays at the end of
            // what was typed, even when the handler erased the field.
            if (place == Place::Front && rules_.text[field].empty()) {
                place = Place::End;
            }
        }
        return true;
    }

    bool Erase(Field field, Qt::Key key, unsigned count) {
        const bool backspace = key == Qt::Key_Backspace;
        Record(QStringLiteral("%1 x%2 in %3")
                   .arg(backspace ? "Backspace at the end" : "Delete at the front")
                   .arg(count)
                   .arg(kFieldNames[field]));
        QLineEdit *edit = Focus(field);
        QTest::keyClick(edit, backspace ? Qt::Key_End : Qt::Key_Home);
        for (unsigned i = 0; i < count; ++i) {
            QTest::keyClick(edit, key);
            std::string after = rules_.text[field];
            if (!after.empty()) {
                after.erase(backspace ? after.size() - 1 : 0, 1);
                Edited(field, after);
            }
            if (!Agrees()) {
                return false;
            }
            // The type handler may empty the field; the cursor then stands
            // at its start, and Backspace deletes nothing.
            QTest::keyClick(edit, backspace ? Qt::Key_End : Qt::Key_Home);
        }
        return true;
    }

    bool CutAll(Field field) {
        Record(QStringLiteral("select all and cut in %1").arg(kFieldNames[field]));
        QLineEdit *edit = Focus(field);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
        if (!rules_.text[field].empty()) {
            Edited(field, "");
        }
        return Agrees();
    }

    bool Paste(Field field, const std::string &text, bool overAll) {
        Record(
            QStringLiteral("paste \"%1\" %2 %3")
                .arg(Shorten(text), overAll ? "over all of" : "at the end of", kFieldNames[field]));
        const std::size_t kept = overAll ? 0 : rules_.text[field].size();
        if (kept + text.size() > 30000) {
            return Agrees(); // a user would not; the field holds 32767 characters
        }
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        QLineEdit *edit = Focus(field);
        QTest::keyClick(edit, overAll ? Qt::Key_A : Qt::Key_End,
                        overAll ? Qt::ControlModifier : Qt::NoModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        Edited(field, rules_.text[field].substr(0, kept) + text);
        return Agrees();
    }

    bool ClickNachRi() {
        Record(QStringLiteral("click \"nach Ri\""));
        QTest::mouseClick(nachRi_, Qt::LeftButton);
        rules_.NachRi();
        model_.ClickNachR();
        return Agrees();
    }

private:
    std::uint64_t seed_;
    int checks_ = 0;
    int validChecks_ = 0;
    std::mt19937_64 random_;
    TForm1 &form_;
    QLineEdit *edits_[kFieldCount] = {};
    QLabel *status_ = nullptr;
    QPushButton *nachRi_ = nullptr;
    WindowRules rules_;
    std::int32_t modelType_ = 0;
    NumberFormatSettings modelFormat_;
    TCalculator model_;
    std::vector<std::string> modelReports_;
    QStringList actions_;
};

int EnvironmentNumber(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

} // namespace

class MonkeyTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { rtl::SetExceptionReporter(&RecordReport); }

    void cleanupTestCase() {
        rtl::SetExceptionReporter(nullptr);
        rtl::RunExitProcs();
    }

    void actionsAgreeWithTheRules_data() {
        QTest::addColumn<int>("seed");
        QTest::addColumn<QString>("separator");
        const int only = EnvironmentNumber("KELVARO_MONKEY_SEED", 0);
        if (only != 0) {
            QTest::newRow("chosen seed") << only << ".";
            return;
        }
        // 5 seeds of 2,000 actions; two of them with a decimal comma.
        for (int seed = 1; seed <= 5; ++seed) {
            const QString separator = seed <= 3 ? "." : ",";
            QTest::addRow("seed %d, separator %s", seed, qPrintable(separator))
                << seed << separator;
        }
    }

    void actionsAgreeWithTheRules() {
        QFETCH(int, seed);
        QFETCH(QString, separator);
        const int actions = EnvironmentNumber("KELVARO_MONKEY_ACTIONS", 2000);
        PtTyp = 0;
        reported.clear();
        SetNumberFormat(separator.toStdString(), separator == "," ? "." : ",");
        TForm1 form;
        Monkey monkey(static_cast<std::uint64_t>(seed), form);
        QVERIFY(monkey.Start());
        for (int i = 0; i < actions; ++i) {
            QVERIFY2(monkey.Step(), qPrintable(QStringLiteral("seed %1").arg(seed)));
        }
        qInfo().noquote() << monkey.Summary();
        SetNumberFormat(".", ",");
    }
};

QTEST_MAIN(MonkeyTest)
#include "monkey_test.moc"
