// The whole program run inside the test: command lines, input lines, output
// text, reports and exit statuses. Expected texts are those the window
// shows for the published conversion tables.
#include "kelvaro/cli/commands.h"
#include "kelvaro/extended.h"
#include "kelvaro/numtext.h"
#include "kelvaro/sensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kelvaro::cli;

// Calls RunCli in this process with string streams in place of the console and compares complete
// output texts, reports and exit statuses. RunProgram wraps one such call and returns a TResult;
// CsvPairs and ExpectConversions cut CSV output into pairs for the table tests. Tests that need a
// broken sink or input call RunCli directly with small classes of their own. Every run gets fresh
// streams, so the tests share no state and can run in any order.
struct TResult {
    int status;
    std::string out;
    std::string err;
};

// The decimal point is the default separator, so results do not depend on the locale of the
// machine. Without input the stream is at its end from the start, which suits runs that take their
// values from the arguments.
TResult RunProgram(std::vector<std::string> args, const std::string &input = "",
                   TSeparators system = {'.'}) {
    std::istringstream in(input);
    TStringSink out;
    std::ostringstream err;
    const int status = RunCli(args, in, out, err, system);
    return {status, out.Text(), err.str()};
}

// The CSV rows of a run without its header, as (input, result) pairs.
std::vector<std::pair<std::string, std::string>> CsvPairs(const std::string &text) {
    // An empty text gives no pairs, since the first getline fails and the loop's does too.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line); // header
    while (std::getline(lines, line)) {
        // The cut is at the first comma, so further columns stay together in the second text. This
        // fits output with a decimal point; with a decimal comma it would split a number. A line
        // without a comma appears whole in both halves, because npos + 1 wraps to 0.
        const auto comma = line.find(',');
        pairs.emplace_back(line.substr(0, comma), line.substr(comma + 1));
    }
    return pairs;
}

// The rows have the type that CsvPairs returns, so expected and actual tables compare in one step.
struct TConversionCase {
    const char *type;
    std::vector<std::pair<std::string, std::string>> rows; // input, the window's text
};

// All inputs of a case go into one run as arguments. Comparing the whole list therefore also
// checks that each input is repeated as typed, that the order is kept and that no row is missing.
// Negative inputs such as "-200.1" must be taken as values and not as options.
void ExpectConversions(const char *command, const TConversionCase &conversion) {
    std::vector<std::string> args = {command, "--csv", "--window", "--type", conversion.type};
    for (const auto &row : conversion.rows) {
        args.push_back(row.first);
    }
    const TResult result = RunProgram(args);
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(CsvPairs(result.out), conversion.rows) << command << " Pt" << conversion.type;
}

// With --window a result is rounded to five significant digits first and then written with two
// decimals. Pt1000 at 25 gives 1097.347, which becomes 1097.3 and is written "1097.30". The first
// and last inputs sit at the edges of the range: -200.1 still belongs to it, and 850.0999999999999
// is just below the excluded 850.1.
TEST(T2r, WritesTheWindowsTextsForTheConversionTable) {
    const TConversionCase cases[] = {
        {"100",
         {{"-200.1", "18.48"},
          {"-200", "18.52"},
          {"-150", "39.72"},
          {"-100", "60.26"},
          {"-50", "80.31"},
          {"-10", "96.09"},
          {"-0.01", "100.00"},
          {"0", "100.00"},
          {"0.01", "100.00"},
          {"20", "107.79"},
          {"25", "109.73"},
          {"100", "138.51"},
          {"300", "212.05"},
          {"500", "280.98"},
          {"850", "390.48"},
          {"850.0999999999999", "390.51"}}},
        {"500",
         {{"-200.1", "92.38"},
          {"-200", "92.60"},
          {"-150", "198.62"},
          {"-100", "301.28"},
          {"-50", "401.53"},
          {"-10", "480.43"},
          {"-0.01", "499.98"},
          {"0", "500.00"},
          {"0.01", "500.02"},
          {"20", "538.97"},
          {"25", "548.67"},
          {"100", "692.53"},
          {"300", "1060.30"},
          {"500", "1404.90"},
          {"850", "1952.40"},
          {"850.0999999999999", "1952.50"}}},
        {"1000",
         {{"-200.1", "184.77"},
          {"-200", "185.20"},
          {"-150", "397.23"},
          {"-100", "602.56"},
          {"-50", "803.06"},
          {"-10", "960.86"},
          {"-0.01", "999.96"},
          {"0", "1000.00"},
          {"0.01", "1000.00"},
          {"20", "1077.90"},
          {"25", "1097.30"},
          {"100", "1385.10"},
          {"300", "2120.50"},
          {"500", "2809.80"},
          {"850", "3904.80"},
          {"850.0999999999999", "3905.10"}}},
    };
    for (const TConversionCase &conversion : cases) {
        ExpectConversions("t2r", conversion);
    }
}

TEST(R2t, WritesTheWindowsTextsForTheConversionTable) {
    const TConversionCase cases[] = {
        {"100",
         {{"18.5", "-200.04"},
          {"18.51", "-200.02"},
          {"18.52", "-200.00"},
          {"60.26", "-99.99"},
          {"80.31", "-49.99"},
          {"99.99", "-0.03"},
          {"100", "0.00"},
          {"100.01", "0.03"},
          {"109.73", "24.99"},
          {"138.51", "100.01"},
          {"390.48", "850.00"},
          {"390.5", "850.06"}}},
        {"500",
         {{"92.5", "-200.04"},
          {"92.51", "-200.04"},
          {"301.28", "-100.00"},
          {"401.53", "-50.00"},
          {"499.99", "-0.01"},
          {"500.01", "0.01"},
          {"548.67", "25.00"},
          {"692.53", "100.00"},
          {"1952.41", "850.00"},
          {"1952.5", "850.06"}}},
        {"1000",
         {{"185", "-200.04"},
          {"185.01", "-200.04"},
          {"999.99", "0.00"},
          {"1000.01", "0.00"},
          {"1097.35", "25.00"},
          {"1385.06", "100.00"},
          {"3904.81", "850.00"},
          {"3905", "850.06"}}},
    };
    for (const TConversionCase &conversion : cases) {
        ExpectConversions("r2t", conversion);
    }
}

TEST(T2r, ScalesTheEquationForAnyNominalResistance) {
    // Scaling has to happen before rounding: 2 times 109.7347 is 219.469, written 219.47, while
    // doubling the rounded 109.73 would give 219.46.
    const TResult pt200 = RunProgram({"t2r", "--csv", "--window", "--r0", "200", "25", "-200"});
    EXPECT_EQ(pt200.out, "T_C,R_ohm\n25,219.47\n-200,37.04\n");
    // An option may also follow the values. At 0 °C the result is the nominal resistance itself,
    // padded to the four digits asked for.
    const TResult fraction = RunProgram({"t2r", "--csv", "--r0", "100.5", "0", "--digits", "4"});
    EXPECT_EQ(fraction.out, "T_C,R_ohm\n0,100.5000\n");
    // The limits 18.5 and 390.5 of a Pt100 scale by 20 to 370 and 7810. The upper one is accepted,
    // 36.9 is refused, and the good values around it are still written although the status reports
    // bad input. The report counts values and not words, so 36.9 is argument 2.
    const TResult r2t =
        RunProgram({"r2t", "--csv", "--window", "--r0", "2000", "2000", "36.9", "7810"});
    EXPECT_EQ(r2t.status, kExitBadInput);
    EXPECT_EQ(r2t.out, "R_ohm,T_C\n2000,0.00\n7810,850.06\n");
    EXPECT_EQ(r2t.err,
              "kelvaro-cli: argument 2: \"36.9\": outside the range from 370 to 7810 \u03A9\n");
}

TEST(Digits, WritesTheUnroundedValueWithTheGivenDecimals) {
    EXPECT_EQ(RunProgram({"t2r", "--csv", "--digits", "4", "25"}).out, "T_C,R_ohm\n25,109.7347\n");
    EXPECT_EQ(RunProgram({"r2t", "--csv", "--digits", "6", "138.51"}).out,
              "R_ohm,T_C\n138.51,100.011865\n");
    // The same conversion is "1097.30" in the window's table; without --window the step to five
    // significant digits is left out.
    EXPECT_EQ(RunProgram({"t2r", "--csv", "--type", "1000", "--digits", "2", "25"}).out,
              "T_C,R_ohm\n25,1097.35\n");
}

TEST(Table, GivesThePublishedIecValuesWithThreeDigits) {
    const TResult result = RunProgram(
        {"table", "--from", "-200", "--to", "850", "--step", "50", "--digits", "3", "--csv"});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    const auto rows = CsvPairs(result.out);
    // From -200 to 850 in steps of 50 makes 1050 / 50 + 1 = 22 rows, both ends included.
    ASSERT_EQ(rows.size(), 22u);
    // The pairs are compared as texts, so the trailing zeros count: "18.520" must not shrink to
    // "18.52". The temperatures have no decimals because neither the range nor the step has.
    const std::pair<std::string, std::string> published[] = {
        {"-200", "18.520"}, {"-100", "60.256"}, {"0", "100.000"},
        {"200", "175.856"}, {"850", "390.481"},
    };
    for (const auto &row : published) {
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row.first;
    }
}

TEST(R2tExact, InvertsTheFullPrecisionResistance) {
    // t2r writes the unrounded resistance; r2t --exact reads it back.
    const TResult forward =
        RunProgram({"t2r", "--csv", "--digits", "13", "--type", "500", "-200", "-73.25", "849.5"});
    std::vector<std::string> args = {"r2t", "--csv", "--exact", "--digits", "9", "--type", "500"};
    for (const auto &row : CsvPairs(forward.out)) {
        args.push_back(row.second);
    }
    std::vector<std::string> temperatures;
    for (const auto &row : CsvPairs(RunProgram(args).out)) {
        temperatures.push_back(row.second);
    }
    EXPECT_EQ(temperatures,
              (std::vector<std::string>{"-200.000000000", "-73.250000000", "849.500000000"}));
    // Without --digits the exact inverse is written to the microkelvin.
    EXPECT_EQ(RunProgram({"r2t", "--csv", "--exact", "100"}).out, "R_ohm,T_C\n100,0.000000\n");
}

TEST(Input, ConvertsGoodLinesAndReportsBadOnesWithTheirNumbers) {
    const TResult result =
        RunProgram({"t2r", "--csv"}, "25\nabc\n\n  \n900\n1e400\n-50\r\n25abc\n 1e-400 \n-200.2\n");
    EXPECT_EQ(result.status, kExitBadInput);
    EXPECT_EQ(result.out, "T_C,R_ohm\n25,109.73\n-50,80.31\n1e-400,100.00\n");
    // Reports repeat the value as it was typed, with a plain hyphen, while the limits are written
    // with a real minus sign, U+2212.
    EXPECT_EQ(
        result.err,
        "kelvaro-cli: line 2: \"abc\": not a number\n"
        "kelvaro-cli: line 5: \"900\": outside the range from \u2212200.1 to below 850.1 \u00B0C\n"
        "kelvaro-cli: line 6: \"1e400\": too large: numbers are read up to about 1.8e308\n"
        "kelvaro-cli: line 8: \"25abc\": not a number\n"
        "kelvaro-cli: line 10: \"-200.2\": outside the range from \u2212200.1 to below 850.1 "
        "\u00B0C\n");
}

TEST(Input, ReportsEveryBadLineAndStillExitsZeroWhenAllAreGood) {
    const TResult good = RunProgram({"r2t"}, "138.51\n100\n");
    EXPECT_EQ(good.status, kExitOk);
    EXPECT_EQ(good.err, "");
    // Both values lie 0.01 outside limits that are themselves allowed. The header is written even
    // though no row follows it.
    const TResult onlyBad = RunProgram({"r2t", "--csv"}, "18.49\n390.51\n");
    EXPECT_EQ(onlyBad.status, kExitBadInput);
    EXPECT_EQ(onlyBad.out, "R_ohm,T_C\n");
    EXPECT_EQ(onlyBad.err,
              "kelvaro-cli: line 1: \"18.49\": outside the range from 18.5 to 390.5 \u03A9\n"
              "kelvaro-cli: line 2: \"390.51\": outside the range from 18.5 to 390.5 \u03A9\n");
}

TEST(CommandLine, ExitsWithTwoWhenItIsWrong) {
    // Some rows are close to valid ones. 850.1 is the excluded upper limit, "1e3" is refused as a
    // type although it equals 1000, and 19 digits is one more than the 18 a later test uses. A
    // step of 0.000001 from -200 to 850 would make 1,050,000,001 rows, while 0.001, with 1,050,001
    // rows, is accepted further down. A step must be positive even for a table that runs
    // downwards.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"convert", "25"},
        {"t2r", "--type", "200", "25"},
        {"t2r", "--type", "100", "--r0", "100", "25"},
        {"t2r", "--r0", "0", "25"},
        {"t2r", "--r0", "-100", "25"},
        {"t2r", "--r0", "abc", "25"},
        {"t2r", "--r0", "1e400", "25"},
        {"t2r", "--digits", "19", "25"},
        {"r2t", "--digits", "-1", "100"},
        {"table", "--from", ".", "--to", "1e", "--step", "1"},
        {"table", "--from", "0", "--to", "1", "--step", "+.e5"},
        {"t2r", "--lead", "1e", "25"},
        {"t2r", "--coef", "3.9e-3,-5.8e-7,1E-", "25"},
        {"t2r", "--sep", ";", "25"},
        {"t2r", "--bogus", "25"},
        {"r2t", "--exact", "--type", "1e3", "100"},
        {"table", "--from", "0", "--to", "10"},
        {"table", "--from", "0", "--to", "10", "--step", "0"},
        {"table", "--from", "0", "--to", "10", "--step", "-1"},
        {"table", "--from", "-300", "--to", "10", "--step", "1"},
        {"table", "--from", "0", "--to", "850.1", "--step", "1"},
        {"table", "--from", "0", "--to", "1", "--step", "0.0000000001"},
        {"table", "--from", "-200", "--to", "850", "--step", "0.000001"},
        {"table", "--from", "0", "--to", "10", "--step", "1", "--class", "D"},
        {"table", "--from", "0", "--to", "10", "--step", "1", "--unit", "R"},
        {"table", "--from", "x", "--to", "10", "--step", "1"},
    };
    for (const auto &args : wrong) {
        // The joined words label a failure, since the rows have no names.
        std::string line;
        for (const std::string &arg : args) {
            line += arg + ' ';
        }
        SCOPED_TRACE(line);
        const TResult result = RunProgram(args);
        EXPECT_EQ(result.status, kExitUsage);
        // Nothing may reach the output, not even a table's header, so the whole command line has
        // to be checked before the first write.
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
}

TEST(CommandLine, RefusalsNameTheOptionAndWhatToGive) {
    // A wrong option ends with kExitUsage, a wrong value with kExitBadInput; the rows hold both
    // kinds.
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string message; // the first line of the report
    };
    const std::string empty = ": its value is empty; give one, or leave the option out";
    // The last rows trace the limits. With --r0 1e-6 they shrink to 0.000000185 and 0.000003905,
    // written without an exponent. With --r0 26694.474 the upper one is 390.5 * 266.94474 =
    // 104241.92097, and the lead's 0.5 makes it 104242.42097. The value given is 0.00001 above
    // that, so the message needs all five decimals to make sense.
    const Row rows[] = {
        {{"t2r", "--coef", "", "25"}, kExitUsage, "--coef" + empty},
        {{"t2r", "--r0", "", "25"}, kExitUsage, "--r0" + empty},
        {{"t2r", "--lead", "", "25"}, kExitUsage, "--lead" + empty},
        {{"r2t", "--column", ""}, kExitUsage, "--column" + empty},
        {{"r2t", "--column", "1", "--delim", ""}, kExitUsage, "--delim" + empty},
        {{"fit", "--report", ""}, kExitUsage, "--report" + empty},
        {{"table", "--from", "", "--to", "1", "--step", "1"}, kExitUsage, "--from" + empty},
        {{"t2r", "--r0", "100", "--r0", "200", "25"},
         kExitUsage,
         "--r0: given more than once; give it once"},
        {{"t2r", "--r0"}, kExitUsage, "--r0: give its value"},
        {{"fit", "--digits", "3"}, kExitUsage, "fit takes no \"--digits 3\""},
        {{"table", "--from", "0", "--to", "1", "--step", "1", "5"},
         kExitUsage,
         "table takes no \"5\""},
        {{"table", "--from", "0", "--to", "1e300", "--step", "1"},
         kExitUsage,
         "--to: \"1e300\": outside the range from \u2212200.1 to below 850.1 \u00B0C"},
        {{"table", "--ohms", "--from", "-1e300", "--to", "100", "--step", "1"},
         kExitUsage,
         "--from: \"-1e300\": outside the range from 18.5 to 390.5 \u03A9"},
        {{"t2r", "--column", "x"},
         kExitUsage,
         "--column: \"x\": give the number of the field to convert, counting from 1"},
        {{"r2t", "--r0", "1e-6", "1"},
         kExitBadInput,
         "argument 1: \"1\": outside the range from 0.000000185 to 0.000003905 \u03A9"},
        {{"r2t", "--r0", "26694.474", "--lead", "0.5", "104242.42098"},
         kExitBadInput,
         "argument 1: \"104242.42098\": outside the range from 4938.97769 to 104242.42097 "
         "\u03A9"},
        {{"t2r", "1e400"},
         kExitBadInput,
         "argument 1: \"1e400\": too large: numbers are read up to about 1.8e308"},
    };
    for (const Row &row : rows) {
        const TResult result = RunProgram(row.args);
        SCOPED_TRACE(result.err);
        EXPECT_EQ(result.status, row.status);
        // Just the first line is compared, because a usage error may be followed by a hint about
        // --help. If there is no line break, find returns npos and the whole text is taken.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "kelvaro-cli: " + row.message);
    }
}

// A destination that refuses every write, as a full disk does.
class TFullSink final : public TSink {
public:
    bool Write(std::string_view) override { return false; }
    // The report is built from this number, so the user reads the system's own words for the
    // cause.
    int ErrorNumber() const noexcept override { return ENOSPC; }
};

// Help that could not be written must not end with status 0, or a caller would take the missing
// text for success. The expected message comes from strerror, so the test does not depend on how
// the C library words it.
TEST(CommandLine, HelpAndVersionFailWhenTheyCannotBeWritten) {
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"--help"}, {"--version"}, {"t2r", "--help"}}) {
        std::istringstream in;
        TFullSink full;
        std::ostringstream err;
        EXPECT_EQ(RunCli(args, in, full, err, {'.'}), kExitBadInput) << args[0];
        EXPECT_EQ(err.str(), "kelvaro-cli: cannot write the output: " +
                                 std::string(std::strerror(ENOSPC)) + "\n");
    }
}

// A destination, or an input, that throws instead of failing: memory
// running out in a write, or any other exception.
class TThrowingSink final : public TSink {
public:
    explicit TThrowingSink(bool memory) : memory_(memory) {}
    // Both branches throw, so no value is returned. The flag picks between the two kinds of
    // exception that are reported differently.
    bool Write(std::string_view) override {
        if (memory_) {
            throw std::bad_alloc();
        }
        throw std::runtime_error("the sink broke");
    }

private:
    bool memory_;
};

class TThrowingInput final : public std::streambuf {
protected:
    // No get area is set up, so the first read already lands here.
    int_type underflow() override { throw std::bad_alloc(); }
};

TEST(CommandLine, EndsAnyOtherFailureWithOneLineAndStatusOne) {
    struct Row {
        const char *name;
        std::vector<std::string> args;
        bool memory;
        const char *err;
    };
    // std::bad_alloc gets a fixed text, while another exception is reported with its own what().
    // The rows send the same failure through values, a table and the help text, which must all end
    // alike.
    const Row rows[] = {
        {"values", {"t2r", "25"}, true, "kelvaro-cli: out of memory\n"},
        {"values", {"t2r", "25"}, false, "kelvaro-cli: the sink broke\n"},
        {"a table",
         {"table", "--from", "0", "--to", "1", "--step", "1"},
         true,
         "kelvaro-cli: out of memory\n"},
        {"help", {"--help"}, false, "kelvaro-cli: the sink broke\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.memory ? ", out of memory" : ", broken"));
        std::istringstream in;
        TThrowingSink sink(row.memory);
        std::ostringstream err;
        EXPECT_EQ(RunCli(row.args, in, sink, err, {'.'}), kExitBadInput);
        EXPECT_EQ(err.str(), row.err);
    }
    // An input stream that reports its failures by throwing, line by line
    // and in --column's blocks.
    for (const char *column : {"", "1"}) {
        SCOPED_TRACE(*column != '\0' ? "--column" : "line by line");
        TThrowingInput input;
        std::istream in(&input);
        // An istream normally swallows an exception from its buffer and just sets badbit. With
        // badbit in the mask it throws the original again, so std::bad_alloc itself reaches
        // RunCli.
        in.exceptions(std::ios::badbit);
        TStringSink out;
        std::ostringstream err;
        // No value is given as an argument, which makes the command read its input.
        std::vector<std::string> args = {"t2r"};
        if (*column != '\0') {
            args.insert(args.end(), {"--column", column});
        }
        EXPECT_EQ(RunCli(args, in, out, err, {'.'}), kExitBadInput);
        EXPECT_EQ(err.str(), "kelvaro-cli: out of memory\n");
    }
}

TEST(CommandLine, NamesTheRangeInTheUnitOfTheValue) {
    // -200.1 would be a valid start in °C but is read as kelvin here. The limits in the message
    // are converted as well: -200.1 + 273.15 = 73.05 and 850.1 + 273.15 = 1123.25.
    EXPECT_EQ(
        RunProgram({"table", "--unit", "K", "--from", "-200.1", "--to", "10", "--step", "1"}).err,
        "kelvaro-cli: --from: \"-200.1\": outside the range from 73.05 to below 1123.25 K\n"
        "Run with --help for more information.\n");
}

TEST(CommandLine, ShowsHelpForEachCommandAndExitsZero) {
    // The checks look for the command's name and options and not for whole texts, so the help can
    // be reworded freely.
    for (std::string command : {"t2r", "r2t", "table"}) {
        const TResult result = RunProgram({command, "--help"});
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_NE(result.out.find("kelvaro-cli " + command), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("--digits"), std::string::npos);
    }
    EXPECT_NE(RunProgram({"r2t", "--help"}).out.find("--exact"), std::string::npos);
    EXPECT_NE(RunProgram({"table", "--help"}).out.find("--class"), std::string::npos);
    EXPECT_NE(RunProgram({"--help"}).out.find("table"), std::string::npos);
}

TEST(Separators, FollowTheLocaleUnlessSepOverridesIt) {
    const TSeparators comma{','};
    const TSeparators point{'.'};
    // Eight words, hence table + 8 as the end below; the step's value is at index 6.
    const char *table[] = {"table", "--from", "0", "--to", "1", "--step", "0,5", "--csv"};
    // Where the comma marks decimals, the fields of a CSV row are parted by semicolons, as
    // "0,5;100,20" would otherwise be ambiguous. The temperatures take their one decimal from the
    // step.
    EXPECT_EQ(RunProgram({table, table + 8}, "", comma).out,
              "T_C;R_ohm\n0,0;100,00\n0,5;100,20\n1,0;100,39\n");
    std::vector<std::string> pointTable = {table, table + 8};
    pointTable[6] = "0.5";
    EXPECT_EQ(RunProgram(pointTable, "", point).out,
              "T_C,R_ohm\n0.0,100.00\n0.5,100.20\n1.0,100.39\n");
    // --sep changes the decimal mark and the field separator together, so the output equals that
    // of a system with a point.
    pointTable.push_back("--sep");
    pointTable.push_back(".");
    EXPECT_EQ(RunProgram(pointTable, "", comma).out,
              "T_C,R_ohm\n0.0,100.00\n0.5,100.20\n1.0,100.39\n");

    // Input follows the same separator: "25.5" is no number where "," is.
    const TResult result = RunProgram({"t2r", "--csv", "--sep", ",", "25,5", "25.5"}, "", point);
    EXPECT_EQ(result.out, "T_C;R_ohm\n25,5;109,93\n");
    EXPECT_EQ(result.err, "kelvaro-cli: argument 2: \"25.5\": not a number\n");
    // Aligned text uses the decimal comma too, but keeps spaces between its columns.
    EXPECT_EQ(RunProgram({"t2r", "25"}, "", comma).out, "       T_C   R_ohm\n        25  109,73\n");
}

TEST(Table, WritesAlignedTextWithTheClassToleranceAndValidity) {
    const TResult result =
        RunProgram({"table", "--from", "-200", "--to", "0", "--step", "100", "--class", "B"});
    EXPECT_EQ(result.status, kExitOk);
    // Class B grows from 0.30 at 0 °C by 0.005 per degree of distance: 0.80 at -100 and 1.30 at
    // -200. tol_ohm is that tolerance times the slope of the curve at the row's temperature, about
    // 0.39 Ω per degree at 0 °C, which gives 0.12. Columns are as wide as their widest entry.
    EXPECT_EQ(result.out, " T_C   R_ohm   tol_C  tol_ohm  valid\n"
                          "-200   18.52    1.30     0.56  none\n"
                          "-100   60.26    0.80     0.32  wire\n"
                          "   0  100.00    0.30     0.12  wire+film\n");
    // At the temperature of a resistance, every digit of the tolerances is
    // the exact value's: at 1 °C (the root is a decimal) exactly halfway,
    // and at an irrational root, to 18 digits (checked against exact
    // fractions).
    EXPECT_EQ(RunProgram({"table", "--ohms", "--csv", "--class", "B", "--digits", "9", "--from",
                          "100.39077225", "--to", "100.39077225", "--step", "1"})
                  .out,
              "R_ohm,T_C,tol_C,tol_ohm,valid\n"
              "100.39077225,1.000000000,0.305000000,0.119167923,wire+film\n");
    // The class A tolerance follows from the unrounded temperature: 0.15 + 0.002 *
    // 151.207294917273932977 = 0.452414589834547866. Working in double would lose the last digits.
    // 18 is also the largest number of digits this file uses successfully.
    EXPECT_EQ(RunProgram({"table", "--ohms", "--csv", "--class", "A", "--digits", "18", "--type",
                          "500", "--from", "196.1", "--to", "196.1", "--step", "1"})
                  .out,
              "R_ohm,T_C,tol_C,tol_ohm,valid\n196.1,-151.207294917273932977,"
              "0.452414589834547866,0.943167029528457486,none\n");
}

TEST(Table, ReadsItsRangeInTheUnitOfItsColumn) {
    // 73.15 K is -200 °C, so the resistances and tolerances equal those of the Celsius table; a
    // difference of one kelvin is one degree Celsius. The class may be given in lower case.
    EXPECT_EQ(RunProgram({"table", "--csv", "--unit", "K", "--from", "73.15", "--to", "373.15",
                          "--step", "100", "--class", "b"})
                  .out,
              "T_K,R_ohm,tol_K,tol_ohm,valid\n"
              "73.15,18.52,1.30,0.56,none\n"
              "173.15,60.26,0.80,0.32,wire\n"
              "273.15,100.00,0.30,0.12,wire+film\n"
              "373.15,138.51,0.80,0.30,wire+film\n");
    // The range runs downwards while the step stays positive. A tolerance is a difference, so it
    // is multiplied by 1.8 without the offset of 32: 0.35 at 100 °C becomes 0.63. The unit letter
    // may be lower case too.
    EXPECT_EQ(RunProgram({"table", "--csv", "--unit", "f", "--from", "212", "--to", "32", "--step",
                          "90", "--class", "A"})
                  .out,
              "T_F,R_ohm,tol_F,tol_ohm,valid\n"
              "212,138.51,0.63,0.13,wire+film\n"
              "122,119.40,0.45,0.10,wire+film\n"
              "32,100.00,0.27,0.06,wire+film\n");
    // -196 °C, the lower limit of class B for wire-wound elements, from K.
    EXPECT_EQ(RunProgram({"table", "--csv", "--unit", "K", "--from", "77.15", "--to", "77.15",
                          "--step", "1", "--class", "B"})
                  .out,
              "T_K,R_ohm,tol_K,tol_ohm,valid\n77.15,20.25,1.28,0.55,wire\n");
}

// Every row's temperature text, read back as the window reads it, gives
// the row's resistance: the grid has no drift and no off-by-one double.
TEST(Table, EachRowIsWhatTheWindowShowsForTheRowsTemperature) {
    const TResult result = RunProgram({"table", "--from", "-200", "--to", "850", "--step", "0.01",
                                       "--csv", "--window", "--type", "1000"});
    ASSERT_EQ(result.status, kExitOk);
    const auto rows = CsvPairs(result.out);
    // 1050 / 0.01 + 1 rows. The row at index 12345 must be -200 + 123.45 = -76.55, which a step
    // added up in binary floating point could miss.
    ASSERT_EQ(rows.size(), 105001u);
    EXPECT_EQ(rows.front().first, "-200.00");
    EXPECT_EQ(rows[12345].first, "-76.55");
    EXPECT_EQ(rows.back().first, "850.00");
    int mismatches = 0;
    for (const auto &[temperature, resistance] : rows) {
        // The text is converted and then stored as a double before use, so the expected value
        // starts from the same rounded temperature as the window's.
        const double t = kelvaro::StoreDouble(kelvaro::TextToNumber(temperature, 0, {}));
        // The counter is raised just when the texts differ, because && skips it otherwise. The
        // first five mismatches are printed and the rest counted, so a general error does not
        // flood the log with 105001 messages.
        if (kelvaro::NumberToFixedText(kelvaro::TempToOhm(1000, t), 5, 2, {}) != resistance &&
            ++mismatches <= 5) {
            ADD_FAILURE() << temperature << " -> " << resistance;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Table, CountsItsRowsExactly) {
    const TResult result =
        RunProgram({"table", "--from", "-200", "--to", "850", "--step", "0.001", "--csv"});
    ASSERT_EQ(result.status, kExitOk);
    // 1050 / 0.001 + 1 = 1050001 rows and the header. One row more or less would show that the
    // count came from an inexact division.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1050002);
    // The table has to end on 850.000 itself, not one step before or after it.
    EXPECT_TRUE(result.out.ends_with("\n849.999,390.48\n850.000,390.48\n"));
    // A step that does not divide the range stops at the last row before --to.
    EXPECT_EQ(RunProgram({"table", "--from", "0", "--to", "1", "--step", "0.3", "--csv"}).out,
              "T_C,R_ohm\n0.0,100.00\n0.3,100.12\n0.6,100.23\n0.9,100.35\n");
}

} // namespace
