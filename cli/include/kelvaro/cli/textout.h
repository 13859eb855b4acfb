// Fast text output for kelvaro-cli: a large buffer that goes to its sink
// in whole blocks, the few number writers the program needs, and a row
// writer that lays fields out as aligned text or as CSV.
//
// A table of a million rows must not cost a million system calls or a
// million allocations, so rows are formed in place in the buffer and the
// sink sees one write per block. Every number writer here is independent of
// the C locale: the decimal separator is always passed in.
#pragma once

#include "kelvaro/extended.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::cli {

// Where finished blocks of output go.
class TSink {
public:
    virtual ~TSink() = default;
    // Writes all of data; false when the destination failed.
    virtual bool Write(std::string_view data) = 0;
};

// A C stream; the buffer above it makes stdio's own buffering irrelevant.
class TFileSink final : public TSink {
public:
    explicit TFileSink(std::FILE *file) noexcept : file_(file) {}
    bool Write(std::string_view data) override;

private:
    std::FILE *file_;
};

// Collects everything in memory: the sink for a caller that wants the
// output as one string rather than on a stream (the tests use it so).
class TStringSink final : public TSink {
public:
    bool Write(std::string_view data) override;
    const std::string &Text() const noexcept { return text_; }

private:
    std::string text_;
};

// The output buffer. Text is appended in place and handed to the sink when
// a block is full, at Flush and on destruction. After a failed write the
// rest is dropped and Failed() stays true.
class TOutBuffer {
public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 18;

    explicit TOutBuffer(TSink &sink);
    ~TOutBuffer();
    TOutBuffer(const TOutBuffer &) = delete;
    TOutBuffer &operator=(const TOutBuffer &) = delete;

    // Room for at least n more characters (n <= kBlockSize); returns where
    // they go. Commit(k) then takes the first k of them.
    char *Reserve(std::size_t n) {
        if (kBlockSize - used_ < n) {
            Flush();
        }
        return buffer_.data() + used_;
    }
    void Commit(std::size_t n) noexcept { used_ += n; }

    void Append(std::string_view text);
    void Append(char c) {
        *Reserve(1) = c;
        Commit(1);
    }

    // Hands everything to the sink; false when the sink has failed.
    bool Flush();
    bool Failed() const noexcept { return failed_; }

private:
    TSink &sink_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// The longest text any writer below produces.
inline constexpr std::size_t kMaxNumberText = 64;

// Writes value rounded half away from zero to exactly `decimals` digits
// after the separator (0 to 18); a result that is all zeros carries no
// minus sign. Returns the number of characters written to out, which must
// hold kMaxNumberText.
//
// The values written are those of the equation for decimal inputs and
// decimal coefficients, so their exact halfway cases are decimal ones
// (1077.935 ohms for Pt1000 at 20 °C), which the binary value computed for
// them misses by a few units of its last place, to either side. A value
// within 2^-56 of its own magnitude of a halfway point is therefore taken
// as that halfway point. Where value times 10^decimals reaches 2^52 no
// digit that could be halfway is known any more, and the exact binary value
// is rounded as it stands. |value| must stay below 1e40 (temperatures and
// resistances); outside that it is written in the shortest form.
//   WriteRounded(1077.935L - 1e-13L, 2, '.', out) -> "1077.94"
//   WriteRounded(0.125L, 2, ',', out) -> "0,13";  WriteRounded(-0.004L, 2, '.') -> "0.00"
std::size_t WriteRounded(Extended value, int decimals, char separator, char *out);

// WriteRounded's whole number: value times 10^decimals rounded half away
// from zero with its tolerance, or false where that reaches 2^52 (or for
// NaN). WriteScaled(n, decimals, ...) then writes WriteRounded's text.
bool RoundedScaled(Extended value, int decimals, std::int64_t &n) noexcept;

// Writes the integer n scaled by 10^-decimals (decimals 0 to 18) with
// exactly `decimals` digits after the separator.
//   WriteScaled(-199999, 3, '.', out) -> "-199.999";  WriteScaled(5, 2, '.') -> "0.05"
std::size_t WriteScaled(std::int64_t n, int decimals, char separator, char *out);

// Lays rows out either as CSV (fields joined by the field separator) or as
// aligned text (each field padded to its column's width, columns two blanks
// apart, no blanks at the end of a line). A field longer than its column
// pushes the rest of the row to the right rather than being cut.
class TRowWriter {
public:
    struct TColumn {
        std::string_view header;
        int width;        // minimum width in aligned text
        bool leftAligned; // text columns; numbers are right-aligned
    };

    TRowWriter(TOutBuffer &out, std::vector<TColumn> columns, bool csv, char fieldSeparator);

    void WriteHeader();
    // The next field of the current row. Fields come in column order.
    void Field(std::string_view text);
    void EndRow();

private:
    TOutBuffer &out_;
    std::vector<TColumn> columns_;
    bool csv_;
    char fieldSeparator_;
    std::size_t column_ = 0;
    std::size_t pendingBlanks_ = 0;
};

} // namespace kelvaro::cli
