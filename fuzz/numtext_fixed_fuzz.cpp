// NumberToFixedText on raw 80-bit patterns, so that unnormals,
// pseudo-denormals, pseudo-infinities and pseudo-NaNs appear as well as
// ordinary numbers, with arbitrary precision and decimals (clamping
// included). Input: 10 bytes of the value, then precision, decimals and the
// separator choice as one byte each.
//
// Checks: the text is at most 64 (indeed 38) characters of the expected
// alphabet, the decimal form keeps its invariants, and every finite text
// of a value below 10^4932 reads back with TextToNumber.
#include "fuzz_support.h"
#include "kelvaro/numtext.h"

#include <cmath>
#include <limits>
#include <string>

using namespace kelvaro;

namespace {

void CheckForm(const DecimalForm &form) {
    const std::size_t length = strnlen(form.digits, sizeof form.digits);
    fuzz::Check(length <= 18, "more than 18 digits");
    for (std::size_t i = 0; i < length; ++i) {
        fuzz::Check(form.digits[i] >= '0' && form.digits[i] <= '9', "not a digit");
    }
    if (form.exponent == 32767 || form.exponent == -32768 || length == 0) {
        fuzz::Check(length == 0, "digits on a special value");
        fuzz::Check(form.exponent != -32768 || !form.negative, "signed NaN");
        fuzz::Check(form.exponent != 0 || !form.negative, "signed zero");
        return;
    }
    fuzz::Check(form.digits[0] != '0', "leading zero");
    fuzz::Check(form.digits[length - 1] != '0', "trailing zero");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 13) {
        return 0;
    }
    Extended value = 0;
    std::memcpy(&value, data, 10);
    const int precision = static_cast<std::int8_t>(data[10]);
    const int decimals = static_cast<std::int8_t>(data[11]);
    const char separator = data[12] < 128   ? '.'
                           : data[12] < 192 ? ','
                                            : static_cast<char>(data[12]);
    const NumberFormatSettings format{separator, ','};

    const DecimalForm form = ToDecimalForm(value);
    CheckForm(form);
    const std::string text = NumberToFixedText(value, precision, decimals, format);
    fuzz::Check(text.size() <= 38, "text longer than 38 characters");
    fuzz::Check(!text.empty(), "empty text");
    if (text == "INF" || text == "-INF" || text == "NAN") {
        return 0;
    }
    for (const char c : text) {
        fuzz::Check((c >= '0' && c <= '9') || c == separator || c == '-' || c == 'E',
                    "unexpected character");
    }
    // Below 10^4932 rounding cannot carry past the largest extended value.
    if (fuzz::IsPlainSeparator(separator) && form.exponent < 4933) {
        const Extended back =
            TextToNumber(text, std::numeric_limits<Extended>::quiet_NaN(), format);
        fuzz::Check(!IsNaN(back), "the written text does not read back");
    }
    return 0;
}
