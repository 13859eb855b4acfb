// A monkey at the calculator window: thousands of random user actions from
// fixed seeds (keys typed at the end or the front of a field, Backspace and
// Delete, select-all and type over, cut, long pastes, "nach Ri", new sensor
// types, keys at the read-only outputs), and after every key the five
// fields, the status, PtTyp and the error reports are compared with a model.
//
// The model knows no widgets: it holds the texts, applies the user's edit to
// them as a line edit does, and runs the cascade rules of the window's
// handlers on them with the core's number rules and conversions. A
// divergence prints the seed and every action up to it.
//
// KELVARO_MONKEY_SEED=<n> runs that one seed, KELVARO_MONKEY_ACTIONS=<n>
// changes the number of actions per seed.
#include "kelvaro/Unit1.h"
#include "kelvaro/exitprocs.h"
#include "kelvaro/extended.h"
#include "kelvaro/guard.h"
#include "kelvaro/numtext.h"
#include "kelvaro/sensor.h"
#include "kelvaro/state.h"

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

// ---- The model -----------------------------------------------------------------

enum Field { kTyp, kT, kR, kRout, kTout, kFieldCount };

const char *const kFieldNames[kFieldCount] = {"LabeledEditPTtyp", "LabeledEditT", "LabeledEditR",
                                              "LabeledEditRout", "LabeledEditTout"};

// The window as texts (Latin-1 bytes, as the number rules read them), the
// sensor type and the number of errors reported, driven by the cascade
// rules: a handler that sets an input field's text runs that field's change
// handler inside the setting, only when the text differs; an exception
// stops every handler up to the entry from the toolkit, which reports it.
class WindowModel {
public:
    std::string text[kFieldCount];
    std::string status = "LabelPTok";
    std::int32_t ptTyp = 0;
    std::vector<std::string> reports;

    void Activate() {
        Entry([this] {
            SetText(kTyp, "1000");
            TypeChange();
        });
    }

    // One edit by the user that leaves `after` in the field. The toolkit
    // raises the change event for every edit, also for one that puts back
    // the same text (typing "5" over a selected "5").
    void UserEdit(Field field, const std::string &after) {
        text[field] = after;
        Changed(field);
    }

    void ClickNachRi() {
        Entry([this] { SetText(kR, text[kRout]); });
    }

private:
    template <class Work> void Entry(Work work) {
        try {
            work();
        } catch (const std::exception &error) {
            reports.emplace_back(error.what());
        }
    }

    void Changed(Field field) {
        switch (field) {
        case kTyp:
            Entry([this] { TypeChange(); });
            break;
        case kT:
            Entry([this] { TemperatureChange(); });
            break;
        case kR:
            Entry([this] { ResistanceChange(); });
            break;
        default:
            break; // the outputs have no change handler
        }
    }

    void SetText(Field field, const std::string &value) {
        if (text[field] != value) {
            text[field] = value;
            Changed(field);
        }
    }

    std::string Convert(const std::string &input,
                        double (*conversion)(std::int32_t, double)) const {
        const double value = StoreDouble(TextToNumber(input, 0, NumberFormat()));
        return NumberToFixedText(conversion(ptTyp, value), 5, 2, NumberFormat());
    }

    void TemperatureChange() {
        if (IsValidPtTyp(ptTyp)) {
            SetText(kRout, Convert(text[kT], &TempToOhm));
        }
    }

    void ResistanceChange() {
        if (IsValidPtTyp(ptTyp)) {
            SetText(kTout, Convert(text[kR], &OhmToTemp));
        }
    }

    void TypeChange() {
        SetText(kR, "");
        ptTyp = TextToInteger(text[kTyp], 0);
        if (ptTyp < 0 || ptTyp > 1000) {
            SetText(kTyp, "");
        }
        TemperatureChange();
        ResistanceChange();
        status = IsValidPtTyp(ptTyp) ? "ok" : "PT-Typ falsch";
    }
};

std::vector<std::string> reported;
void RecordReport(std::string_view message) {
    reported.emplace_back(message);
}

// ---- The monkey ----------------------------------------------------------------

class Monkey {
public:
    Monkey(std::uint64_t seed, TForm1 &form) : seed_(seed), random_(seed), form_(form) {
        for (int i = 0; i < kFieldCount; ++i) {
            edits_[i] = form.findChild<QLineEdit *>(QString::fromLatin1(kFieldNames[i]));
        }
        status_ = form.findChild<QLabel *>(QStringLiteral("LabelPTok"));
        nachRi_ = form.findChild<QPushButton *>(QStringLiteral("ButtonNachR"));
    }

    // Compares the window with the model; false (and a report) on the first
    // difference.
    bool Agrees() {
        ++checks_;
        if (model_.status == "ok") {
            ++validChecks_;
        }
        QStringList differences;
        for (int i = 0; i < kFieldCount; ++i) {
            const QString expected = QString::fromLatin1(model_.text[i]);
            if (edits_[i]->text() != expected) {
                differences << QStringLiteral("%1 is \"%2\", the model has \"%3\"")
                                   .arg(kFieldNames[i], Shorten(edits_[i]->text()),
                                        Shorten(expected));
            }
        }
        if (status_->text() != QString::fromLatin1(model_.status)) {
            differences << QStringLiteral("LabelPTok is \"%1\", the model has \"%2\"")
                               .arg(status_->text(), QString::fromLatin1(model_.status));
        }
        if (PtTyp != model_.ptTyp) {
            differences
                << QStringLiteral("PtTyp is %1, the model has %2").arg(PtTyp).arg(model_.ptTyp);
        }
        if (reported != model_.reports) {
            differences << QStringLiteral("%1 error reports, the model has %2")
                               .arg(reported.size())
                               .arg(model_.reports.size());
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
        QApplication::setActiveWindow(&form_);
        if (!QTest::qWaitForWindowActive(&form_)) {
            return false;
        }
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
            .arg(model_.reports.size());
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

    // Keys a user types into a number field: digits most, then separators of
    // both kinds, signs, exponent letters, other letters and blanks.
    std::string PickKeys(unsigned count) {
        static const std::string kKeys = "0123456789012345678901234567890123456789"
                                         "..,,+-eeE  axz$";
        std::string keys;
        for (unsigned i = 0; i < count; ++i) {
            keys += kKeys[Pick(static_cast<unsigned>(kKeys.size()))];
        }
        return keys;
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
            selected = !model_.text[field].empty();
        } else {
            QTest::keyClick(edit, place == Place::End ? Qt::Key_End : Qt::Key_Home);
        }
        for (const char key : keys) {
            QTest::keyClick(edit, key);
            if (!output) {
                std::string after = model_.text[field];
                if (selected) {
                    after.clear();
                    selected = false;
                }
                if (place == Place::Front) {
                    after.insert(after.begin() + static_cast<std::ptrdiff_t>(cursor++), key);
                } else {
                    after += key;
                }
                model_.UserEdit(field, after);
            }
            if (!Agrees()) {
                return false;
            }
            // After an edit of the type field the cursor stays at the end of
            // what was typed, even when the handler erased the field.
            if (place == Place::Front && model_.text[field].empty()) {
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
            std::string after = model_.text[field];
            if (!after.empty()) {
                after.erase(backspace ? after.size() - 1 : 0, 1);
                model_.UserEdit(field, after);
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
        if (!model_.text[field].empty()) {
            model_.UserEdit(field, "");
        }
        return Agrees();
    }

    bool Paste(Field field, const std::string &text, bool overAll) {
        Record(
            QStringLiteral("paste \"%1\" %2 %3")
                .arg(Shorten(text), overAll ? "over all of" : "at the end of", kFieldNames[field]));
        const std::size_t kept = overAll ? 0 : model_.text[field].size();
        if (kept + text.size() > 30000) {
            return Agrees(); // a user would not; the field holds 32767 characters
        }
        QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
        QLineEdit *edit = Focus(field);
        QTest::keyClick(edit, overAll ? Qt::Key_A : Qt::Key_End,
                        overAll ? Qt::ControlModifier : Qt::NoModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        model_.UserEdit(field, model_.text[field].substr(0, kept) + text);
        return Agrees();
    }

    bool ClickNachRi() {
        Record(QStringLiteral("click \"nach Ri\""));
        QTest::mouseClick(nachRi_, Qt::LeftButton);
        model_.ClickNachRi();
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
    WindowModel model_;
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

    void actionsAgreeWithTheModel_data() {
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

    void actionsAgreeWithTheModel() {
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
