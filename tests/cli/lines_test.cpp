// Reading a logger's lines: fields by column and delimiter, calibration
// points, the texts that diagnostics show, the column mode of t2r and r2t
// and input that cannot be read.
#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

using namespace kelvaro::cli;

TEST(FieldOf, SplitsAtBlankRunsOrAtEachDelimiter) {
    struct Row {
        const char *line;
        std::size_t column;
        char delimiter;
        std::optional<std::string_view> expected;
    };
    const Row rows[] = {
        {"12:00:01  21.5\t109.7", 1, kBlankRuns, "12:00:01"},
        {"12:00:01  21.5\t109.7", 3, kBlankRuns, "109.7"},
        {"  \t 25 ", 1, kBlankRuns, "25"},
        {"a b", 3, kBlankRuns, std::nullopt},
        {"", 1, kBlankRuns, std::nullopt},
        {"a b", 0, kBlankRuns, std::nullopt},
        {"2024-01-01;25,5;x", 2, ';', "25,5"},
        {"a,,b", 2, ',', ""},
        {"a,,b", 3, ',', "b"},
        {"a, 25 ,b", 2, ',', " 25 "},
        {"a,b", 3, ',', std::nullopt},
        {"", 1, ',', ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.line) + " column " + std::to_string(row.column));
        EXPECT_EQ(FieldOf(row.line, row.column, row.delimiter), row.expected);
    }
    EXPECT_EQ(AppendedDelimiter("t\t25", kBlankRuns), '\t');
    EXPECT_EQ(AppendedDelimiter("  t 25", kBlankRuns), ' ');
    EXPECT_EQ(AppendedDelimiter("25\t", kBlankRuns), ' ');
    EXPECT_EQ(AppendedDelimiter("t\t25", ';'), ';');
}

TEST(PointTexts, TakesExactlyTwoFieldsBetweenBlanksTabsAndSemicolons) {
    const auto point = PointTexts(" -50; 80.306282 ");
    ASSERT_TRUE(point);
    EXPECT_EQ(point->temperature, "-50");
    EXPECT_EQ(point->resistance, "80.306282");
    EXPECT_EQ(PointTexts("0\t100")->resistance, "100");
    EXPECT_EQ(PointTexts("0;;100")->resistance, "100");
    EXPECT_FALSE(PointTexts("1 2 3"));
    EXPECT_FALSE(PointTexts("100"));
    EXPECT_FALSE(PointTexts(" ; "));
}

TEST(ShownText, EscapesWhatATerminalWouldObeyAndCutsLongTexts) {
    struct Row {
        std::string text;
        std::string expected;
    };
    const Row rows[] = {
        {"25\x1b[2J", "25\\x1B[2J"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\r\n\t\x7f", "\\x0D\\x0A\\x09\\x7F"},
        {"20 \u00B0C \u03A9", "20 \u00B0C \u03A9"},
        {"\xc2\x9b"
         "31m",
         "\\xC2\\x9B31m"}, // C1 control CSI in UTF-8
        {"\x9b"
         "31m",
         "\\x9B31m"},               // a lone C1 byte
        {"\xe2\x82", "\\xE2\\x82"}, // truncated UTF-8
        {"\xc0\xaf", "\\xC0\\xAF"}, // overlong
        {"back\\slash", "back\\x5Cslash"},
        {std::string(60, 'x'), std::string(60, 'x')},
        {std::string(61, 'x'), std::string(60, 'x') + "..."},
        {std::string(70, '\x01'),
         [] {
             std::string s;
             for (int i = 0; i < 60; ++i) {
                 s += "\\x01";
             }
             return s + "...";
         }()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(ShownText(row.text), row.expected);
    }
}

struct TResult {
    int status;
    std::string out;
    std::string err;
};

TResult RunWith(std::vector<std::string> args, std::istream &in) {
    TStringSink out;
    std::ostringstream err;
    const int status = RunCli(args, in, out, err, {'.', ','});
    return {status, out.Text(), err.str()};
}

TResult RunWith(std::vector<std::string> args, const std::string &input) {
    std::istringstream in(input);
    return RunWith(std::move(args), in);
}

TEST(Column, KeepsEachLineAndAppendsTheResult) {
    const std::string log = "time\tT\n"
                            "2024-05-01T12:00:00\t25\n"
                            "2024-05-01T12:00:10\t\n"
                            "2024-05-01T12:00:20\tx\n"
                            "\n"
                            "2024-05-01T12:00:30\t-50\r\n"
                            "2024-05-01T12:00:40 100 extra\n";
    const TResult result = RunWith({"t2r", "--column", "2", "--header"}, log);
    EXPECT_EQ(result.status, kExitBadInput);
    EXPECT_EQ(result.out, "time\tT\tR_ohm\n"
                          "2024-05-01T12:00:00\t25\t109.73\n"
                          "2024-05-01T12:00:30\t-50\t80.31\r\n"
                          "2024-05-01T12:00:40 100 extra 138.51\n");
    EXPECT_EQ(result.err, "kelvaro-cli: line 3: \"2024-05-01T12:00:10\\x09\": has no field 2\n"
                          "kelvaro-cli: line 4: \"x\": not a number\n");
}

TEST(Column, SplitsAtTheDelimiterAndReadsTheSeparatorInUse) {
    const TResult csv = RunWith(
        {"r2t", "--column", "3", "--delim", ";", "--sep", ",", "--unit", "K", "--digits", "3"},
        "a;b;138,5055\n;;100\nx;y\n");
    EXPECT_EQ(csv.out, "a;b;138,5055;373,150\n;;100;273,150\n");
    EXPECT_EQ(csv.err, "kelvaro-cli: line 3: \"x;y\": has no field 3\n");
    EXPECT_EQ(RunWith({"t2r", "--column", "1", "--delim", "tab"}, "25\tx\n").out,
              "25\tx\t109.73\n");
}

TEST(Column, WrongCombinationsAreWrongCommandLines) {
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"t2r", "--column", "0"},
             {"t2r", "--column", "1", "25"},
             {"t2r", "--column", "1", "--csv"},
             {"t2r", "--delim", ","},
             {"t2r", "--header"},
             {"t2r", "--column", "1", "--delim", ",,"},
             {"t2r", "--column", "1", "--delim", ",", "--sep", ","},
         }) {
        const TResult result = RunWith(args, "25\n");
        EXPECT_EQ(result.status, kExitUsage) << args[1] << ' ' << args.back();
        EXPECT_EQ(result.out, "");
    }
}

// A stream whose reading fails after its first line, as a directory or a
// failing disk does.
class TFailingBuffer : public std::streambuf {
protected:
    int_type underflow() override {
        if (served_) {
            throw std::ios_base::failure("read error");
        }
        served_ = true;
        setg(line_, line_, line_ + 3);
        return traits_type::to_int_type(line_[0]);
    }

private:
    char line_[3] = {'2', '5', '\n'};
    bool served_ = false;
};

TEST(Input, AReadErrorIsReportedAndNeverExitsZero) {
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"t2r", "--csv"}, {"t2r", "--column", "1"}, {"fit"}}) {
        TFailingBuffer buffer;
        std::istream in(&buffer);
        const TResult result = RunWith(args, in);
        EXPECT_EQ(result.status, kExitBadInput) << args[0] << ' ' << args.back();
        EXPECT_NE(result.err.find("cannot read the input"), std::string::npos) << result.err;
    }
}

TEST(Diagnostics, ShowBadTextsEscaped) {
    const TResult result = RunWith({"t2r"}, "\x1b]0;owned\x07\n");
    EXPECT_EQ(result.err, "kelvaro-cli: line 1: \"\\x1B]0;owned\\x07\": not a number\n");
    const TResult option = RunWith({"t2r", "--r0", "1\x1b[31m", "25"}, "");
    EXPECT_EQ(option.status, kExitUsage);
    EXPECT_EQ(option.err.find('\x1b'), std::string::npos) << option.err;
    const TResult parse = RunWith({"t2r", "--type", "\x1b[31m"}, "");
    EXPECT_EQ(parse.status, kExitUsage);
    EXPECT_EQ(parse.err.find('\x1b'), std::string::npos) << parse.err;
}

} // namespace
