// TextToInteger on arbitrary bytes. Checks that leading blanks change
// nothing, that a trailing blank always invalidates, and that a plain
// decimal text reads as its value exactly when that value fits 32 bits.
#include "fuzz_support.h"
#include "kelvaro/numtext.h"

#include <string>

using namespace kelvaro;

namespace {

struct Reading {
    bool valid;
    std::int32_t value;
};

// Valid exactly when the result does not depend on the fallback.
Reading Read(const std::string &text) {
    const std::int32_t a = TextToInteger(text, 0);
    const std::int32_t b = TextToInteger(text, 1);
    return {a == b, a};
}

// An optional sign and 1...30 decimal digits: its value, or false when the
// text has another form.
bool PlainDecimal(const std::string &text, __int128 &value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        i = 1;
    }
    if (i == text.size() || text.size() - i > 30) {
        return false;
    }
    value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    if (negative) {
        value = -value;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const Reading reading = Read(text);

    const Reading padded = Read("   " + text);
    fuzz::Check(padded.valid == reading.valid && (!reading.valid || padded.value == reading.value),
                "leading blanks changed the result");
    fuzz::Check(!Read(text + " ").valid, "a trailing blank was accepted");

    __int128 expected = 0;
    if (PlainDecimal(text, expected)) {
        const bool fits = expected >= INT32_MIN && expected <= INT32_MAX;
        fuzz::Check(reading.valid == fits, "decimal range check");
        fuzz::Check(!fits || reading.value == static_cast<std::int32_t>(expected), "decimal value");
    }
    return 0;
}
