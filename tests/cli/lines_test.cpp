// Reading a logger's lines: fields by column and delimiter, calibration
// points, the texts that diagnostics show, the column mode of t2r and r2t
// and input that cannot be read.
#include "kelvaro/cli/commands.h"
#include "kelvaro/cli/lines.h"

#include "shared_sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

using namespace kelvaro::cli;

// Columns count from 1, so column 0 has no field. Blank runs merge and leading blanks do not
// count, so "  \t 25 " has 25 as column 1. With a delimiter, each one separates: an empty line
// still has an empty column 1, while in blank mode it has none.
TEST(FieldOf, SplitsAtBlankRunsOrAtEachDelimiter) {
    struct Row {
        const char *line;
        std::size_t column;
        char delimiter;
        // nullopt means the line has no such column, an empty text that the column is there but
        // empty: "a,,b" gives "" for column 2, "a,b" gives nullopt for column 3.
        std::optional<std::string_view> expected;
    };
    // A quoted field loses its outer quotes, but doubled quotes inside come back as written, not
    // merged. Quotes count only when they enclose the whole field: in a,"25"x,b they stay part of
    // the text, and an unclosed quote does not hide the next comma, so a,"open,b gives "open.
    const Row rows[] = {
        {"12:00:01  21.5\t109.7", 1, kBlankRuns, "12:00:01"},
        {"12:00:01  21.5\t109.7", 3, kBlankRuns, "109.7"},
        {"  \t 25 ", 1, kBlankRuns, "25"},
        {"a b", 3, kBlankRuns, std::nullopt},
        // Long fields, their ends at every place in a word of eight bytes.
        {"2024-05-01T12:00:00\t-21.503 109.7345", 3, kBlankRuns, "109.7345"},
        {"abcdefgh\tijklmnopqrstuvw x", 2, kBlankRuns, "ijklmnopqrstuvw"},
        {"abcdefghijklmnopqrstuvw \t", 1, kBlankRuns, "abcdefghijklmnopqrstuvw"},
        {"", 1, kBlankRuns, std::nullopt},
        {"a b", 0, kBlankRuns, std::nullopt},
        {"2024-01-01;25,5;x", 2, ';', "25,5"},
        {"a,,b", 2, ',', ""},
        {"a,,b", 3, ',', "b"},
        {"a, 25 ,b", 2, ',', " 25 "},
        {"a,b", 3, ',', std::nullopt},
        {"", 1, ',', ""},
        {"t,\"109,735\",x", 2, ',', "109,735"},
        {"t,\"109,735\",x", 3, ',', "x"},
        {"\"25\";\"a;\"\"b\"", 2, ';', "a;\"\"b"},
        {"\"25\"", 2, ',', std::nullopt},
        {"a,\"open,b", 2, ',', "\"open,b"},
        {"a,\"25\"x,b", 2, ',', "\"25\"x"},
        {"a,\"25\"x,b", 3, ',', "b"},
        {"a\t\"1\t2\"", 2, '\t', "\"1"}, // only CSV's delimiters quote
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.line) + " column " + std::to_string(row.column));
        EXPECT_EQ(FieldOf(row.line, row.column, row.delimiter), row.expected);
    }
    // In blank mode the gap between the first two fields decides what goes before the appended
    // result. Leading blanks do not count, and a tab with no field after it, as in "25\t", gives a
    // space.
    EXPECT_EQ(AppendedDelimiter("t\t25", kBlankRuns), '\t');
    EXPECT_EQ(AppendedDelimiter("  t 25", kBlankRuns), ' ');
    EXPECT_EQ(AppendedDelimiter("25\t", kBlankRuns), ' ');
    EXPECT_EQ(AppendedDelimiter("2024-05-01T12:00:00\t25 1", kBlankRuns), '\t');
    // A given delimiter wins over the blanks in the line, here a tab.
    EXPECT_EQ(AppendedDelimiter("t\t25", ';'), ';');
}

// Unlike FieldOf with a delimiter, separators in a row count as one here, so "0;;100" is a pair
// and not three fields. The fields stay texts; nothing is converted to a number.
TEST(PointTexts, TakesTwoToFourFieldsBetweenBlanksTabsAndSemicolons) {
    const auto point = PointTexts(" -50; 80.306282 ");
    // ASSERT ends the test here when there is no point, since the next lines dereference it.
    ASSERT_TRUE(point);
    EXPECT_EQ(point->temperature, "-50");
    EXPECT_EQ(point->resistance, "80.306282");
    EXPECT_EQ(PointTexts("0\t100")->resistance, "100");
    EXPECT_EQ(PointTexts("0;;100")->resistance, "100");
    EXPECT_EQ(PointTexts("1 2 0.01")->uTemperature, "0.01");
    // A fourth field left out gives an empty text, and the point still counts.
    EXPECT_EQ(PointTexts("1 2 0.01")->uResistance, "");
    EXPECT_EQ(PointTexts("1;2;0.01;0.002")->uResistance, "0.002");
    EXPECT_FALSE(PointTexts("1 2 3 4 5"));
    EXPECT_FALSE(PointTexts("100"));
    EXPECT_FALSE(PointTexts(" ; "));
}

// The backslash is escaped too, so a literal \x1B in the input cannot be mistaken for an escaped
// control byte. Printable UTF-8 such as the degree sign passes unchanged, while invisible
// characters and malformed sequences are shown byte by byte.
TEST(ShownText, EscapesWhatATerminalWouldObeyAndCutsLongTexts) {
    struct Row {
        // A std::string with an explicit length keeps the zero byte in "a\0b"; a plain C string
        // would end there.
        std::string text;
        std::string expected;
    };
    // Some literals are split after a hex escape because \x takes every hex digit that follows:
    // "\x9b31m" in one piece would be read as the escape \x9b31.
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
        {"\xEF\xBB\xBF"
         "25",
         "\\xEF\\xBB\\xBF25"}, // byte-order mark
        {"2\xE2\x80\x8B"
         "5",
         "2\\xE2\\x80\\x8B5"}, // zero-width space
        {"\xE2\x80\xAE"
         "52",
         "\\xE2\\x80\\xAE52"}, // right-to-left override
        {"\xC2\xAD"
         "25",
         "\\xC2\\xAD25"}, // soft hyphen
        {std::string(60, 'x'), std::string(60, 'x')},
        {std::string(61, 'x'), std::string(60, 'x') + "..."},
        {std::string(70, '\x01'),
         [] {
             std::string s;
             // The cut counts characters of the input, not of the shown text: 70 control bytes
             // give 60 escapes of four characters, 240 in all, and then the dots.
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

// Takes any stream, so a test can pass one whose reading fails. Results and reports are collected
// apart; their order relative to each other is lost here.
TResult RunWith(std::vector<std::string> args, std::istream &in) {
    TStringSink out;
    std::ostringstream err;
    const int status = RunCli(args, in, out, err, {'.'});
    return {status, out.Text(), err.str()};
}

TResult RunWith(std::vector<std::string> args, const std::string &input) {
    std::istringstream in(input);
    // in is an lvalue stream, so this picks the overload above and does not call itself.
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
    // The result takes the separator of its own line, a tab or a space, and goes before the
    // carriage return so that the line ending stays intact.
    EXPECT_EQ(result.out, "time\tT\tR_ohm\n"
                          "2024-05-01T12:00:00\t25\t109.73\n"
                          "2024-05-01T12:00:30\t-50\t80.31\r\n"
                          "2024-05-01T12:00:40 100 extra 138.51\n");
    EXPECT_EQ(result.err, "kelvaro-cli: line 3: \"2024-05-01T12:00:10\\x09\": has no field 2\n"
                          "kelvaro-cli: line 4: \"x\": not a number\n");
}

TEST(Column, TruncatedNumbersAndAByteOrderMark) {
    // A cut-off field is no number: never a plausible value.
    const TResult cut = RunWith({"t2r", "--column", "2", "--delim", ","}, "x,.,ok\ny,1e\nz,25\n");
    EXPECT_EQ(cut.status, kExitBadInput);
    EXPECT_EQ(cut.out, "z,25,109.73\n");
    EXPECT_EQ(cut.err, "kelvaro-cli: line 1: \".\": not a number\n"
                       "kelvaro-cli: line 2: \"1e\": not a number\n");
    // 1E+2 is a complete number, 100, and is echoed as it was typed; the four cut-off forms before
    // it yield no row.
    const TResult lines = RunWith({"t2r", "--csv"}, ".\n1e\n100E-\n+.e5\n1E+2\n");
    EXPECT_EQ(lines.status, kExitBadInput);
    EXPECT_EQ(lines.out, "T_C,R_ohm\n1E+2,138.51\n");
    // The mark before the first line is skipped, and copied through.
    const TResult marked = RunWith({"t2r", "--column", "1"}, "\xEF\xBB\xBF"
                                                             "25 a\n25 b\n");
    EXPECT_EQ(marked.status, kExitOk) << marked.err;
    EXPECT_EQ(marked.out, "\xEF\xBB\xBF"
                          "25 a 109.73\n25 b 109.73\n");
    // In this mode the mark is skipped as well but not copied, as the output starts with its own
    // header.
    EXPECT_EQ(RunWith({"t2r", "--csv"}, "\xEF\xBB\xBF"
                                        "25\n")
                  .out,
              "T_C,R_ohm\n25,109.73\n");
}

TEST(Column, SplitsAtTheDelimiterAndReadsTheSeparatorInUse) {
    // The separator holds for reading and writing: 138,5055 is read as 138.5055 ohms, which is 100
    // degrees Celsius, and comes out as 373,150 K. The empty fields in ";;100" do no harm, since
    // only column 3 is read.
    const TResult csv = RunWith(
        {"r2t", "--column", "3", "--delim", ";", "--sep", ",", "--unit", "K", "--digits", "3"},
        "a;b;138,5055\n;;100\nx;y\n");
    EXPECT_EQ(csv.out, "a;b;138,5055;373,150\n;;100;273,150\n");
    EXPECT_EQ(csv.err, "kelvaro-cli: line 3: \"x;y\": has no field 3\n");
    EXPECT_EQ(RunWith({"t2r", "--column", "1", "--delim", "tab"}, "25\tx\n").out,
              "25\tx\t109.73\n");
    // A quoted field is read without its quotes; the line is kept unchanged.
    const TResult quoted = RunWith({"t2r", "--column", "3", "--delim", ",", "--digits", "1"},
                                   "\"a,b\",\"x\"\"y\",\"25\"\n");
    // Had the quotes been ignored, the comma in "a,b" would shift the columns and column 3 would
    // not be 25.
    EXPECT_EQ(quoted.out, "\"a,b\",\"x\"\"y\",\"25\",109.7\n") << quoted.err;
}

using kelvaro::test::TSharedSink;

TEST(Column, AnInputOfManyBlocksKeepsItsOrderItsLineNumbersAndItsReportsInPlace) {
    // Far more than one block of input, a line longer than a block, and bad
    // lines here and there: the output and the reports come as line by line.
    std::string input;
    std::string expected;
    // The bad lines are the multiples of 4999, six of them up to 29994. 12345 is not among them,
    // so the long line is a good one.
    for (int i = 1; i <= 30000; ++i) {
        const std::string time = "t" + std::to_string(i);
        if (i % 4999 == 0) {
            input += time + " x\n";
            expected += "kelvaro-cli: line " + std::to_string(i) + ": \"x\": not a number\n";
        } else if (i == 12345) {
            const std::string line = time + " -50 " + std::string(100000, 'a');
            input += line + "\r\n";
            expected += line + " 80.31\r\n";
        } else {
            input += time + "\t25\n";
            expected += time + "\t25\t109.73\n";
        }
    }
    std::istringstream in(input);
    // One stream receives both the results and the reports, so a report that comes too early or
    // too late against the lines around it changes the text.
    std::ostringstream text;
    TSharedSink out(text);
    EXPECT_EQ(RunCli({"t2r", "--column", "2"}, in, out, text, {'.'}), kExitBadInput);
    // A plain comparison keeps a failure short; EXPECT_EQ would print both texts, each hundreds of
    // kilobytes.
    EXPECT_TRUE(text.str() == expected) << "the output differs from line by line";
}

TEST(Column, WrongCombinationsAreWrongCommandLines) {
    // 18446744073709551616 is 2 to the 64th, one more than a 64-bit unsigned integer holds, so it
    // must be refused and not wrap to 0. A delimiter equal to the decimal separator would make
    // "1,5" ambiguous.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"t2r", "--column", "0"},
             {"t2r", "--column", "18446744073709551616"},
             {"t2r", "--column", "-1"},
             {"t2r", "--column", "1x"},
             {"t2r", "--column", "1", "25"},
             {"t2r", "--column", "1", "--csv"},
             {"t2r", "--delim", ","},
             {"t2r", "--header"},
             {"t2r", "--column", "1", "--delim", ",,"},
             {"t2r", "--column", "1", "--delim", ",", "--sep", ","},
         }) {
        // The input is a valid line, so the failure can come only from the arguments.
        const TResult result = RunWith(args, "25\n");
        EXPECT_EQ(result.status, kExitUsage) << args[1] << ' ' << args.back();
        EXPECT_EQ(result.out, "");
    }
}

// A stream whose reading fails after its first line, as a directory or a
// failing disk does.
class TFailingBuffer : public std::streambuf {
protected:
    // The first call hands out the whole line; the next, once those three characters are used up,
    // throws. The istream's read functions catch this and set badbit, which tells a failure from a
    // plain end of input.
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

// A destination that takes `room` blocks and then fails as a closed pipe.
class TClosingSink final : public TSink {
public:
    explicit TClosingSink(int room) : room_(room) {}
    // Counts down on each call: with room 0 the first write already fails, with room 1 the second.
    bool Write(std::string_view) override { return room_-- > 0; }
    int ErrorNumber() const noexcept override { return EPIPE; }

private:
    int room_;
};

// Counts the writes that reach it: each is one write(2) on a terminal.
class TWriteCounter : public std::streambuf {
public:
    int writes = 0;
    std::string text;

protected:
    // A block counts as one write whatever its length. Returning n tells the stream that the whole
    // block was taken.
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        ++writes;
        text.append(s, static_cast<std::size_t>(n));
        return n;
    }
    // The buffer has no put area, so single characters arrive here one at a time, each counted as
    // a write of its own.
    int_type overflow(int_type c) override {
        ++writes;
        text += traits_type::to_char_type(c);
        return c;
    }
};

TEST(Diagnostics, EachIsOneWriteAndAFailedOutputEndsTheCommandAtOnce) {
    TWriteCounter counter;
    std::ostream err(&counter);
    std::istringstream bad("x\n25\ny\n");
    TStringSink sink;
    EXPECT_EQ(RunCli({"t2r"}, bad, sink, err, {'.'}), kExitBadInput);
    // Two bad lines, x and y, make two writes; a report sent in pieces would raise the count.
    EXPECT_EQ(counter.writes, 2) << counter.text;

    // Far more input than one block of output: reading stops at the failure.
    std::string input;
    for (int i = 0; i < 200000; ++i) {
        input += "25\n";
    }
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"t2r"}, {"t2r", "--column", "1"}}) {
        std::istringstream in(input);
        // A new sink for each command, as room_ is used up by writing.
        TClosingSink closed(0);
        std::ostringstream report;
        EXPECT_EQ(RunCli(args, in, closed, report, {'.'}), kExitBadInput);
        // The exact match also proves that the failure is reported once and not again for later
        // lines.
        EXPECT_EQ(report.str(), "kelvaro-cli: cannot write the output: " +
                                    std::string(std::strerror(EPIPE)) + "\n");
        EXPECT_LT(in.tellg(), static_cast<std::streamoff>(input.size() / 2));
    }
    TClosingSink closed(0);
    std::istringstream none;
    std::ostringstream report;
    // The range of 1050 degrees in steps of 0.0001 means some 10.5 million rows, which the failed
    // output must cut short.
    EXPECT_EQ(RunCli({"table", "--from", "-200", "--to", "850", "--step", "0.0001"}, none, closed,
                     report, {'.'}),
              kExitBadInput);
    EXPECT_NE(report.str().find(std::strerror(EPIPE)), std::string::npos);
}

TEST(Diagnostics, ShowBadTextsEscaped) {
    const TResult result = RunWith({"t2r"}, "\x1b]0;owned\x07\n");
    EXPECT_EQ(result.err, "kelvaro-cli: line 1: \"\\x1B]0;owned\\x07\": not a number\n");
    // For option values only the absence of the raw escape byte is checked, so the wording of
    // these messages may change freely.
    const TResult option = RunWith({"t2r", "--r0", "1\x1b[31m", "25"}, "");
    EXPECT_EQ(option.status, kExitUsage);
    EXPECT_EQ(option.err.find('\x1b'), std::string::npos) << option.err;
    const TResult parse = RunWith({"t2r", "--type", "\x1b[31m"}, "");
    EXPECT_EQ(parse.status, kExitUsage);
    EXPECT_EQ(parse.err.find('\x1b'), std::string::npos) << parse.err;
}

} // namespace
