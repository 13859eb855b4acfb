// Reading the lines of kelvaro-cli's input: a data logger's file with the
// value in one of its columns, a list of calibration points, and the texts
// of bad lines shown back to the user.
//
// Everything here works on bytes and never interprets a number: splitting
// a line only says where a field begins and ends, and the caller reads the
// field with the number rules. Input comes from anywhere (a logger, a
// spreadsheet export, a binary file by mistake), so no function here
// trusts its length, its bytes or its line ends.
#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelvaro::cli {

// Fields split at runs of blanks and tabs, as most loggers write them.
inline constexpr char kBlankRuns = '\0';

// Field `column` (1-based) of line, or nullopt when the line has fewer
// fields (or column is 0).
// - delimiter kBlankRuns: fields are the runs of characters other than
//   blank and tab; blanks and tabs at the start and the end of the line
//   separate nothing.
// - any other delimiter: every occurrence separates two fields, so a field
//   may be empty, and the field keeps its blanks.
//   FieldOf("12:00:01  21.5\t109.7", 3, kBlankRuns) == "109.7"
// - "," or ";": CSV as RFC 4180 writes it. A field that begins with a
//   double quote runs to its closing quote ("" inside is a quote), so a
//   delimiter inside it separates nothing, and the field is given without
//   its quotes (the "" pairs left as they are).
//   FieldOf("a,,b", 2, ',') == "",  FieldOf("a b", 3, kBlankRuns) == nullopt
//   FieldOf("t,\"109,735\",x", 3, ',') == "x",  FieldOf("\"25\";x", 1, ';') == "25"
std::optional<std::string_view> FieldOf(std::string_view line, std::size_t column,
                                        char delimiter) noexcept;

// Whether a quoted CSV field is open at the end of text (whole lines),
// given whether one was open at its start: a field opens a quote only
// where it begins with one (after a delimiter or a line end), and inside it
// "" is a quote and a single one closes it. Only "," and ";" quote; for
// any other delimiter false.
//   QuoteOpenAfter("a,\"b\nc", ',', false) == true
//   QuoteOpenAfter("c\",25\n", ',', true) == false
bool QuoteOpenAfter(std::string_view text, char delimiter, bool open) noexcept;

// The delimiter written between an input line and its result: the
// delimiter itself, or for kBlankRuns the first blank or tab that separates
// two fields of the line (a blank when it has only one field).
//   AppendedDelimiter("t\t25", kBlankRuns) == '\t',  AppendedDelimiter("25", kBlankRuns) == ' '
char AppendedDelimiter(std::string_view line, char delimiter) noexcept;

// FieldOf and AppendedDelimiter of one line together, in one pass over it.
std::optional<std::string_view> FieldOf(std::string_view line, std::size_t column, char delimiter,
                                        char &appended) noexcept;

// A calibration point's texts: temperature, resistance, and optionally
// their standard uncertainties (empty when not given).
struct TPointTexts {
    std::string_view temperature;
    std::string_view resistance;
    std::string_view uTemperature;
    std::string_view uResistance;
};

// Splits a line into two to four fields separated by any run of blanks,
// tabs and ';' (leading and trailing ones are ignored); nullopt for any
// other number of fields.
//   PointTexts(" -50; 80.306282 ") -> {"-50", "80.306282"},  PointTexts("1 2") -> {"1", "2"}
//   PointTexts("1 2 0.01 0.002") -> {"1", "2", "0.01", "0.002"},  PointTexts("1 2 3 4 5") ->
//   nullopt
std::optional<TPointTexts> PointTexts(std::string_view line) noexcept;

// True for a line of blanks and tabs only.
bool IsBlankLine(std::string_view line) noexcept;

// A text as a diagnostic may show it on a terminal: at most `limit`
// characters of it, followed by "..." when it was longer. Printable ASCII
// and well-formed UTF-8 of the code points from U+00A0 on stay as they
// are, except the invisible ones (U+00AD, U+200B to U+200F, U+202A to
// U+202E, U+2060 to U+206F, U+FEFF), which would make a rejected "\uFEFF25"
// look like a rejected "25"; every other byte (controls, DEL, C1 controls, stray or truncated
// UTF-8) and the backslash are written as \xNN, so no input can send a
// control sequence to the terminal. A character is one code point or one
// escaped byte.
//   ShownText("25\x1b[2J") == "25\\x1B[2J",  ShownText("20 \u00B0C") == "20 \u00B0C"
std::string ShownText(std::string_view text, std::size_t limit = 60);

// The lines of a block of whole lines (the last one may lack its "\n"),
// numbered from 1 within the block, each with a final "\r" taken off (and
// remembered, so a line can be written back as it came). In the block
// that starts the input, a UTF-8 byte-order mark at its start is not part
// of Line(), but of Copy(), the line to write back.
class TBlockLines {
public:
    TBlockLines(std::string_view block, bool startsInput) noexcept
        : rest_(block), startsInput_(startsInput) {}

    // The next line, or false after the last.
    bool Next() noexcept;
    std::string_view Line() const noexcept { return line_; }
    std::string_view Copy() const noexcept { return copy_; }
    bool HadCarriageReturn() const noexcept { return carriageReturn_; }
    std::size_t Number() const noexcept { return number_; }

private:
    std::string_view rest_;
    std::string_view line_;
    std::string_view copy_;
    std::size_t number_ = 0;
    bool startsInput_;
    bool carriageReturn_ = false;
};

// Lines of a stream, numbered from 1, as TBlockLines gives them. The
// stream is read in blocks of what it has at hand, so a line of a file
// costs no call into it, and a line typed on a terminal is given as soon as
// it is entered.
class TLineReader {
public:
    // The most one read asks the stream for. Small enough that the input
    // read ahead of the output stays short, so that a command whose output
    // fails stops reading soon.
    static constexpr std::size_t kReadSize = std::size_t{1} << 15;

    explicit TLineReader(std::istream &in) : in_(in) {}

    // The next line, or false at the end of the input or after a read error.
    bool Next();
    std::string_view Line() const noexcept { return lines_.Line(); }
    std::string_view Copy() const noexcept { return lines_.Copy(); }
    bool HadCarriageReturn() const noexcept { return lines_.HadCarriageReturn(); }
    std::size_t Number() const noexcept { return number_; }

    // Instead of Next: the next whole lines in one block (about kReadSize
    // bytes, more for a longer line), for a caller that splits them with
    // TBlockLines itself; false at the end of the input or after a read
    // error. The first block returned starts the input.
    bool NextBlock(std::string &block);

    // Calls wait (nullptr: nothing) before every read that may have to
    // wait for input: when the stream has nothing at hand, as a terminal
    // before the user ends a line or a pipe before its writer writes. A
    // caller holding results writes them there, so that a line's result is
    // out before the next line is awaited; a file, or a pipe that keeps up,
    // is read without a call.
    void BeforeWait(std::function<void()> wait) { beforeWait_ = std::move(wait); }

    // True when the input ended by an error (a directory, an I/O error)
    // rather than at its end; ErrorNumber() is then the errno of the
    // failed read, or 0 where the stream did not set one. The lines read
    // before the error are all given, a last partial one is not.
    bool Failed() const noexcept { return in_.bad(); }
    int ErrorNumber() const noexcept { return errorNumber_; }

private:
    // The end of the first whole line in the buffer (after its "\n", or
    // the end of the input's last line), reading more as needed; 0 when
    // nothing is left.
    std::size_t WholeLine();
    // Reads once more into the buffer; false at the end or on error.
    bool Fill();

    std::istream &in_;
    std::string buffer_;
    std::size_t begin_ = 0; // the first byte not yet given
    std::size_t end_ = 0;   // the end of the bytes read
    bool ended_ = false;
    TBlockLines lines_{{}, false};
    std::size_t number_ = 0;
    int errorNumber_ = 0;
    std::function<void()> beforeWait_;
};

} // namespace kelvaro::cli
