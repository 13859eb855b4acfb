// TextToNumber on arbitrary bytes. The first byte chooses the decimal
// separator (".", ",", "'" or any byte at all), the rest is the text.
// Besides the sanitizers it checks: the result is finite or the fallback,
// the floating-point state is unchanged, blanks around a valid text change
// nothing, and a leading "-" negates exactly.
#include "fuzz_support.h"
#include "kelvaro/numtext.h"

#include <limits>
#include <string>

using namespace kelvaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char separators[] = {'.', ',', '\''};
    const char separator =
        data[0] < 192 ? separators[data[0] % 3] : static_cast<char>(data[1 % size]);
    const NumberFormatSettings format{separator, ','};
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

    constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
    const fuzz::FloatState before = fuzz::FloatState::Now();
    const Extended value = TextToNumber(text, kNaN, format);
    fuzz::Check(fuzz::FloatState::Now() == before, "floating-point state changed");
    const bool valid = !IsNaN(value);
    fuzz::Check(!IsInf(value), "infinite result");
    fuzz::Check(fuzz::SameExtended(TextToNumber(text, 1.0_x, format), valid ? value : 1.0_x),
                "result depends on the fallback");

    if (!fuzz::IsPlainSeparator(separator)) {
        return 0;
    }
    fuzz::Check(fuzz::SameExtended(TextToNumber("  " + text + " ", kNaN, format), value),
                "blanks around the text changed the result");
    if (!text.empty() && text[0] != ' ' && text[0] != '+' && text[0] != '-') {
        const Extended negated = TextToNumber("-" + text, kNaN, format);
        fuzz::Check(valid ? fuzz::SameExtended(negated, -value) : IsNaN(negated),
                    "a leading minus did not negate exactly");
    }
    return 0;
}
