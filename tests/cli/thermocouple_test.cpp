// Thermocouples: t2e and e2t against the standard's printed tables, against
// the reference functions evaluated independently in 90-digit decimal
// arithmetic (the values below), round trips, the ranges' edges, type B's
// fall below 42 °C, ranges that meet, and the reference junction.
#include "kelvaro/cli/commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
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

} // namespace
