// NumberToFixedText and the decimal form it writes from.
#include "kelvaro/numtext.h"

#include "numtext_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kelvaro {

namespace {

using numtext::BitsOf;
using numtext::ExtendedBits;
using numtext::FromBits;
using numtext::kExtendedBias;

constexpr std::int16_t kInfinityExponent = 32767;
constexpr std::int16_t kNaNExponent = -32768;
constexpr int kFormDigits = 18;
constexpr std::int64_t kLowest18Digits = 100'000'000'000'000'000;   // 10^17
constexpr std::int64_t kBeyond18Digits = 1'000'000'000'000'000'000; // 10^18

// A finite non-zero magnitude in canonical encoding with its binary
// exponent e2 (2^e2 <= magnitude < 2^(e2 + 1)).
struct Magnitude {
    Extended value;
    int binaryExponent;
};

enum class Kind { Zero, Finite, Infinity, NaN };

// Classifies by the encoding itself, so that every bit pattern has a defined
// meaning: the x87 refuses unnormals, pseudo-infinities and pseudo-NaNs as
// operands (they yield its default NaN), and reads a pseudo-denormal as the
// number with the same significand and the smallest normal exponent.
Kind Classify(const ExtendedBits &bits, Magnitude &magnitude) noexcept {
    constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
    const int biased = bits.signAndExponent & 0x7FFF;
    const bool integerBit = (bits.significand & kIntegerBit) != 0;
    if (biased == 0x7FFF) {
        return bits.significand == kIntegerBit ? Kind::Infinity : Kind::NaN;
    }
    if (biased != 0) {
        if (!integerBit) {
            return Kind::NaN; // unnormal
        }
        magnitude = {FromBits(bits.significand, static_cast<std::uint16_t>(biased)),
                     biased - kExtendedBias};
        return Kind::Finite;
    }
    if (bits.significand == 0) {
        return Kind::Zero;
    }
    if (integerBit) { // pseudo-denormal
        magnitude = {FromBits(bits.significand, 1), 1 - kExtendedBias};
        return Kind::Finite;
    }
    magnitude = {FromBits(bits.significand, 0),
                 1 - kExtendedBias - std::countl_zero(bits.significand)};
    return Kind::Finite;
}

// m * 10^scale rounded to an integer, ties to even. Results here lie below
// 2.4 * 10^18, within the int64 range.
std::int64_t ScaledInteger(Extended m, int scale) noexcept {
    return RoundToInt64(numtext::ScaleByPowerOfTen(m, scale));
}

void PutDigits(DecimalForm &form, std::int64_t value) noexcept {
    for (int i = kFormDigits - 1; i >= 0; --i) {
        form.digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    int length = kFormDigits;
    while (length > 0 && form.digits[length - 1] == '0') {
        --length;
    }
    form.digits[length] = '\0';
}

// Collects the written text; the longest text is 38 characters.
class TextBuffer {
public:
    void Put(char c) noexcept {
        if (size_ < sizeof text_) {
            text_[size_++] = c;
        }
    }
    void Put(std::string_view s) noexcept {
        for (const char c : s) {
            Put(c);
        }
    }
    std::string Text() const { return std::string(text_, size_); }

private:
    char text_[64];
    std::size_t size_ = 0;
};

// The digits of a decimal form after rounding at the cut.
struct CutDigits {
    char digits[kFormDigits + 1];
    int count;
    int exponent;
    bool negative;

    char At(int index) const noexcept { return index >= 0 && index < count ? digits[index] : '0'; }
};

CutDigits Cut(const DecimalForm &form, int precision, int decimals) noexcept {
    CutDigits cut{};
    std::memcpy(cut.digits, form.digits, sizeof cut.digits);
    cut.count = static_cast<int>(std::strlen(form.digits));
    cut.exponent = form.exponent;
    cut.negative = form.negative;
    const int n = cut.exponent + decimals;
    if (n < 0) {
        return CutDigits{{}, 0, 0, false};
    }
    const int kept = std::min(n, precision);
    if (kept < kFormDigits && kept < cut.count) {
        const bool roundUp = cut.digits[kept] >= '5';
        cut.count = kept;
        if (roundUp) {
            int i = kept - 1;
            while (i >= 0 && cut.digits[i] == '9') {
                --i;
            }
            if (i < 0) {
                cut.digits[0] = '1';
                cut.count = 1;
                ++cut.exponent;
            } else {
                ++cut.digits[i];
                cut.count = i + 1;
            }
        }
        while (cut.count > 0 && cut.digits[cut.count - 1] == '0') {
            --cut.count;
        }
    }
    if (cut.count == 0) {
        cut.negative = false; // rounded to zero; the exponent stays
    }
    return cut;
}

void PutExponent(TextBuffer &out, int exponent, int minimumDigits) noexcept {
    if (exponent < 0) {
        out.Put('-');
        exponent = -exponent;
    }
    char digits[8];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + exponent % 10);
        exponent /= 10;
    } while (exponent > 0);
    for (int i = count; i < minimumDigits; ++i) {
        out.Put('0');
    }
    while (count > 0) {
        out.Put(digits[--count]);
    }
}

} // namespace

DecimalForm ToDecimalForm(Extended value) noexcept {
    DecimalForm form{};
    const ExtendedBits bits = BitsOf(value);
    const bool negative = (bits.signAndExponent & 0x8000) != 0;
    Magnitude m{};
    switch (Classify(bits, m)) {
    case Kind::Zero:
        return form;
    case Kind::NaN:
        form.exponent = kNaNExponent;
        return form;
    case Kind::Infinity:
        form.exponent = kInfinityExponent;
        form.negative = negative;
        return form;
    case Kind::Finite:
        break;
    }
    // 19728 / 65536 approximates log10(2); the shift is a floor division.
    int exponent = ((m.binaryExponent * 19728) >> 16) + 1;
    std::int64_t digits = ScaledInteger(m.value, kFormDigits - exponent);
    if (digits < kLowest18Digits) {
        // Only for magnitudes below 10^-200, where the estimate can be one
        // too high: take one digit more so that d1 is not 0.
        --exponent;
        digits = ScaledInteger(m.value, kFormDigits - exponent);
    }
    if (digits >= kBeyond18Digits) {
        digits = RoundToInt64(static_cast<Extended>(digits) / 10.0_x);
        ++exponent;
    }
    form.exponent = static_cast<std::int16_t>(exponent);
    form.negative = negative;
    PutDigits(form, digits);
    return form;
}

std::string NumberToFixedText(Extended value, int precision, int decimals,
                              NumberFormatSettings format) {
    precision = std::clamp(precision, 2, kFormDigits);
    decimals = std::clamp(decimals, 0, kFormDigits);
    const DecimalForm form = ToDecimalForm(value);
    if (form.exponent == kNaNExponent) {
        return "NAN";
    }
    if (form.exponent == kInfinityExponent) {
        return form.negative ? "-INF" : "INF";
    }
    const CutDigits cut = Cut(form, precision, decimals);
    const char separator = format.decimalSeparator;
    TextBuffer out;
    if (cut.negative) {
        out.Put('-');
    }
    if (cut.exponent > precision) {
        out.Put(cut.digits[0]);
        if (cut.count > 1) {
            out.Put(separator);
            out.Put(std::string_view(cut.digits + 1, static_cast<std::size_t>(cut.count - 1)));
        }
        out.Put('E');
        PutExponent(out, cut.exponent - 1, decimals <= 4 ? decimals : 0);
        return out.Text();
    }
    // Digit i stands for 10^(exponent - 1 - i).
    if (cut.exponent <= 0) {
        out.Put('0');
    }
    for (int i = 0; i < cut.exponent; ++i) {
        out.Put(cut.At(i));
    }
    if (decimals > 0) {
        out.Put(separator);
        for (int j = 0; j < decimals; ++j) {
            out.Put(cut.At(cut.exponent + j));
        }
    }
    return out.Text();
}

} // namespace kelvaro
