// The column converter on its own, with block converters of the test's:
// the blocks written in their order whatever the workers' speed, line
// numbers over many blocks, a failure inside a block, no threads at all;
// then through the command line, a value that cannot be decided and a CSV
// record that runs over its line's end.
#include "column_converter.h"

#include "kelvaro/cli/commands.h"

#include "shared_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelvaro::cli;

// Copies each line with its number in the input; a line "x" is reported,
// a line "fail" throws a TCommandError, a line "crash" another exception,
// a line "nomemory" std::bad_alloc.
// Blocks take their time at random, so that a later one is often done
// before an earlier.
class TEchoConverter final : public TBlockConverter {
public:
    explicit TEchoConverter(unsigned seed) : seed_(seed) {}

    void Convert(std::string_view block, TBlockStart start, TConvertedBlock &converted) override {
        converted.text.clear();
        converted.problems.clear();
        seed_ = seed_ * 1103515245 + 12345;
        std::this_thread::sleep_for(std::chrono::microseconds(seed_ % 400));
        TBlockLines lines(block, start.startsInput);
        while (lines.Next()) {
            converted.lines = lines.Number();
            if (lines.Line() == "x") {
                converted.problems.push_back({converted.text.size(), lines.Number(), "x", "bad"});
            } else if (lines.Line() == "fail") {
                throw TCommandError{kExitBadInput, "cannot decide"};
            } else if (lines.Line() == "crash") {
                throw std::length_error("crash");
            } else if (lines.Line() == "nomemory") {
                throw std::bad_alloc();
            } else {
                converted.text.append(lines.Line()).append(" ok\n");
            }
        }
        converted.lines = lines.Number();
    }

private:
    unsigned seed_;
};

using kelvaro::test::TSharedSink;

struct TRun {
    bool converted = false;
    std::string text;   // output and reports as they came
    std::string thrown; // the message of what Run threw
};

TRun RunColumns(const std::string &input, bool threads) {
    std::vector<std::unique_ptr<TBlockConverter>> converters;
    converters.push_back(std::make_unique<TEchoConverter>(1));
    converters.push_back(std::make_unique<TEchoConverter>(2));
    TColumnConverter columns(std::move(converters), ',', threads);
    std::istringstream in(input);
    TLineReader lines(in);
    std::ostringstream text;
    TSharedSink sink(text);
    TRun run;
    {
        TOutBuffer out(sink);
        try {
            run.converted = columns.Run(lines, text, out);
        } catch (const std::exception &e) {
            run.thrown = e.what();
        }
    }
    run.text = text.str();
    return run;
}

// Lines "n" for n = 1 ... count, with the lines of `special` put in place
// of theirs; the output expected while converting goes well.
struct TInput {
    std::string text;
    std::string expected;
};

TInput Numbered(int count, const std::vector<std::pair<int, std::string>> &special) {
    TInput input;
    for (int i = 1; i <= count; ++i) {
        std::string line = std::to_string(i);
        for (const auto &[at, replacement] : special) {
            line = at == i ? replacement : line;
        }
        input.text += line + "\n";
        if (line == "x") {
            input.expected += "kelvaro-cli: line " + std::to_string(i) + ": \"x\": bad\n";
        } else {
            input.expected += line + " ok\n";
        }
    }
    return input;
}

TEST(ColumnConverter, WritesBlocksInTheirOrderWithTheInputsLineNumbers) {
    // About 25 blocks; bad lines at the first, at the last and in between.
    const TInput input = Numbered(150000, {{1, "x"}, {77777, "x"}, {150000, "x"}});
    for (const bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "worker threads" : "no threads");
        const TRun run = RunColumns(input.text, threads);
        EXPECT_FALSE(run.converted);
        EXPECT_EQ(run.thrown, "");
        EXPECT_TRUE(run.text == input.expected) << "the output differs from line by line";
    }
    const TRun good = RunColumns(Numbered(10, {}).text, true);
    EXPECT_TRUE(good.converted);
}

TEST(ColumnConverter, AFailureWritesTheLinesBeforeItThenEndsWithItsLineNumber) {
    struct Row {
        const char *name;
        const char *line;
        const char *thrown;
    };
    const Row rows[] = {
        {"a value that cannot be decided", "fail", "line 100000: cannot decide"},
        {"any other exception", "crash", "crash"},
        {"memory running out in a worker", "nomemory", "std::bad_alloc"},
    };
    for (const Row &row : rows) {
        for (const bool threads : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (threads ? ", worker threads" : ", no threads"));
            // The failing line deep inside a block, after a report in it.
            TInput input = Numbered(200000, {{99990, "x"}, {100000, row.line}});
            const TRun run = RunColumns(input.text, threads);
            EXPECT_EQ(run.thrown, row.thrown);
            const std::string before =
                input.expected.substr(0, input.expected.find("\n" + std::string(row.line)) + 1);
            EXPECT_TRUE(run.text == before)
                << "written: " << run.text.size() << " bytes, expected " << before.size();
        }
    }
}

// A value that no rounding can decide: R = 1 + t/1000 at 4.999... (16000
// nines) lies within 10^-16000 of the halfway point 1.005.
TEST(ColumnConverter, AnUndecidableValueEndsTheCommandAfterTheLinesBeforeIt) {
    const std::string undecidable = "4." + std::string(16000, '9');
    std::string input;
    std::string rows;
    for (int i = 1; i <= 500; ++i) {
        input += "t" + std::to_string(i) + " 25\n";
        rows += "t" + std::to_string(i) + " 25 1.03\n";
    }
    input += "u " + undecidable + "\nv 30\n";
    const std::string message = "kelvaro-cli: line 501: \"4." + std::string(58, '9') +
                                "...\": lies too close to halfway between two results to round it; "
                                "shorten the value or ask for fewer --digits\n";
    for (const bool column : {true, false}) {
        SCOPED_TRACE(column ? "--column" : "line by line");
        std::vector<std::string> args = {"t2r", "--r0", "1", "--coef", "1e-3,0,0"};
        std::string text = input;
        std::string expected = rows;
        if (column) {
            args.insert(args.end(), {"--column", "2"});
        } else {
            text.clear();
            expected = "       T_C  R_ohm\n";
            for (int i = 1; i <= 500; ++i) {
                text += "25\n";
                expected += "        25   1.03\n";
            }
            text += undecidable + "\n30\n";
        }
        std::istringstream in(text);
        std::ostringstream shared;
        TSharedSink out(shared);
        EXPECT_EQ(RunCli(args, in, out, shared, {'.'}), kExitBadInput);
        EXPECT_EQ(shared.str(), expected + message);
    }
}

TEST(ColumnConverter, ARecordWhoseQuotedFieldRunsOverItsLineEndIsReportedAndLeftOut) {
    struct Row {
        const char *input;
        const char *out;
        const char *err;
    };
    const Row rows[] = {
        {"a,25,\"x\ny\"\nb,20,\"1\"\n", "b,20,\"1\",107.79\n",
         "kelvaro-cli: line 1: \"a,25,\"x\": a quoted field runs on to the next line; such a "
         "record is left out\n"},
        // Three lines, a quote inside; the next record is read as usual.
        {"t,25\n\"a\nb\"\"\nc\",25\nu,20\n", "t,25,109.73\nu,20,107.79\n",
         "kelvaro-cli: line 2: \"\"a\": a quoted field runs on to the next line; such a "
         "record is left out\n"},
        // A quote inside an unquoted field opens nothing.
        {"5\" pipe,25\nb,20\n", "5\" pipe,25,109.73\nb,20,107.79\n", ""},
        // A quote closed on its line: "" inside, text after it.
        {"\"a\"\"b\",25\n\"c\"x,20\n", "\"a\"\"b\",25,109.73\n\"c\"x,20,107.79\n", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input);
        std::istringstream in(row.input);
        TStringSink out;
        std::ostringstream err;
        RunCli({"t2r", "--column", "2", "--delim", ","}, in, out, err, {'.'});
        EXPECT_EQ(out.Text(), row.out);
        EXPECT_EQ(err.str(), row.err);
    }
    // A record over the end of a block: its later lines start the next
    // block inside the quote, and are left out with it.
    std::string input;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        input += "t" + std::to_string(i) + ",25\n";
        expected += "t" + std::to_string(i) + ",25,109.73\n";
    }
    input += "\"open";
    for (int i = 0; i < 40000; ++i) {
        input += "\nline " + std::to_string(i) + ",25";
    }
    input += "\",25\nlast,20\n";
    expected += "last,20,107.79\n";
    std::istringstream in(input);
    TStringSink out;
    std::ostringstream err;
    EXPECT_EQ(RunCli({"t2r", "--column", "2", "--delim", ","}, in, out, err, {'.'}), kExitBadInput);
    EXPECT_TRUE(out.Text() == expected) << "the output differs";
    EXPECT_EQ(err.str(), "kelvaro-cli: line 3001: \"\"open\": a quoted field runs on to the "
                         "next line; such a record is left out\n");
}

TEST(QuoteOpenAfter, FollowsQuotedFieldsOverLines) {
    struct Row {
        const char *text;
        char delimiter;
        bool open;
        bool expected;
    };
    const Row rows[] = {
        {"a,\"b\nc", ',', false, true},     {"c\",25\n", ',', true, false},
        {"\"a\"\"\n", ',', false, true},    {"\"a\"\"\"\n", ',', false, false},
        {"x\"y,25\n", ',', false, false},   {"a;\"b", ';', false, true},
        {"a,\"b", ';', false, false},       {"a\t\"b", '\t', false, false},
        {"a\n\"b\n", ',', false, true},     {"\"\",\"\n", ',', false, true},
        {"more\nstill\n", ',', true, true}, {"\"\"\"\"", ',', false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(QuoteOpenAfter(row.text, row.delimiter, row.open), row.expected);
    }
}

} // namespace
