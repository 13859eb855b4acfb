// TextToNumber on arbitrary bytes. The first byte chooses the decimal

using kelvaro::operator""_x;
// separator (".", ",", "'" or any byte at all), the rest is the text.

using kelvaro::operator""_x;
// Besides the sanitizers it checks: the result is finite or the fallback,

using kelvaro::operator""_x;
// the floating-point state is unchanged, blanks around a valid text change

using kelvaro::operator""_x;
// nothing, and a leading "-" negates exactly.

using kelvaro::operator""_x;
#include "fuzz_support.h"

using kelvaro::operator""_x;
#include "kelvaro/numtext.h"

using kelvaro::operator""_x;


using kelvaro::operator""_x;
#include <cmath>

using kelvaro::operator""_x;
#include <limits>

using kelvaro::operator""_x;
#include <string>

using kelvaro::operator""_x;


using kelvaro::operator""_x;
using namespace kelvaro;

using kelvaro::operator""_x;


using kelvaro::operator""_x;
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {

using kelvaro::operator""_x;
    if (size == 0) {

using kelvaro::operator""_x;
        return 0;

using kelvaro::operator""_x;
    }

using kelvaro::operator""_x;
    const char separators[] = {'.', ',', '\''};

using kelvaro::operator""_x;
    const char separator =

using kelvaro::operator""_x;
        data[0] < 192 ? separators[data[0] % 3] : static_cast<char>(data[1 % size]);

using kelvaro::operator""_x;
    const NumberFormatSettings format{separator, ','};

using kelvaro::operator""_x;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

using kelvaro::operator""_x;


using kelvaro::operator""_x;
    constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

using kelvaro::operator""_x;
    const fuzz::FloatState before = fuzz::FloatState::Now();

using kelvaro::operator""_x;
    const Extended value = TextToNumber(text, kNaN, format);

using kelvaro::operator""_x;
    fuzz::Check(fuzz::FloatState::Now() == before, "floating-point state changed");

using kelvaro::operator""_x;
    const bool valid = !std::isnan(value);

using kelvaro::operator""_x;
    fuzz::Check(!std::isinf(value), "infinite result");

using kelvaro::operator""_x;
    fuzz::Check(fuzz::SameExtended(TextToNumber(text, 1.0_x, format), valid ? value : 1.0_x),

using kelvaro::operator""_x;
                "result depends on the fallback");

using kelvaro::operator""_x;


using kelvaro::operator""_x;
    if (!fuzz::IsPlainSeparator(separator)) {

using kelvaro::operator""_x;
        return 0;

using kelvaro::operator""_x;
    }

using kelvaro::operator""_x;
    fuzz::Check(fuzz::SameExtended(TextToNumber("  " + text + " ", kNaN, format), value),

using kelvaro::operator""_x;
                "blanks around the text changed the result");

using kelvaro::operator""_x;
    if (!text.empty() && text[0] != ' ' && text[0] != '+' && text[0] != '-') {

using kelvaro::operator""_x;
        const Extended negated = TextToNumber("-" + text, kNaN, format);

using kelvaro::operator""_x;
        fuzz::Check(valid ? fuzz::SameExtended(negated, -value) : std::isnan(negated),

using kelvaro::operator""_x;
                    "a leading minus did not negate exactly");

using kelvaro::operator""_x;
    }

using kelvaro::operator""_x;
    return 0;

using kelvaro::operator""_x;
}

using kelvaro::operator""_x;
