// Fast text output for kelvaro-cli: a large buffer that goes to its sink
// in whole blocks, the few number writers the program needs, the text of a
// result with its caching, and a row writer that lays fields out as aligned
// text or as CSV.
//
// A table of a million rows must not cost a million system calls or a
// million allocations, so rows are formed in place in the buffer and the
// sink sees one write per block. Every number writer here is independent of
// the C locale: the decimal separator is always passed in.
#pragma once

#include "kelvaro/exact.h"
#include "kelvaro/extended.h"
#include "kelvaro/numtext.h"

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
    // The errno of the failed write, or 0 where the sink has none.
    virtual int ErrorNumber() const noexcept { return 0; }
};

// A C stream; the buffer above it makes stdio's own buffering irrelevant.
class TFileSink final : public TSink {
public:
    explicit TFileSink(std::FILE *file) noexcept : file_(file) {}
    bool Write(std::string_view data) override;
    int ErrorNumber() const noexcept override { return errorNumber_; }

private:
    std::FILE *file_;
    int errorNumber_ = 0;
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
// rest is dropped and Failed() stays true. A sink's exception passes
// through Reserve, Append and Flush; on destruction it is dropped.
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
    int ErrorNumber() const noexcept { return sink_.ErrorNumber(); }

private:
    TSink &sink_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// 10^exponent for exponent 0 to 18, exact (10^18 < 2^63).
constexpr std::int64_t PowerOfTen(int exponent) noexcept {
    std::int64_t power = 1;
    for (int i = 0; i < exponent; ++i) {
        power *= 10;
    }
    return power;
}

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
//   WriteRounded(1077.935_x - 1e-13_x, 2, '.', out) -> "1077.94"
//   WriteRounded(0.125_x, 2, ',', out) -> "0,13";  WriteRounded(-0.004_x, 2, '.') -> "0.00"
std::size_t WriteRounded(Extended value, int decimals, char separator, char *out);

// Writes the integer n scaled by 10^-decimals (decimals 0 to 18) with
// exactly `decimals` digits after the separator.
//   WriteScaled(-199999, 3, '.', out) -> "-199.999";  WriteScaled(5, 2, '.') -> "0.05"
std::size_t WriteScaled(std::int64_t n, int decimals, char separator, char *out);

// A result as text: as the window writes it (NumberToFixedText at
// precision 5 and 2 decimals), or the exact result rounded half away from
// zero to `digits` decimals.
class TResultText {
public:
    TResultText(int digits, NumberFormatSettings format)
        : digits_(digits), scale_(static_cast<Extended>(PowerOfTen(digits))), format_(format) {}

    // The window's text of value; the last one is kept, since a fine table
    // repeats each result over many rows.
    std::string_view Window(Extended value);

    // The digits of a result whose extended value lies within `error` of
    // the exact one. Where the two could round differently, exact() gives
    // the exact result's rounded multiple of 10^-digits (a TBigInt), so
    // every digit written is the exact value's.
    // The digits of the last decided result are kept, since a fine table
    // rounds many rows to the same result.
    template <typename Exact> std::string_view Of(Extended value, Extended error, Exact &&exact) {
        std::int64_t n = 0;
        if (Decided(value, error, n)) {
            if (decidedLength_ == 0 || n != decidedN_) {
                decidedN_ = n;
                decidedLength_ = WriteScaled(n, digits_, format_.decimalSeparator, decided_);
            }
            return {decided_, decidedLength_};
        }
        text_ = ScaledText(exact(), digits_, format_.decimalSeparator);
        return text_;
    }

    int Digits() const noexcept { return digits_; }

private:
    // value · 10^digits rounded half away from zero, when every value within
    // error of it rounds the same. The last result's magnitude is tried
    // first: within 1/2 of it, the scaled value lies between half and twice
    // it (or it is 0), so their difference is exact and that magnitude is
    // the nearest integer, as rounding would find.
    bool Decided(Extended value, Extended error, std::int64_t &n) noexcept {
        const Extended scaled = Abs(value) * scale_;
        // The product's own rounding, and the error in units of the last digit.
        const Extended uncertainty = error * scale_ + scaled * 0x1p-60_x;
        if (Abs(scaled - decidedMagnitudeX_) + uncertainty < Extended{0.5} &&
            scaled + uncertainty < 0x1p62_x) {
            n = value < 0 ? -decidedMagnitude_ : decidedMagnitude_;
            return true;
        }
        return DecideAnew(scaled, uncertainty, value < 0, n);
    }
    bool DecideAnew(Extended scaled, Extended uncertainty, bool negative, std::int64_t &n) noexcept;

    int digits_;
    Extended scale_; // 10^digits
    NumberFormatSettings format_;
    std::string text_;
    double windowValue_ = 0.0;
    bool windowKnown_ = false;
    // The last decided result and its text (none while the length is 0),
    // and the magnitude that Decided tries first, as an integer and as an
    // extended value.
    std::int64_t decidedN_ = 0;
    std::int64_t decidedMagnitude_ = 0;
    Extended decidedMagnitudeX_ = 0;
    std::size_t decidedLength_ = 0;
    char decided_[kMaxNumberText];
};

// Width of a column of results with `digits` decimals up to |largest| (a
// sign where signedValues), or of the window's texts, which fit in 10
// characters (a sign, five digits or "1.2346E05", the separator, two
// decimals); at least the header's.
//   ResultWidth("R_ohm", 2, false, 390.5, false) == 6
int ResultWidth(std::string_view header, int digits, bool window, Extended largest,
                bool signedValues);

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
