// The window's rules without a window: TCalculator driven with the texts a
// user's edits leave, as the window passes them on.
#include "kelvaro/calculator.h"
#include "kelvaro/window_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kelvaro;

namespace {

const char *const kControlNames[kFieldCount] = {"LabeledEditPTtyp", "LabeledEditT", "LabeledEditR",
                                                "LabeledEditRout", "LabeledEditTout"};

TField FieldNamed(const std::string &name) {
    for (int i = 0; i < kFieldCount; ++i) {
        if (name == kControlNames[i]) {
            return static_cast<TField>(i);
        }
    }
    ADD_FAILURE() << "no field " << name;
    return TField::PTtyp;
}

// A model with its own type and format, recording what it tells the window.
class Calculator : public ::testing::Test {
protected:
    std::int32_t ptTyp = 0;
    NumberFormatSettings format;
    std::vector<std::string> told; // "field=text", "status=text", "error=message"
    TCalculator model{ptTyp, format, Recorder()};

    TCalculator::Events Recorder() {
        TCalculator::Events events;
        events.textSet = [this](TField field, const std::string &text) {
            told.push_back(std::string(kControlNames[static_cast<int>(field)]) + "=" + text);
        };
        events.statusSet = [this](const std::string &status) {
            told.push_back("status=" + status);
        };
        events.error = [this](std::string_view message) {
            told.push_back("error=" + std::string(message));
        };
        return events;
    }

    // Types `keys` one by one: over the whole text, or after it.
    void Type(TField field, const std::string &keys, bool over) {
        std::string text = over ? std::string() : model.Text(field);
        for (const char key : keys) {
            text += key;
            model.Edit(field, text);
        }
    }

    std::vector<std::string> Texts() const {
        return {model.Text(TField::PTtyp), model.Text(TField::T), model.Text(TField::R),
                model.Text(TField::Rout), model.Text(TField::Tout)};
    }
};

TEST_F(Calculator, RunsTheWorkedSequence) {
    for (const test::SequenceStep &step : test::ReadSequence(KELVARO_WINDOW_SEQUENCE)) {
        SCOPED_TRACE(step.name);
        if (step.action == "activate") {
            model.Activate();
        } else if (step.action == "nachri") {
            model.ClickNachR();
        } else if (step.action == "over" || step.action == "append") {
            const TField field = FieldNamed(step.field);
            std::string text = step.action == "over" ? std::string() : model.Text(field);
            for (std::size_t k = 0; k < step.keys.size(); ++k) {
                text += step.keys[k];
                model.Edit(field, text);
                if (k < step.afterKeys.size()) {
                    SCOPED_TRACE("after key " + std::to_string(k + 1));
                    EXPECT_EQ(model.Text(TField::Rout), step.afterKeys[k].rout);
                    EXPECT_EQ(model.Text(TField::Tout), step.afterKeys[k].tout);
                    EXPECT_EQ(model.Status(), step.afterKeys[k].status);
                }
            }
        } else {
            EXPECT_EQ(step.action, "shown");
        }
        EXPECT_EQ(Texts(), std::vector<std::string>(step.texts.begin(), step.texts.end()));
        EXPECT_EQ(model.Status(), step.status);
        EXPECT_EQ(ptTyp, step.ptTyp);
        EXPECT_EQ(model.Type(), step.ptTyp);
    }
}

TEST_F(Calculator, FirstActivationTellsTheTypeThenTemperatureThenResistanceThenStatus) {
    // The type handler runs the temperature handler before the resistance
    // handler; the window shows the results in that order.
    model.Activate();
    EXPECT_EQ(told, (std::vector<std::string>{"LabeledEditPTtyp=1000", "LabeledEditRout=1000.00",
                                              "LabeledEditTout=-999.00", "status=ok"}));
}

TEST_F(Calculator, AnOutOfRangeTypeEmptiesTheResistanceUnderTheOldTypeThenErasesItself) {
    model.Activate();
    Type(TField::R, "1385.1", false);
    told.clear();
    model.Edit(TField::PTtyp, "2000");
    // The resistance handler runs nested, still under 1000; erasing the
    // type runs the type handler once more, which sets the status first.
    EXPECT_EQ(told, (std::vector<std::string>{"LabeledEditR=", "LabeledEditTout=-999.00",
                                              "LabeledEditPTtyp=", "status=PT-Typ falsch"}));
    EXPECT_EQ(ptTyp, 0);
}

TEST_F(Calculator, SetsAFieldAndRunsItsHandlerOnlyWhenTheTextChanges) {
    model.Activate();
    told.clear();
    model.ClickNachR();
    EXPECT_EQ(told, (std::vector<std::string>{"LabeledEditR=1000.00", "LabeledEditTout=0.00"}));
    told.clear();
    model.ClickNachR();
    EXPECT_EQ(told, std::vector<std::string>{});
    // A user's edit runs the handler even when the text stays the same.
    model.Edit(TField::PTtyp, "1000");
    EXPECT_EQ(told, (std::vector<std::string>{"LabeledEditR=", "LabeledEditTout=-999.00"}));
}

TEST_F(Calculator, AnOverflowStopsTheHandlerChainAndIsReportedOncePerEvent) {
    model.Activate();
    Type(TField::PTtyp, "2", true);
    Type(TField::T, "2e308", true); // not read: the type is invalid
    told.clear();
    model.Edit(TField::PTtyp, "500");
    // The temperature handler throws: the type handler stops before the
    // resistance handler and the status.
    EXPECT_EQ(told, (std::vector<std::string>{"error=Gleitkomma\xC3\xBC"
                                              "berlauf"}));
    EXPECT_EQ(ptTyp, 500);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"500", "2e308", "", "1000.00", "-999.00"}));
    EXPECT_EQ(model.Status(), "PT-Typ falsch");
    told.clear();
    Type(TField::T, "1e400", true);
    // Only the last key overflows, and only its event reports.
    EXPECT_EQ(std::count_if(told.begin(), told.end(),
                            [](const std::string &t) { return t.starts_with("error="); }),
              1);
    EXPECT_EQ(told.back(), "error=Gleitkomma\xC3\xBC"
                           "berlauf");
    EXPECT_EQ(model.Text(TField::Rout), "0.00");
}

TEST_F(Calculator, ReadsAndWritesWithTheFormatItWasGiven) {
    format = NumberFormatFrom(",", ".");
    model.Activate();
    EXPECT_EQ(model.Text(TField::Rout), "1000,00");
    Type(TField::T, "25,5", true);
    EXPECT_EQ(model.Text(TField::Rout), "1099,30");
}

} // namespace
