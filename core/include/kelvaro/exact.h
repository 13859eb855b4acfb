// Exact arithmetic for written results: integers of any size and fractions
// of them, so that a result can be rounded from the exact value of an
// equation at the exact decimal input instead of from its binary
// approximation.
//
// Every result is computed in extended precision first; this arithmetic
// decides only where that approximation lies too close to a rounding
// boundary to decide the written digits (kelvaro-cli's TResultText, the
// thermocouples' exact values). No floating point is used here, so what is
// decided here is the same on every processor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro {

// A signed integer of any size.
class TBigInt {
public:
    TBigInt() = default;
    TBigInt(std::int64_t value); // NOLINT(google-explicit-constructor): integers read naturally

    // The decimal digits as an integer: "00123" -> 123. Digits only.
    static TBigInt FromDigits(std::string_view digits);
    static TBigInt PowerOfTen(int exponent);

    int Sign() const noexcept { return limbs_.empty() ? 0 : negative_ ? -1 : 1; }
    TBigInt Abs() const {
        TBigInt r = *this;
        r.negative_ = false;
        return r;
    }
    // The decimal digits of the magnitude, "0" for zero.
    std::string MagnitudeDigits() const;

    friend TBigInt operator+(const TBigInt &a, const TBigInt &b);
    friend TBigInt operator-(const TBigInt &a, const TBigInt &b);
    friend TBigInt operator*(const TBigInt &a, const TBigInt &b);
    friend int Compare(const TBigInt &a, const TBigInt &b) noexcept;
    friend bool operator==(const TBigInt &a, const TBigInt &b) noexcept {
        return Compare(a, b) == 0;
    }
    // floor(a / b) for a >= 0 and b > 0.
    friend TBigInt FloorDivide(const TBigInt &a, const TBigInt &b);
    // floor(a / 2), for any sign.
    TBigInt Half() const;

private:
    static constexpr std::uint32_t kBase = 1000000000;
    static int CompareMagnitude(const std::vector<std::uint32_t> &a,
                                const std::vector<std::uint32_t> &b) noexcept;
    static std::vector<std::uint32_t> AddMagnitude(const std::vector<std::uint32_t> &a,
                                                   const std::vector<std::uint32_t> &b);
    // a - b for |a| >= |b|.
    static std::vector<std::uint32_t> SubtractMagnitude(const std::vector<std::uint32_t> &a,
                                                        const std::vector<std::uint32_t> &b);
    void Trim() noexcept;

    bool negative_ = false;
    std::vector<std::uint32_t> limbs_; // least significant first; empty for zero
};

// A fraction num/den with den > 0, not reduced.
struct TRational {
    TBigInt num;
    TBigInt den{1};

    TRational() = default;
    TRational(TBigInt n, TBigInt d = TBigInt(1)) : num(std::move(n)), den(std::move(d)) {}
    // A number text by the strict rule (blanks, sign, digits with one
    // separator, exponent), exactly: "-200.1", "3.9083e-3".
    static TRational FromText(std::string_view text, char separator);

    int Sign() const noexcept { return num.Sign(); }
};
TRational operator+(const TRational &a, const TRational &b);
TRational operator-(const TRational &a, const TRational &b);
TRational operator*(const TRational &a, const TRational &b);
int Compare(const TRational &a, const TRational &b);

// A number text held between two fractions: the text's value itself
// (exact, low == high) when it has at most `kept` significant digits and
// none below 10^-(kept + 20); otherwise the value with its digits beyond
// those cut off, and that plus one unit of the last digit kept. Keeps a
// text of a million digits, or 1e-999999, from costing a million-digit
// product.
struct TDecimalBounds {
    TRational low;
    TRational high;
    bool exact = true;
};
TDecimalBounds DecimalBounds(std::string_view text, char separator, int kept);

// value rounded half away from zero to a multiple of 10^-decimals, as that
// multiple's integer, exactly: RoundedScaled(0.125, 2) == 13,
// RoundedScaled(-0.125, 2) == -13. (WriteRounded, textout.h, rounds an
// extended value and takes one within its tolerance of a halfway point as
// halfway; nothing here needs a tolerance.)
TBigInt RoundedScaled(const TRational &value, int decimals);

// Writes n · 10^-decimals with exactly `decimals` digits after the
// separator, and no minus sign for zero: (-5, 2) -> "-0.05".
std::string ScaledText(const TBigInt &n, int decimals, char separator);

} // namespace kelvaro
