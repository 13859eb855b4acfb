// Thermocouples: t2e and e2t against the standard's printed tables, against
// the reference functions evaluated independently in 90-digit decimal
// arithmetic (the values below), round trips, the ranges' edges, type B's
// fall below 42 °C, ranges that meet, and the reference junction; and
// table --tc, its rows against t2e and e2t, its tolerance classes against
// the values worked out by hand and in 60-digit decimal arithmetic.
#include "kelvaro/cli/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kelvaro::cli;

struct TRun {
    int status;
    std::vector<std::string> results; // the last CSV field of each row
    std::string err;
};

TRun Cli(std::vector<std::string> args) {
    args.insert(args.begin() + 1, "--csv");
    std::istringstream in;
    TStringSink out;
    std::ostringstream err;
    TRun run{RunCli(args, in, out, err, {'.'}), {}, err.str()};
    std::istringstream lines(out.Text());
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line)) {
        run.results.push_back(line.substr(line.rfind(',') + 1));
    }
    return run;
}

// A few values of each type's table as the standard prints them (mV to
// three decimals), near the ends of its ranges and in between.
TEST(Thermocouple, ReproducesThePrintedTables) {
    const struct {
        const char *type;
        std::vector<std::string> t;
        std::vector<std::string> emf;
    } tables[] = {
        {"B", {"250", "350", "700", "1820"}, {"0.291", "0.596", "2.431", "13.820"}},
        {"E", {"-200", "100", "350", "1000"}, {"-8.825", "6.319", "24.964", "76.373"}},
        {"J",
         {"-210", "100", "350", "760", "1200"},
         {"-8.095", "5.269", "19.090", "42.919", "69.553"}},
        {"K",
         {"-270", "-200", "100", "200", "350", "500", "1000", "1372"},
         {"-6.458", "-5.891", "4.096", "8.138", "14.293", "20.644", "41.276", "54.886"}},
        {"N",
         {"-200", "100", "350", "600", "1300"},
         {"-3.990", "2.774", "11.136", "20.613", "47.513"}},
        {"R",
         {"-50", "250", "350", "1000", "1200", "1664.5"},
         {"-0.226", "1.923", "2.896", "10.506", "13.228", "19.739"}},
        {"S", {"250", "350", "1000", "1664.5"}, {"1.874", "2.786", "9.587", "17.536"}},
        {"T",
         {"-270", "-200", "-100", "100", "350", "400"},
         {"-6.258", "-5.603", "-3.379", "4.279", "17.819", "20.872"}},
    };
    for (const auto &table : tables) {
        SCOPED_TRACE(table.type);
        std::vector<std::string> args = {"t2e", "--tc", table.type, "--"};
        args.insert(args.end(), table.t.begin(), table.t.end());
        EXPECT_EQ(Cli(args).results, table.emf);
    }
}

// 18 decimals, every one the exact value's: K's exponential term included,
// at a2 itself (where it is exactly a0), and an emf between the values of
// J's two ranges at 760 °C, whose temperature is the meeting point.
TEST(Thermocouple, EveryDigitIsTheReferenceFunctions) {
    const struct {
        const char *type;
        const char *t;
        const char *emf;
    } forward[] = {
        {"B", "1234.5678", "7.147656945089955927"}, {"E", "-123.456", "-6.250690228802170072"},
        {"J", "761.25", "42.998568929382496842"},   {"K", "-250.5", "-6.406005962823587049"},
        {"K", "126.9686", "5.204811760347977803"},  {"K", "1000.001", "41.275645437688526057"},
        {"N", "999.9", "36.251677271905691728"},    {"R", "1500.25", "17.454168882798586493"},
        {"S", "-45.5", "-0.217436435515305067"},    {"T", "-265.125", "-6.248523589858893891"},
    };
    for (const auto &row : forward) {
        SCOPED_TRACE(std::string(row.type) + " " + row.t);
        EXPECT_EQ(Cli({"t2e", "--tc", row.type, "--digits", "18", "--", row.t}).results,
                  std::vector<std::string>{row.emf});
    }
    const struct {
        const char *type;
        const char *emf;
        const char *t;
    } inverse[] = {
        {"B", "5.5", "1071.126353148460682323"},        {"E", "-7.25", "-149.191920096583589726"},
        {"J", "42.91864137", "760.000000000000000000"}, {"K", "10.5", "258.499419280706801434"},
        {"K", "-6.4", "-249.269527167892141240"},       {"N", "30.125", "842.582583230373510591"},
        {"R", "20.5", "1720.874383232176780474"},       {"S", "0.01", "1.842889054851766201"},
        {"T", "-6.25", "-265.713659717958622963"},
    };
    for (const auto &row : inverse) {
        SCOPED_TRACE(std::string(row.type) + " " + row.emf);
        EXPECT_EQ(Cli({"e2t", "--tc", row.type, "--digits", "18", "--", row.emf}).results,
                  std::vector<std::string>{row.t});
    }
}

// Tenths of a degree across each range (inside its ends, whose emf rounded
// to 6 decimals may lie beyond them): t2e's emf to 6 decimals gives each
// back from e2t.
TEST(Thermocouple, RoundTripsOverEachRange) {
    const struct {
        const char *type;
        int lowest;
        int highest;
    } types[] = {{"B", 45, 1820},   {"E", -270, 1000}, {"J", -210, 1200}, {"K", -270, 1372},
                 {"N", -270, 1300}, {"R", -50, 1768},  {"S", -50, 1768},  {"T", -270, 400}};
    for (const auto &type : types) {
        SCOPED_TRACE(type.type);
        std::vector<std::string> t2e = {"t2e", "--tc", type.type, "--digits", "6", "--"};
        std::vector<std::string> temperatures;
        for (int tenths = type.lowest * 10 + 1; tenths < type.highest * 10; tenths += 37) {
            std::ostringstream t;
            t << tenths / 10 << '.' << (tenths < 0 ? -tenths : tenths) % 10;
            temperatures.push_back(tenths < 0 && tenths > -10 ? "-" + t.str() : t.str());
        }
        t2e.insert(t2e.end(), temperatures.begin(), temperatures.end());
        const TRun emf = Cli(t2e);
        ASSERT_EQ(emf.status, kExitOk) << emf.err;
        std::vector<std::string> e2t = {"e2t", "--tc", type.type, "--digits", "1", "--"};
        e2t.insert(e2t.end(), emf.results.begin(), emf.results.end());
        EXPECT_EQ(Cli(e2t).results, temperatures);
    }
}

TEST(Thermocouple, RefusesWhatLiesOutsideEachRange) {
    // The ends themselves are taken, a hair beyond is not.
    EXPECT_EQ(Cli({"t2e", "--tc", "K", "--", "-270", "1372"}).results,
              (std::vector<std::string>{"-6.458", "54.886"}));
    TRun beyond = Cli({"t2e", "--tc", "K", "--", "-270.001", "1372.001"});
    EXPECT_EQ(beyond.status, kExitBadInput);
    EXPECT_TRUE(beyond.results.empty());
    EXPECT_NE(beyond.err.find("outside type K's range from \u2212270 to 1372 \u00B0C"),
              std::string::npos)
        << beyond.err;
    beyond = Cli({"e2t", "--tc", "T", "--", "-6.259", "20.873"});
    EXPECT_EQ(beyond.status, kExitBadInput);
    EXPECT_NE(beyond.err.find("outside type T's emf from \u22126.257505 to 20.87197 mV"),
              std::string::npos)
        << beyond.err;
    // Type B falls below 0 mV from 0 to about 42 °C: an emf at or below 0
    // belongs to two temperatures and is refused; above 0 it has one.
    const TRun b = Cli({"e2t", "--tc", "B", "--", "0", "-0.002", "0.000001"});
    EXPECT_EQ(b.status, kExitBadInput);
    EXPECT_EQ(b.results, std::vector<std::string>{"42.14"});
    EXPECT_NE(b.err.find("two temperatures between 0 and 42"), std::string::npos) << b.err;
    EXPECT_EQ(Cli({"t2e", "--tc", "b", "--", "0", "21", "42"}).results,
              (std::vector<std::string>{"0.000", "-0.003", "0.000"}));
    // Not a type, and a junction outside the type's range.
    EXPECT_EQ(Cli({"t2e", "--tc", "X", "--", "1"}).status, kExitUsage);
    EXPECT_EQ(Cli({"e2t", "--tc", "T", "--cj", "500", "--", "1"}).status, kExitUsage);
}

// The junction's emf is added in emf, not in temperature: a K reading of
// 4.096 mV with the terminals at 25 °C is 124.3 °C, not 100 + 25.
TEST(Thermocouple, CompensatesTheReferenceJunctionInEmf) {
    EXPECT_EQ(Cli({"e2t", "--tc", "K", "--cj", "25", "--digits", "1", "--", "4.096"}).results,
              std::vector<std::string>{"124.3"});
    EXPECT_EQ(Cli({"e2t", "--tc", "K", "--cj", "25", "--", "4.096"}).results,
              std::vector<std::string>{"124.31"});
    EXPECT_EQ(Cli({"t2e", "--tc", "K", "--cj", "25", "--", "25", "124.31"}).results,
              (std::vector<std::string>{"0.000", "4.096"}));
    // In °F as well: the junction at 77 °F is 25 °C.
    EXPECT_EQ(Cli({"e2t", "--tc", "K", "--unit", "F", "--cj", "77", "--digits", "1", "--", "4.096"})
                  .results,
              std::vector<std::string>{"255.8"});
}

// table --csv: its rows after the header, each split into its fields.
struct TTable {
    int status;
    std::vector<std::vector<std::string>> rows;
    std::string err;

    std::vector<std::string> Column(std::size_t i) const {
        std::vector<std::string> column;
        for (const auto &row : rows) {
            column.push_back(row.at(i));
        }
        return column;
    }
};

TTable Table(std::vector<std::string> args) {
    args.insert(args.begin(), {"table", "--csv"});
    std::istringstream in;
    TStringSink out;
    std::ostringstream err;
    TTable table{RunCli(args, in, out, err, {'.'}), {}, err.str()};
    std::istringstream lines(out.Text());
    std::string line;
    std::getline(lines, line); // the header
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        std::string field;
        while (std::getline(row, field, ',')) {
            fields.push_back(field);
        }
        table.rows.push_back(fields);
    }
    return table;
}

// A table's rows carry t2e's (and with --emf e2t's) digits: over each
// type's range, in °F and with a junction too.
TEST(ThermocoupleTable, RowsAreThoseOfT2eAndE2t) {
    const struct {
        std::vector<std::string> options; // --tc and the rest
        const char *from;
        const char *to;
        const char *step;
    } cases[] = {
        {{"--tc", "K", "--digits", "6"}, "-270", "1372", "13.7"},
        {{"--tc", "B", "--digits", "9"}, "0", "1820", "45.5"},
        {{"--tc", "T", "--unit", "F", "--cj", "77"}, "-454", "752", "31"},
        {{"--tc", "J", "--emf", "--digits", "6"}, "-8.095", "69.553", "1.3"},
        {{"--tc", "B", "--emf", "--cj", "30"}, "0.003", "13.5", "0.45"},
        {{"--tc", "S", "--emf", "--unit", "K", "--digits", "9"}, "-0.235", "18.69", "0.37"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.options;
        SCOPED_TRACE(args[1] + " " + c.from);
        args.insert(args.end(), {"--from", c.from, "--to", c.to, "--step", c.step});
        const TTable table = Table(args);
        ASSERT_EQ(table.status, kExitOk) << table.err;
        ASSERT_GT(table.rows.size(), 20U);
        const bool emf = std::find(args.begin(), args.end(), "--emf") != args.end();
        std::vector<std::string> convert = {emf ? "e2t" : "t2e"};
        for (const std::string &option : c.options) {
            if (option != "--emf") {
                convert.push_back(option);
            }
        }
        convert.push_back("--");
        for (const std::string &value : table.Column(0)) {
            convert.push_back(value);
        }
        EXPECT_EQ(table.Column(1), Cli(convert).results);
    }
}

// The tolerance of each class at its range's ends and beside them, and
// where its two parts meet (the greater of the two: 2.5 °C up to 333⅓ °C).
TEST(ThermocoupleTable, GivesEachClassWithItsRange) {
    const struct {
        const char *type;
        const char *cls;
        const char *t;
        const char *tolerance;
        const char *valid;
    } cases[] = {
        {"K", "1", "-40.01", "1.5000", "no"},  {"K", "1", "-40", "1.5000", "yes"},
        {"K", "1", "375", "1.5000", "yes"},    {"K", "1", "375.5", "1.5020", "yes"},
        {"K", "1", "1000", "4.0000", "yes"},   {"K", "1", "1000.01", "4.0000", "no"},
        {"N", "2", "-40", "2.5000", "yes"},    {"N", "2", "333.2", "2.5000", "yes"},
        {"N", "2", "333.4", "2.5005", "yes"},  {"N", "2", "1200", "9.0000", "yes"},
        {"N", "2", "1200.01", "9.0001", "no"}, {"K", "3", "-200.01", "3.0002", "no"},
        {"K", "3", "-200", "3.0000", "yes"},   {"K", "3", "-167", "2.5050", "yes"},
        {"K", "3", "40", "2.5000", "yes"},     {"K", "3", "40.01", "2.5000", "no"},
        {"E", "1", "800", "3.2000", "yes"},    {"E", "1", "800.01", "3.2000", "no"},
        {"E", "2", "900", "6.7500", "yes"},    {"E", "3", "-200", "3.0000", "yes"},
        {"J", "1", "750", "3.0000", "yes"},    {"J", "2", "750.01", "5.6251", "no"},
        {"T", "1", "125", "0.5000", "yes"},    {"T", "1", "350", "1.4000", "yes"},
        {"T", "1", "350.01", "1.4000", "no"},  {"T", "2", "-40.01", "1.0000", "no"},
        {"T", "3", "-67", "1.0050", "yes"},    {"T", "3", "-200", "3.0000", "yes"},
        {"R", "1", "-0.01", "1.0000", "no"},   {"R", "1", "0", "1.0000", "yes"},
        {"R", "1", "1100", "1.0000", "yes"},   {"R", "1", "1100.5", "1.0015", "yes"},
        {"S", "1", "1600", "2.5000", "yes"},   {"S", "1", "1600.01", "2.5000", "no"},
        {"S", "2", "600", "1.5000", "yes"},    {"R", "2", "1600", "4.0000", "yes"},
        {"B", "2", "599.99", "1.5000", "no"},  {"B", "2", "600", "1.5000", "yes"},
        {"B", "3", "800", "4.0000", "yes"},    {"B", "3", "1700", "8.5000", "yes"},
        {"B", "3", "1700.01", "8.5001", "no"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " class " + c.cls + " at " + c.t);
        const TTable table = Table({"--tc", c.type, "--class", c.cls, "--digits", "4", "--from",
                                    c.t, "--to", c.t, "--step", "1"});
        ASSERT_EQ(table.rows.size(), 1U) << table.err;
        EXPECT_EQ(table.rows[0][2], c.tolerance);
        EXPECT_EQ(table.rows[0][4], c.valid);
    }
    // In °F the tolerance is 1.8 times as wide, the range the same: 1832 °F
    // is 1000 °C.
    const TTable fahrenheit = Table({"--tc", "K", "--class", "1", "--unit", "F", "--digits", "4",
                                     "--from", "1832", "--to", "1832.018", "--step", "0.018"});
    ASSERT_EQ(fahrenheit.rows.size(), 2U) << fahrenheit.err;
    EXPECT_EQ(fahrenheit.Column(2), (std::vector<std::string>{"7.2000", "7.2001"}));
    EXPECT_EQ(fahrenheit.Column(4), (std::vector<std::string>{"yes", "no"}));
}

// Every digit of the tolerances, at temperatures and at the roots of emf
// rows, against the reference functions and their slopes evaluated in
// 60-digit decimal arithmetic from the standard's coefficients.
TEST(ThermocoupleTable, EveryDigitOfTheTolerancesIsExact) {
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> row;
    } cases[] = {
        {{"--tc", "K", "--class", "1", "--from", "500"},
         {"500", "20.644286390", "2.000000000", "0.085256663", "yes"}},
        {{"--tc", "K", "--class", "1", "--from", "1000"},
         {"1000", "41.275606456", "4.000000000", "0.155925519", "yes"}},
        {{"--tc", "N", "--class", "2", "--from", "800"},
         {"800", "28.454519531", "6.000000000", "0.235560764", "yes"}},
        {{"--tc", "T", "--class", "3", "--from", "-150"},
         {"-150", "-4.648467718", "2.250000000", "0.050226391", "yes"}},
        {{"--tc", "R", "--class", "1", "--from", "1300"},
         {"1300", "14.628716037", "1.600000000", "0.022527851", "yes"}},
        {{"--tc", "B", "--class", "3", "--from", "1500"},
         {"1500", "10.099060822", "7.500000000", "0.086689741", "yes"}},
        {{"--tc", "K", "--class", "2", "--emf", "--from", "20"},
         {"20", "484.881257565", "3.636609432", "0.154918909", "yes"}},
        {{"--tc", "K", "--class", "1", "--emf", "--cj", "25", "--from", "10"},
         {"10", "270.713685166", "1.500000000", "0.061579205", "yes"}},
        {{"--tc", "T", "--class", "3", "--emf", "--from", "-5"},
         {"-5", "-166.520761836", "2.497811428", "0.050514176", "yes"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.options;
        SCOPED_TRACE(args[1] + " " + args.back());
        args.insert(args.end(), {"--to", args.back(), "--step", "1", "--digits", "9"});
        const TTable table = Table(args);
        ASSERT_EQ(table.rows.size(), 1U) << table.err;
        EXPECT_EQ(table.rows[0], c.row);
    }
    // 18 digits, each decided exactly where the extended values leave it
    // open (the root itself at 0 mV, and the halfway 1.5 °C to 0 decimals).
    EXPECT_EQ(
        Table({"--tc", "K", "--emf", "--class", "1", "--digits", "18", "--from", "0", "--to", "50",
               "--step", "10"})
            .rows,
        (std::vector<std::vector<std::string>>{
            {"0", "0.000000000000000000", "1.500000000000000000", "0.059175192037500000", "yes"},
            {"10", "246.229549239364955699", "1.500000000000000000", "0.060965119229427833", "yes"},
            {"20", "484.881257565184714874", "1.939525030260738859", "0.082623418397753535", "yes"},
            {"30", "720.831116536229996109", "2.883324466144919984", "0.120313860091688262", "yes"},
            {"40", "967.418759064794797103", "3.869675036259179188", "0.152156961193873805", "yes"},
            {"50", "1232.047349184375157388", "4.928189396737500630", "0.177442651117760833",
             "no"}}));
    for (const char *emf : {"", "--emf"}) {
        std::vector<std::string> args = {"--tc",   "K", "--class", "1", "--digits", "0",
                                         "--from", "0", "--to",    "0", "--step",   "1"};
        if (*emf != '\0') {
            args.push_back(emf);
        }
        EXPECT_EQ(Table(args).rows,
                  (std::vector<std::vector<std::string>>{{"0", "0", "2", "0", "yes"}}));
    }
}

// A decimal text rounded half away from zero from 18 decimals to 9; empty
// where the 18 decimals end in 5 and zeros, whose rounding they cannot tell.
std::string RoundedToNine(const std::string &text) {
    const std::size_t point = text.find('.');
    const std::string dropped = text.substr(point + 10);
    if (dropped == "500000000") {
        return {};
    }
    std::string kept = text.substr(0, point + 10);
    if (dropped[0] >= '5') {
        for (std::size_t i = kept.size(); i-- > 0;) {
            if (kept[i] == '.' || kept[i] == '-') {
                continue;
            }
            if (kept[i] != '9') {
                ++kept[i];
                break;
            }
            kept[i] = '0';
            if (i == 0 || kept[i - 1] == '-') {
                kept.insert(i, "1");
                break;
            }
        }
    }
    return kept == "-0.000000000" ? "0.000000000" : kept;
}

// Nine decimals decided from the extended values and their error bounds
// are those of the exact values (18 decimals, beyond the extended
// precision, always come from exact arithmetic), over each class's range.
TEST(ThermocoupleTable, ExtendedDigitsAreTheExactOnes) {
    const std::vector<std::string> cases[] = {
        {"--tc", "K", "--class", "1", "--from", "-41", "--to", "1001", "--step", "13.025"},
        {"--tc", "R", "--class", "1", "--unit", "F", "--from", "32", "--to", "2912", "--step",
         "36.9"},
        {"--tc", "T", "--class", "3", "--emf", "--from", "-5.6", "--to", "1.6", "--step", "0.23"},
        {"--tc", "K", "--class", "2", "--emf", "--cj", "20", "--from", "-2", "--to", "48", "--step",
         "6.3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c[1] + " class " + c[3] + " " + c[4]);
        std::vector<std::string> nine = c;
        nine.insert(nine.end(), {"--digits", "9"});
        std::vector<std::string> eighteen = c;
        eighteen.insert(eighteen.end(), {"--digits", "18"});
        const TTable decided = Table(nine);
        const TTable exact = Table(eighteen);
        ASSERT_EQ(decided.rows.size(), exact.rows.size()) << decided.err << exact.err;
        ASSERT_GT(decided.rows.size(), 7U);
        for (std::size_t row = 0; row < exact.rows.size(); ++row) {
            for (std::size_t field = 1; field <= 3; ++field) {
                const std::string rounded = RoundedToNine(exact.rows[row][field]);
                if (!rounded.empty()) {
                    EXPECT_EQ(decided.rows[row][field], rounded) << exact.rows[row][0];
                }
            }
        }
    }
}

// Rows of emf are in the class where their temperature is: K class 1 ends
// at 1000 °C, 41.275606 mV (40.275364 mV with the junction at 25 °C); the
// temperatures are the roots worked out in 60-digit decimal arithmetic.
TEST(ThermocoupleTable, JudgesRowsOfEmfByTheirTemperature) {
    const TTable table = Table({"--tc", "K", "--emf", "--class", "1", "--digits", "3", "--from",
                                "41.275", "--to", "41.277", "--step", "0.0005"});
    EXPECT_EQ(table.Column(1),
              (std::vector<std::string>{"999.984", "999.997", "1000.010", "1000.023", "1000.036"}));
    EXPECT_EQ(table.Column(4), (std::vector<std::string>{"yes", "yes", "no", "no", "no"}));
    const TTable junction = Table({"--tc", "K", "--emf", "--cj", "25", "--class", "1", "--from",
                                   "40.275", "--to", "40.276", "--step", "0.001"});
    EXPECT_EQ(junction.Column(4), (std::vector<std::string>{"yes", "no"}));
}

TEST(ThermocoupleTable, RefusesWhatDoesNotFit) {
    const struct {
        std::vector<std::string> args;
        const char *message;
    } refused[] = {
        {{"--tc", "J", "--class", "3"}, "type J has the classes 1 or 2"},
        {{"--tc", "B", "--class", "1"}, "type B has the classes 2 or 3"},
        {{"--tc", "K", "--class", "A"}, "type K has the classes 1, 2 or 3"},
        {{"--class", "1"}, "a thermocouple's class; give --tc, or AA, A, B or C"},
        {{"--tc", "K", "--type", "100"}, "--type: a platinum sensor's option"},
        {{"--tc", "K", "--lead", "1"}, "--lead: a platinum sensor's option"},
        {{"--tc", "K", "--ohms"}, "--ohms: a platinum sensor's option"},
        {{"--tc", "K", "--window"}, "--window: a platinum sensor's option"},
        {{"--tc", "K", "--plot", "curve.svg"}, "--plot: a platinum sensor's option"},
        {{"--emf"}, "--emf requires --tc"},
        {{"--cj", "25"}, "--cj requires --tc"},
        {{"--tc", "X"}, "give the thermocouple's type"},
        {{"--tc", "T", "--cj", "500"}, "in type T's range"},
    };
    for (const auto &r : refused) {
        std::vector<std::string> args = r.args;
        std::string given;
        for (const std::string &arg : args) {
            given += arg + ' ';
        }
        SCOPED_TRACE(given);
        args.insert(args.end(), {"--from", "0", "--to", "10", "--step", "1"});
        const TTable table = Table(args);
        EXPECT_EQ(table.status, kExitUsage);
        EXPECT_TRUE(table.rows.empty());
        EXPECT_NE(table.err.find(r.message), std::string::npos) << table.err;
    }
    // Rows beyond the type's range, of temperature or of emf.
    const TTable beyond = Table({"--tc", "T", "--from", "-271", "--to", "0", "--step", "1"});
    EXPECT_EQ(beyond.status, kExitUsage);
    EXPECT_NE(beyond.err.find("outside type T's range from \u2212270 to 400 \u00B0C"),
              std::string::npos)
        << beyond.err;
    const TTable b = Table({"--tc", "B", "--emf", "--from", "0", "--to", "1", "--step", "1"});
    EXPECT_EQ(b.status, kExitUsage);
    EXPECT_NE(b.err.find("two temperatures between 0 and 42"), std::string::npos) << b.err;
}

} // namespace
