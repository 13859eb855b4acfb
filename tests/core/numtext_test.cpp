// The number text rules against their accept and reject tables and the
// worked examples of the writer. Expected values come from outside the code
// under test: decimal literals where one rounding gives the value, exact
// big-integer powers of ten, strtold in the C locale on inputs where the
// reading rule is correctly rounded, and hexadecimal literals computed with
// exact rational arithmetic where the reading rule's own rounding steps
// decide the last bit.
#include "kelvaro/extended.h"
#include "kelvaro/extended_support.h"
#include "kelvaro/numtext.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using kelvaro::operator""_x;

using kelvaro::DecimalForm;
using kelvaro::Extended;
using kelvaro::FloatOverflow;
using kelvaro::NumberFormatFrom;
using kelvaro::NumberFormatSettings;
using kelvaro::NumberToFixedText;
using kelvaro::StoreDouble;
using kelvaro::TextToInteger;
using kelvaro::TextToNumber;
using kelvaro::ToDecimalForm;

constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
// A NaN compares unequal even to itself, so tests check it through its text, its decimal form or
// std::isnan, not with EXPECT_EQ on the value.
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

// A fallback no valid text in these tests reads as.
constexpr Extended kFallback = -7777.25_x;
constexpr std::int32_t kIntFallback = -7777;

// The default format: "." as the decimal separator.
constexpr NumberFormatSettings kPoint{};

// text with every "." replaced by separator.
std::string WithSeparator(std::string text, char separator) {
    // Commas already in the text stay as they are, so a row such as "1,5" reaches the reader
    // unchanged under both separators.
    for (char &c : text) {
        if (c == '.') {
            c = separator;
        }
    }
    return text;
}

// A readable trace for a text that may hold control characters.
std::string Shown(const std::string &text) {
    std::string shown = "text \"";
    // The loop variable has to be unsigned: as a signed char, a byte such as 0xB7 would be
    // negative and c >> 4 would index outside hex. Here it gives 11 and 7, shown as \xB7.
    for (unsigned char c : text) {
        if (c >= 32 && c < 127) {
            shown += static_cast<char>(c);
        } else {
            const char hex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += hex[c >> 4];
            shown += hex[c & 15];
        }
    }
    // Rows of thousands of digits would drown a failure message, so a trace over 80 characters is
    // cut to 60, with the length of the original text in parentheses.
    return shown.size() > 80 ? shown.substr(0, 60) + "...(" + std::to_string(text.size()) + ")"
                             : shown + "\"";
}

// A long double of the x87 format as an Extended: the same value.
Extended FromLongDouble(long double value) {
    // The software form is built from integer parts. For 1.0, frexpl gives 0.5 and exponent 1, the
    // significand becomes 2^63, and scaling by 2^(1 - 64) gives 1 again. The cast to 64 bits loses
    // nothing as long as long double has a 64-bit significand, which the calling test checks
    // before it gets here.
    if constexpr (kelvaro::kSoftExtended) {
        int exponent = 0;
        const long double fraction = frexpl(fabsl(value), &exponent); // in [0.5, 1)
        const auto significand = static_cast<std::uint64_t>(ldexpl(fraction, 64));
        const Extended magnitude = kelvaro::TimesPowerOfTwo(significand, exponent - 64);
        // signbit also sees the sign of a negative zero, which value < 0 would miss.
        return std::signbit(value) ? -magnitude : magnitude;
    } else {
        return static_cast<Extended>(value);
    }
}

// The extended value nearest 10^n, from exact big-integer arithmetic.
Extended NearestPowerOfTen(int n) {
    // The power as a big integer in base 2^32, lowest limb first, starting at 1 and multiplied by
    // ten n times.
    std::vector<std::uint32_t> limbs{1};
    for (int i = 0; i < n; ++i) {
        std::uint64_t carry = 0;
        for (std::uint32_t &limb : limbs) {
            // The largest product is (2^32 - 1) * 10 + 9, far below 2^64, so the sum cannot
            // overflow and the carry stays at 9 or less.
            const std::uint64_t product = std::uint64_t{limb} * 10 + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        // A new limb is added just for a nonzero carry, so the last limb is never zero. The bit
        // length below relies on that: it subtracts the leading zeros of the last limb alone.
        if (carry != 0) {
            limbs.push_back(static_cast<std::uint32_t>(carry));
        }
    }
    const int bits = static_cast<int>(limbs.size() * 32) - std::countl_zero(limbs.back());
    auto bit = [&](int i) { return (limbs[i / 32] >> (i % 32)) & 1u; };
    // Up to 10^19, which has 64 bits, the power fits a significand and needs no rounding.
    if (bits <= 64) {
        std::uint64_t value = 0;
        for (int i = bits - 1; i >= 0; --i) {
            value = value << 1 | bit(i);
        }
        return static_cast<Extended>(value);
    }
    // Longer powers keep their top 64 bits. The first bit below them is the half, and sticky tells
    // whether anything nonzero follows it. 10^20 has 67 bits, so shift is 3, and the dropped bits
    // are zero because 2^20 divides it. The first power that really rounds is 10^28, since 5^28 no
    // longer fits 64 bits.
    std::uint64_t top = 0;
    for (int i = bits - 1; i >= bits - 64; --i) {
        top = top << 1 | bit(i);
    }
    const bool half = bit(bits - 65) != 0;
    bool sticky = false;
    for (int i = 0; i < bits - 65 && !sticky; ++i) {
        sticky = bit(i) != 0;
    }
    int shift = bits - 64;
    // Round to nearest, ties to even: a half with nothing below it goes up just when the last kept
    // bit is odd.
    if (half && (sticky || (top & 1) != 0)) {
        // If all 64 bits were ones, the increment wraps to 0. The true result is then 2^64,
        // written as 2^63 with one more in the shift.
        if (++top == 0) {
            top = std::uint64_t{1} << 63;
            ++shift;
        }
    }
    return kelvaro::TimesPowerOfTwo(static_cast<Extended>(top), shift);
}

// ---------------------------------------------------------------- format

TEST(NumberFormatFrom, TakesOneCharacterSettingsAndFallsBackOtherwise) {
    struct Row {
        const char *decimal;
        const char *thousand;
        char expectedDecimal;
        char expectedThousand;
    };
    // Each setting falls back on its own: the third row keeps its apostrophe while the decimal
    // separator becomes the default. Two characters count as unusable just like none, and a single
    // byte above 127 is taken as it is.
    const Row rows[] = {
        {",", ".", ',', '.'}, {".", ",", '.', ','},   {"", "'", '.', '\''},
        {"", "", '.', ','},   {"..", "  ", '.', ','}, {"\xB7", " ", '\xB7', ' '},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("decimal \"") + row.decimal + "\", thousand \"" + row.thousand +
                     "\"");
        const NumberFormatSettings format = NumberFormatFrom(row.decimal, row.thousand);
        EXPECT_EQ(format.decimalSeparator, row.expectedDecimal);
        EXPECT_EQ(format.thousandSeparator, row.expectedThousand);
    }
}

// ---------------------------------------------------------- TextToNumber

struct NumberRow {
    // A std::string and not a char pointer, so that rows can be assembled from thousands of zeros.
    std::string text; // written with "." as the separator
    Extended expected;
};

const std::vector<NumberRow> &AcceptedNumbers() {
    // Built on the first call and shared by reference afterwards. In the long rows the scale is
    // the exponent less the number of fraction digits: 4001 - 4001 = 0 gives exactly 1, and 0 -
    // 5201 lies beyond -5120. The last row has scale -5001, inside that bound, and reaches zero
    // because 1e-5001 is below the smallest subnormal; its minus sign has to survive.
    static const std::vector<NumberRow> rows = {
        {"25", 25},
        {"  25  ", 25},
        {"+25", 25},
        {"-25", -25},
        {"1e2", 100},
        {"1E+2", 100},
        {"100e0", 100},
        {"1e", 1},
        {"1e+", 1},
        {"1e-", 1},
        {"1E-2", 0.01_x},
        {"  -1.5e-3  ", -1.5e-3_x},
        {".e5", 0},
        {".", 0},
        {"+.", 0},
        {"-.", -0.0_x},
        {".5", 0.5_x},
        {"5.", 5},
        {"-.5", -0.5_x},
        {"109.73", 109.73_x},
        {"1097.35", 1097.35_x},
        {"0", 0},
        {"-0", -0.0_x},
        {"-0.000e7", -0.0_x},
        {"007.50", 7.5_x},
        // Exponent digits: leading zeros never reach the bound of 500.
        {"1e00000005", 1e5_x},
        {"1e0500", 0xf9b2ff649b8695d7p+1597_x},
        // 20 digits below 2^64 are exact.
        {"12345678901234567890", 12345678901234567890.0_x},
        // Each digit is rounded on its own: correct rounding would give
        // 0xf7c9d33869688af7p+9_x.
        {"9141777631706690743915", 0xf7c9d33869688af8p+9_x},
        // 10^600 = 10^24 * 10^64 * 10^512 in three rounded steps; correct
        // rounding would give another value.
        {"1e600", 0x8eb39714297efb27p+1930_x},
        // Underflow is no error: a subnormal, or zero.
        {"1e-400", 0x95fe7e07c91efafap-1392_x},
        {"1e-4940", 0xcc64f1cc40000000p-16474_x},
        {"1e-4999", 0},
        {"-1e-4999", -0.0_x},
        // The scale counts fraction digits: 4000 zeros and a 1, times 10^4001.
        {std::string("0.") + std::string(4000, '0') + "1e4001", 1},
        // A scale of -5120 or beyond gives zero.
        {std::string("0.") + std::string(5200, '0') + "1", 0},
        {std::string("-") + std::string(5000, '0') + "." + std::string(5000, '0') + "1", -0.0_x},
    };
    return rows;
}

TEST(TextToNumber, AcceptsTheTableWithEitherSeparator) {
    for (const char separator : {'.', ','}) {
        const NumberFormatSettings format{separator, separator == '.' ? ',' : '.'};
        for (const NumberRow &row : AcceptedNumbers()) {
            const std::string text = WithSeparator(row.text, separator);
            SCOPED_TRACE(Shown(text));
            const Extended value = TextToNumber(text, kFallback, format);
            EXPECT_EQ(value, row.expected);
            // EXPECT_EQ takes -0.0 and 0.0 as equal, so rows such as "-." and "-1e-4999" need
            // their sign compared separately.
            EXPECT_EQ(kelvaro::SignBit(value), kelvaro::SignBit(row.expected));
        }
    }
}

TEST(TextToNumber, ReturnsTheFallbackForEveryMalformedText) {
    // The table covers form and range. An exponent of 5000 or more is refused even when negative,
    // while "1e-4999" is accepted as zero. "1.2e4932" is just above the largest extended value,
    // about 1.1897e4932. A 1 with 5000 zeros and "e-4999" would be 10 on paper, but is refused as
    // well. The text with an embedded NUL needs its explicit length, or it would end after the 2,
    // and the literals after hex escapes are split so that the digits do not join the escape.
    const std::string rejected[] = {
        "",
        "   ",
        "+",
        "-",
        " - ",
        "\t25",
        "25\t",
        "\n25",
        "25\r\n",
        "- 5",
        "+ 5",
        "25abc",
        "25 abc",
        "e5",
        "E5",
        "-e5",
        "1 e5",
        "1e 5",
        "1e+ 5",
        "1e+-5",
        "1ee5",
        "1e5.",
        "1.2.3",
        "..5",
        "--5",
        "+-5",
        "1e5000",
        "1e5001",
        "1e-5000",
        "1e50000",
        "1e4999",
        "1.2e4932",
        std::string(5000, '9'),
        std::string("1") + std::string(5000, '0') + "e-4999",
        "INF",
        "NAN",
        "inf",
        "nan",
        "Infinity",
        "0x10",
        "$10",
        "1d5",
        std::string("2\0"
                    "5",
                    3),
        "\xA0"
        "25",
        "25\xA0",
        "\xB2"
        "5",
        "1\xB7"
        "5",
    };
    for (const char separator : {'.', ','}) {
        const NumberFormatSettings format{separator, separator == '.' ? ',' : '.'};
        for (const std::string &row : rejected) {
            const std::string text = WithSeparator(row, separator);
            SCOPED_TRACE(Shown(text));
            // Equality with the fallback suffices, because it is exact in binary and none of the
            // rows denotes it.
            EXPECT_EQ(TextToNumber(text, kFallback, format), kFallback);
        }
    }
}

TEST(TextToNumber, AcceptsOnlyTheCurrentSeparator) {
    struct Row {
        char separator;
        const char *text;
        Extended expected;
    };
    // Thousands separators are not skipped on input: "1,000.5" fails with a point and "1.000,5"
    // fails with a comma. The apostrophe rows show that the decimal separator is not limited to
    // those two characters.
    const Row rows[] = {
        {',', "109,73", 109.73_x},   {',', "109.73", kFallback},  {',', "1.000,5", kFallback},
        {',', "1,000,5", kFallback}, {'.', "1,000.5", kFallback}, {'.', "1,5", kFallback},
        {'.', "1,000", kFallback},   {'\'', "2'5", 2.5_x},        {'\'', "2.5", kFallback},
    };
    for (const Row &row : rows) {
        const NumberFormatSettings format{row.separator};
        SCOPED_TRACE(std::string("separator '") + row.separator + "', " + Shown(row.text));
        EXPECT_EQ(TextToNumber(row.text, kFallback, format), row.expected);
    }
}

TEST(TextToNumber, UsesThePowersOfTenNearestTheTruePowers) {
    // Every exponent here is a single term of the split into a remainder below 32, a multiple of
    // 32 below 512 and a multiple of 512. A result therefore depends on one power and not on a
    // rounded product of several. The largest is 512 * 9 = 4608, still inside the extended range.
    std::vector<int> exponents;
    for (int a = 0; a < 32; ++a) {
        exponents.push_back(a);
    }
    for (int b = 1; b < 16; ++b) {
        exponents.push_back(32 * b);
    }
    for (int c = 1; c < 10; ++c) {
        exponents.push_back(512 * c);
    }
    for (const int n : exponents) {
        SCOPED_TRACE(std::string("10^") + std::to_string(n));
        EXPECT_EQ(TextToNumber(std::string("1e") + std::to_string(n), kFallback, kPoint),
                  NearestPowerOfTen(n));
    }
}

// With at most 19 significant digits (exact) and |scale| <= 27 (an exact
// power), the reading rule rounds once and must agree with strtold.
TEST(TextToNumber, AgreesWithCorrectRoundingWhereOneRoundingSuffices) {
    // strtold rounds to the precision of long double; with any other significand width its last
    // bits could not serve as the reference.
    if (LDBL_MANT_DIG != 64) {
        GTEST_SKIP() << "the C library's long double is not the x87 format";
    }
    // An explicit C locale makes strtold_l read a point whatever locale the process has set.
    const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(cLocale, static_cast<locale_t>(nullptr));
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937_64 random(20260315);
    auto below = [&](int bound) {
        return static_cast<int>(random() % static_cast<unsigned>(bound));
    };
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        // At most 19 digits keeps the digit string below 10^19, and so below 2^64: it is exact in
        // the significand before any scaling.
        const int count = 1 + below(19);
        for (int d = 0; d < count; ++d) {
            digits += static_cast<char>('0' + below(10));
        }
        const int point = below(count + 1);
        const int fraction = count - point;
        // Adding the fraction count to the exponent cancels the shift by the decimal point, so the
        // drawn number sets the scale itself. With digits 12345, point 2 and a draw of 30,
        // fraction is 3 and the text is "12.345e6": the scale is 6 - 3 = 3, and the value is 12345
        // * 10^3.
        const int exponent = below(55) - 27 + fraction;
        const int scale = exponent - fraction;
        if (scale < -27 || scale > 27) {
            continue;
        }
        std::string text = std::string(below(2) != 0 ? "-" : "") + digits.substr(0, point) + "." +
                           digits.substr(point) + "e" + std::to_string(exponent);
        // The reference is read from the text with a point; the comma is put in afterwards, for
        // the reader under test alone.
        const Extended expected = FromLongDouble(strtold_l(text.c_str(), nullptr, cLocale));
        for (const char separator : {'.', ','}) {
            const NumberFormatSettings format{separator};
            const std::string local = WithSeparator(text, separator);
            SCOPED_TRACE(Shown(local));
            ASSERT_EQ(TextToNumber(local, kFallback, format), expected);
        }
    }
    freelocale(cLocale);
}

// --------------------------------------------- the reader's floating state

#if defined(__x86_64__)

std::uint16_t X87Status() {
    std::uint16_t status = 0;
    // The fn form stores the status word without first handling a pending exception, so looking at
    // the flags neither raises a trap nor clears them.
    asm volatile("fnstsw %0" : "=m"(status));
    return status;
}

void SetX87Control(std::uint16_t control) {
    // Loads the whole control word at once: exception masks, precision and rounding mode of the
    // x87. The SSE unit has its own copy of masks and rounding in MXCSR and is not affected.
    asm volatile("fldcw %0" : : "m"(control));
}

std::uint32_t Mxcsr() {
    std::uint32_t mxcsr = 0;
    // MXCSR holds both control bits and sticky flags, so one comparison of the whole word shows a
    // change in either.
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    return mxcsr;
}

// Restores the whole floating-point environment and the program's control
// word after a test that changed them.
class FloatEnvironmentGuard {
public:
    FloatEnvironmentGuard() { std::fegetenv(&saved_); }
    ~FloatEnvironmentGuard() {
        // The order matters: fesetenv brings back a control word too, and SetFpuControl then has
        // the last say, so the tests that follow run with the program's own.
        std::fesetenv(&saved_);
        kelvaro::SetFpuControl();
    }
    // A copy would restore the environment a second time, at the end of another scope.
    FloatEnvironmentGuard(const FloatEnvironmentGuard &) = delete;
    FloatEnvironmentGuard &operator=(const FloatEnvironmentGuard &) = delete;

private:
    std::fenv_t saved_;
};

TEST(TextToNumber, RunsInItsOwnFloatingStateAndRestoresTheCallers) {
    // The caller: 53-bit precision, rounding up, overflow, zero-divide and
    // invalid unmasked (bit 6 always reads as 1), the precision flag raised.
    constexpr std::uint16_t kCallerControl = 0x0A72;
    // The results are kept outside the guarded block and checked after it. The comparisons and the
    // test library then run in the normal state again, not with upward rounding and unmasked
    // exceptions.
    Extended tenth = 0, stepwise = 0, overflow = 0, underflow = 0;
    std::uint16_t controlBefore = 0, controlAfter = 0, statusBefore = 0, statusAfter = 0;
    std::uint32_t mxcsrBefore = 0, mxcsrAfter = 0;
    {
        FloatEnvironmentGuard guard;
        // Sets upward rounding for SSE as well as the x87; the next line then replaces the
        // complete x87 word, precision and masks included.
        std::fesetround(FE_UPWARD);
        SetX87Control(kCallerControl);
        // Clears older flags without waiting. One left from before might otherwise trap under the
        // new masks, or hide whether the division below raised its own.
        asm volatile("fnclex");
        // volatile keeps the compiler from folding 1/3, so the division happens at run time and is
        // inexact at any binary precision.
        volatile long double one = 1, three = 3;
        volatile long double third = one / three; // raises the precision flag
        static_cast<void>(third);
        controlBefore = kelvaro::FpuControl();
        // The low byte holds the exception flags. The upper bits hold condition codes and the
        // stack top, which ordinary comparisons and loads may change.
        statusBefore = X87Status() & 0xFF;
        mxcsrBefore = Mxcsr();
        // Each call would show a different leak of the caller's state: 0.1 depends on precision
        // and rounding, the 22-digit number on the rounding of single digits, and the last on
        // correct subnormals.
        tenth = TextToNumber("0.1", kFallback, kPoint);
        stepwise = TextToNumber("9141777631706690743915", kFallback, kPoint);
        overflow = TextToNumber("1e4999", kFallback, kPoint); // would trap if unmasked
        underflow = TextToNumber("1e-4940", kFallback, kPoint);
        controlAfter = kelvaro::FpuControl();
        statusAfter = X87Status() & 0xFF;
        mxcsrAfter = Mxcsr();
    }
    EXPECT_EQ(tenth, 0.1_x);
    EXPECT_EQ(stepwise, 0xf7c9d33869688af8p+9_x);
    EXPECT_EQ(overflow, kFallback);
    EXPECT_EQ(underflow, 0xcc64f1cc40000000p-16474_x);
    EXPECT_EQ(controlBefore, kCallerControl);
    EXPECT_EQ(controlAfter, kCallerControl);
    // Checks the setup itself: a flag really was raised before the calls, so the next comparison
    // proves that the reader keeps the caller's flags and does not merely leave none.
    EXPECT_EQ(statusBefore, FE_INEXACT);
    EXPECT_EQ(statusAfter, statusBefore);
    EXPECT_EQ(mxcsrAfter, mxcsrBefore);
}

TEST(TextToNumber, LeavesNoExceptionFlagBehind) {
    FloatEnvironmentGuard guard;
    // Between them the texts overflow, underflow to a subnormal and to zero, and give inexact
    // results, the cases in which hardware arithmetic would raise flags.
    for (const char *text : {"1e4999", "1e-4940", "0.1", "1e600", "1e-4999"}) {
        std::feclearexcept(FE_ALL_EXCEPT);
        asm volatile("fnclex"); // the denormal flag too
        const std::uint16_t before = X87Status() & 0xFF;
        const Extended value = TextToNumber(text, kFallback, kPoint);
        // Read directly after the call, before the test macros can run floating-point code of
        // their own.
        const std::uint16_t after = X87Status() & 0xFF;
        // fetestexcept adds the SSE flags, which the x87 status word does not show.
        const int flags = std::fetestexcept(FE_ALL_EXCEPT);
        SCOPED_TRACE(text);
        EXPECT_EQ(before, 0);
        EXPECT_EQ(after, 0);
        EXPECT_EQ(flags, 0);
        static_cast<void>(value);
    }
}

#else

// Without an x87 the arithmetic is software and touches no floating-point
// state: no flag may appear.
TEST(TextToNumber, LeavesNoExceptionFlagBehind) {
    // The same texts as in the x87 form of this test; the portable flag functions are enough here,
    // as there is no x87 status word to read.
    for (const char *text : {"1e4999", "1e-4940", "0.1", "1e600", "1e-4999"}) {
        std::feclearexcept(FE_ALL_EXCEPT);
        const Extended value = TextToNumber(text, kFallback, kPoint);
        SCOPED_TRACE(text);
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
        static_cast<void>(value);
    }
}

#endif

// --------------------------------------------------------- TextToInteger

TEST(TextToInteger, AcceptsTheTable) {
    struct Row {
        std::string text;
        std::int32_t expected;
    };
    // Hexadecimal digits fill 32 bits and are then read as two's complement: "$FFFFFFFF" is -1,
    // negating it gives 1, and "-$80000000" comes back to the smallest integer. Decimal text has
    // to lie in the signed range. Leading zeros do not count towards either limit. The smallest
    // integer is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const Row rows[] = {
        {"1000", 1000},
        {"   1000", 1000},
        {"+1000", 1000},
        {"01000", 1000},
        {"$3E8", 1000},
        {"$3e8", 1000},
        {"0x3E8", 1000},
        {"0X3e8", 1000},
        {"x3E8", 1000},
        {"X3E8", 1000},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-$10", -16},
        {"+$10", 16},
        {"$FFFFFFFF", -1},
        {"-$FFFFFFFF", 1},
        {"$80000000", -2147483647 - 1},
        {"-$80000000", -2147483647 - 1},
        {"$7fffffff", 2147483647},
        {"$000000000000FFFFFFFF", -1},
        {"0", 0},
        {"-0", 0},
        {"00000000000000000000000000042", 42},
        {"-0x0", 0},
        {"$aBcDeF", 0xABCDEF},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(Shown(row.text));
        EXPECT_EQ(TextToInteger(row.text, kIntFallback), row.expected);
    }
}

TEST(TextToInteger, ReturnsTheFallbackForEveryMalformedText) {
    // Just outside the accepted table: one past each decimal limit, 2^32 in hexadecimal, prefixes
    // without digits, and a second or misplaced prefix. Blanks may lead but not follow. The row
    // with an embedded NUL is given its length, since a plain literal would stop at the NUL and
    // read as a valid 1.
    const std::string rejected[] = {
        "",
        "   ",
        "+",
        "-",
        "1000 ",
        "1e3",
        "1000.0",
        "1000,0",
        "1 000",
        "1,000",
        "2147483648",
        "-2147483649",
        "99999999999",
        "$100000000",
        "$",
        "0x",
        "0X",
        "x",
        "-$",
        "- 5",
        "+ 5",
        "--5",
        "+-5",
        "$-5",
        "$ 5",
        "0x 5",
        "\t5",
        "5\t",
        "$3G8",
        "3E8",
        "00x10",
        "0$10",
        "$0x10",
        "1000\n",
        "\xB9",
        "1\xBD",
        std::string("1\0", 2),
        "INF",
        " -0x",
        "+$",
    };
    for (const std::string &text : rejected) {
        SCOPED_TRACE(Shown(text));
        EXPECT_EQ(TextToInteger(text, kIntFallback), kIntFallback);
    }
}

// ------------------------------------------------------------ the writer

std::string Padded18(const DecimalForm &form) {
    std::string digits = form.digits;
    // The writer's form drops trailing zeros: 1000.0 has the digits "1", which are filled up to
    // the table's 18. A form without digits stays empty, so a zero is not mistaken for a digit
    // string.
    if (!digits.empty()) {
        digits.resize(18, '0');
    }
    return digits;
}

TEST(NumberToFixedText, ReproducesEveryWorkedExampleWithEitherSeparator) {
    struct Row {
        double value;
        const char *digits;
        int exponent;
        const char *text;
    };
    // The digits are a fraction after the point, times ten to the exponent: 1000 is 0.1 * 10^4.
    // One cut rounds them, at the smaller of the precision and exponent + decimals. For 9.995 that
    // is 1 + 2 = 3, and 999|4999... stays 9.99; rounding first to five digits would give 9.9950
    // and then 10.00. For 1097.35 the precision 5 is smaller than 4 + 2, so 10973|4999... becomes
    // 1097.30.
    const Row rows[] = {
        {1000.0, "100000000000000000", 4, "1000.00"},
        {-999.0, "999000000000000000", 3, "-999.00"},
        {0.0, "", 0, "0.00"},
        {109.73, "109730000000000004", 3, "109.73"},
        {1097.35, "109734999999999991", 4, "1097.30"},
        {3904.81, "390480999999999995", 4, "3904.80"},
        {18.52, "185199999999999996", 2, "18.52"},
        {138.51, "138509999999999991", 3, "138.51"},
        {25.0, "250000000000000000", 2, "25.00"},
        {-200.0, "200000000000000000", 3, "-200.00"},
        {850.0, "850000000000000000", 3, "850.00"},
        {0.005, "500000000000000010", -2, "0.01"},
        {-0.005, "500000000000000010", -2, "-0.01"},
        {-0.004, "400000000000000008", -2, "0.00"},
        {9.995, "999499999999999922", 1, "9.99"},
        {99.995, "999950000000000046", 2, "100.00"},
        {12345.6, "123456000000000004", 5, "12346.00"},
        {99999.5, "999995000000000000", 5, "1E05"},
        {123456.7, "123456699999999997", 6, "1.2346E05"},
        {-250000.0, "250000000000000000", 6, "-2.5E05"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("example ") + row.text);
        const DecimalForm form = ToDecimalForm(row.value);
        EXPECT_EQ(Padded18(form), row.digits);
        EXPECT_EQ(form.exponent, row.exponent);
        // The form keeps the sign of -0.004 although its text is "0.00": the minus is dropped only
        // when rounding leaves nothing.
        EXPECT_EQ(form.negative, row.value < 0);
        for (const char separator : {'.', ','}) {
            const NumberFormatSettings format{separator};
            EXPECT_EQ(NumberToFixedText(row.value, 5, 2, format),
                      WithSeparator(row.text, separator));
        }
    }
}

TEST(NumberToFixedText, WritesOtherPrecisionsAndDecimals) {
    struct Row {
        Extended value;
        int precision;
        int decimals;
        const char *text;
    };
    // The exponent form starts when the rounded number has more integer digits than the precision
    // allows: 123.0 at precision 2 becomes 1.2E02, while 12.5 still fits as 13.00. With 0.1 the 18
    // digits end in 6, so at precision 17 this last digit rounds up and a zero fills its place:
    // ...0010. Rows with precision 1, -7 or 40 give the text of the nearest allowed setting.
    const Row rows[] = {
        // Exponent form: zeros up to `decimals` digits only while decimals <= 4.
        {123456.7, 5, 0, "1.2346E5"},
        {123456.7, 5, 4, "1.2346E0005"},
        {123456.7, 5, 5, "1.2346E5"},
        {1e6, 5, 6, "1E6"},
        {-1e20_x, 18, 2, "-1E20"},
        {123.0, 2, 2, "1.2E02"},
        // The precision decides the form and the cut.
        {123456.7, 6, 2, "123457.00"},
        {123456.7, 18, 2, "123456.70"},
        {12.5, 2, 2, "13.00"},
        {9.9999, 5, 2, "10.00"},
        // All 18 digits stand without rounding; with 17 the 18th rounds.
        {0.1, 18, 18, "0.100000000000000006"},
        {0.1, 17, 18, "0.100000000000000010"},
        {-123456789012345678.0_x, 18, 18, "-123456789012345678.000000000000000000"},
        {1e-18_x, 5, 18, "0.000000000000000001"},
        {-1e-20_x, 5, 18, "0.000000000000000000"},
        // No decimals: no separator; halves round away from zero.
        {2.5, 5, 0, "3"},
        {-2.5, 5, 0, "-3"},
        {0.5, 5, 0, "1"},
        {0.49, 5, 0, "0"},
        {-0.4, 5, 0, "0"},
        {-0.0, 5, 0, "0"},
        {-0.0, 5, 2, "0.00"},
        {1234.5, 18, 0, "1235"},
        // Out-of-range settings are clamped: precision to 2...18, decimals to 0...18.
        {123.0, 1, 2, "1.2E02"},
        {123.0, -7, 2, "1.2E02"},
        {1e20_x, 40, 2, "1E20"},
        {0.1, 18, 25, "0.100000000000000006"},
        {2.5, 5, -3, "3"},
        // The extremes of the extended range.
        {std::numeric_limits<Extended>::max(), 5, 2, "1.1897E4932"},
        {-std::numeric_limits<Extended>::max(), 18, 18, "-1.18973149535723176E4932"},
        {std::numeric_limits<Extended>::denorm_min(), 18, 18, "0.000000000000000000"},
        {kInf, 5, 2, "INF"},
        {-kInf, 5, 2, "-INF"},
        {kNaN, 5, 2, "NAN"},
        {-kNaN, 5, 2, "NAN"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.text) + " at precision " + std::to_string(row.precision) +
                     ", decimals " + std::to_string(row.decimals));
        for (const char separator : {'.', ','}) {
            const NumberFormatSettings format{separator};
            EXPECT_EQ(NumberToFixedText(row.value, row.precision, row.decimals, format),
                      WithSeparator(row.text, separator));
        }
    }
}

// Integers below 10^15 have exact decimal forms: the text is the integer
// itself followed by the decimals as zeros.
TEST(NumberToFixedText, WritesIntegersExactly) {
    std::mt19937_64 random(4711);
    for (int i = 0; i < 5000; ++i) {
        // At most 15 integer digits stay within the precision of 18 used below, so neither the
        // exponent form nor any rounding can occur.
        const std::uint64_t n = random() % 1'000'000'000'000'000;
        const int decimals = static_cast<int>(random() % 19);
        std::string expected = std::to_string(n);
        // Without decimals there is no separator either, so the point is added together with the
        // zeros.
        if (decimals > 0) {
            expected += '.';
            expected.append(static_cast<std::size_t>(decimals), '0');
        }
        SCOPED_TRACE(expected);
        EXPECT_EQ(NumberToFixedText(static_cast<Extended>(n), 18, decimals, kPoint), expected);
    }
}

// Builds values that no literal or calculation yields, by placing the raw fields: the significand
// in bytes 0 to 7, sign and exponent in bytes 8 and 9, both in the processor's little-endian
// order. Bytes beyond these ten stay zero. Copying through memory leaves the bits as they are,
// where a conversion would produce a valid number.
Extended FromEncoding(std::uint16_t signAndExponent, std::uint64_t significand) {
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signAndExponent, 2);
    Extended value;
    std::memcpy(&value, bytes, sizeof bytes);
    return value;
}

TEST(ToDecimalForm, GivesTheSpecialFormsAndReadsOddEncodingsAsTheProcessorDoes) {
    struct Row {
        const char *name;
        Extended value;
        int exponent;
        bool negative;
        const char *digits;
    };
    // The explicit integer bit, bit 63 of the significand. With a nonzero exponent field it has to
    // be set; clearing it gives the unnormal and pseudo forms below.
    constexpr std::uint64_t kJ = std::uint64_t{1} << 63;
    // Two exponents are markers and not magnitudes: 32767 for infinity and -32768 for NaN, which
    // every invalid encoding shares. The sign is dropped for NaN and zero but kept for infinity. A
    // pseudo-denormal, with exponent field 0 and the integer bit set, has the value of the
    // smallest normal number and so the same digits.
    const Row rows[] = {
        {"zero", 0.0_x, 0, false, ""},
        {"negative zero", -0.0_x, 0, false, ""},
        {"infinity", kInf, 32767, false, ""},
        {"negative infinity", -kInf, 32767, true, ""},
        {"NaN", kNaN, -32768, false, ""},
        {"negative NaN", -kNaN, -32768, false, ""},
        {"unnormal", FromEncoding(0x3FFF, kJ >> 1), -32768, false, ""},
        {"negative unnormal", FromEncoding(0xBFFF, 0), -32768, false, ""},
        {"pseudo-infinity", FromEncoding(0x7FFF, 0), -32768, false, ""},
        {"pseudo-NaN", FromEncoding(0xFFFF, 1), -32768, false, ""},
        {"smallest normal", std::numeric_limits<Extended>::min(), -4931, false,
         "336210314311209351"},
        {"pseudo-denormal", FromEncoding(0x0000, kJ), -4931, false, "336210314311209351"},
        {"negative pseudo-denormal", FromEncoding(0x8000, kJ), -4931, true, "336210314311209351"},
        {"smallest subnormal", std::numeric_limits<Extended>::denorm_min(), -4950, false,
         "36451995318824746"},
        {"smallest double subnormal", 0x1p-1074_x, -323, false, "494065645841246544"},
        // The first estimate of the exponent is one too high here.
        {"2^-681", 0x1p-681_x, -205, false, "996719495109756754"},
        {"largest", std::numeric_limits<Extended>::max(), 4933, false, "118973149535723176"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const DecimalForm form = ToDecimalForm(row.value);
        EXPECT_EQ(form.exponent, row.exponent);
        EXPECT_EQ(form.negative, row.negative);
        // Compared without padding, unlike in the worked examples, so a trailing zero left in the
        // form would show: the smallest subnormal has just 17 digits.
        EXPECT_STREQ(form.digits, row.digits);
    }
    EXPECT_EQ(NumberToFixedText(FromEncoding(0x3FFF, kJ >> 1), 5, 2, kPoint), "NAN");
    EXPECT_EQ(NumberToFixedText(FromEncoding(0x8000, kJ), 18, 18, kPoint), "0.000000000000000000");
}

// Every binade of the extended range, at its bottom and its top.
TEST(ToDecimalForm, KeepsItsDigitsNormalisedAcrossTheWholeRange) {
    // From 2^-16445, the smallest subnormal, to 2^16383, the highest power of two in the format.
    for (int e2 = -16445; e2 <= 16383; ++e2) {
        const Extended bottom = kelvaro::TimesPowerOfTwo(1.0_x, e2);
        // The top of a binade is a significand of 64 ones. Below 2^-16382 fewer bits are available
        // and that value would be rounded, so the bottom is used twice there.
        const Extended top =
            e2 < -16382 ? bottom : kelvaro::TimesPowerOfTwo(0x1.fffffffffffffffep0_x, e2);
        for (const Extended value : {bottom, top}) {
            const DecimalForm form = ToDecimalForm(value);
            const std::size_t length = std::strlen(form.digits);
            // This has to come before the last-digit check: for an empty string, length - 1 would
            // wrap round and index far outside the array.
            ASSERT_GE(length, 1u) << "2^" << e2;
            ASSERT_LE(length, 18u) << "2^" << e2;
            ASSERT_NE(form.digits[0], '0') << "2^" << e2;
            ASSERT_NE(form.digits[length - 1], '0') << "2^" << e2;
        }
    }
}

// ------------------------------------------------------------ StoreDouble

static_assert(std::is_base_of_v<std::overflow_error, FloatOverflow>);

TEST(StoreDouble, ThrowsTheOverflowErrorBeyondTheDoubleRange) {
    // Written out, 54 one bits: exactly half-way between DBL_MAX and 2^1024. The tie goes to the
    // even neighbour, 2^1024, which makes this the smallest magnitude that overflows.
    const Extended threshold = 0x1.fffffffffffff8p+1023_x; // rounds to 2^1024
    for (const Extended value :
         {threshold, -threshold, 1e400_x, -2e308_x, std::numeric_limits<Extended>::max(),
          TextToNumber("1e0500", 0, kPoint), TextToNumber("2e308", 0, kPoint)}) {
        SCOPED_TRACE(ToDecimalForm(value).exponent);
        try {
            static_cast<void>(StoreDouble(value));
            ADD_FAILURE() << "no exception";
        } catch (const FloatOverflow &error) {
            // The message is compared as UTF-8 bytes. The literal is split after \xBC because the
            // following b and e are hexadecimal digits and would be taken into the escape.
            EXPECT_STREQ(error.what(), "Gleitkomma\xC3\xBC"
                                       "berlauf");
        }
    }
}

TEST(StoreDouble, RoundsToNearestAndPassesUnderflowAndSpecialsThrough) {
    const Extended threshold = 0x1.fffffffffffff8p+1023_x;
    struct Row {
        Extended value;
        double expected;
    };
    // The first rows lie one extended step below the overflow threshold and so fall back to
    // DBL_MAX. 1 + 3 * 2^-53 is half-way between 1 + 2^-52 and 1 + 2^-51, and the latter has the
    // even significand. 2^-1075 is half the smallest double and ties to zero, while one extended
    // step more gives 2^-1074. Infinities pass through without the exception.
    const Row rows[] = {
        {kelvaro::NextAfter(threshold, 0.0_x), DBL_MAX},
        {-kelvaro::NextAfter(threshold, 0.0_x), -DBL_MAX},
        {DBL_MAX, DBL_MAX},
        {1 + 0x1p-53_x, 1.0},         // tie to even
        {1 + 0x3p-53_x, 1 + 0x1p-51}, // tie to even, upwards
        {TextToNumber("109.73", 0, kPoint), 109.73},
        {1e-400_x, 0.0},
        {-1e-400_x, -0.0},
        {TextToNumber("1e-400", 0, kPoint), 0.0},
        {0x1p-1074_x, 0x1p-1074},
        {0x1p-1075_x, 0.0}, // tie to even
        {0x1.0000000000000002p-1075_x, 0x1p-1074},
        {0x1.8p-1070_x, 0x1.8p-1070}, // a subnormal double
        {kInf, std::numeric_limits<double>::infinity()},
        {-kInf, -std::numeric_limits<double>::infinity()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected);
        const double stored = StoreDouble(row.value);
        EXPECT_EQ(stored, row.expected);
        // Needed for the row that underflows to -0.0, which equals 0.0 in the comparison above.
        EXPECT_EQ(std::signbit(stored), std::signbit(row.expected));
    }
    // Outside the table, since a NaN fails every equality.
    EXPECT_TRUE(std::isnan(StoreDouble(kNaN)));
}

// ---------------------------------------------------------------- locale

// The C library's locale (which QApplication sets from the environment)
// must not change any result.
TEST(NumberText, GivesTheSameResultsUnderAGermanCLocale) {
    const std::vector<std::string> texts = {"109.73", "-1.5e-3", "1e600",  "  25  ",
                                            "1,5",    "1e-4940", "1e4999", ".5"};
    const std::vector<std::string> integers = {"1000", "$3E8", "-2147483648", "1 000"};
    const Extended values[] = {
        109.73, 1097.35, -0.005, 99999.5, 123456.7, 0.1_x, std::numeric_limits<Extended>::max()};
    // Runs the readers and the writer over the same inputs and returns everything as text, so that
    // the two runs can be compared as a whole. Only the locale differs between the calls. Texts
    // that do not fit the separator take part too, with their fallback.
    auto results = [&] {
        std::vector<std::string> out;
        for (const char separator : {'.', ','}) {
            const NumberFormatSettings format{separator};
            for (const std::string &text : texts) {
                const Extended value =
                    TextToNumber(WithSeparator(text, separator), kFallback, format);
                const DecimalForm form = ToDecimalForm(value);
                out.push_back(std::to_string(form.exponent) + form.digits);
            }
            for (const std::string &text : integers) {
                out.push_back(std::to_string(TextToInteger(text, kIntFallback)));
            }
            for (const Extended value : values) {
                for (int decimals = 0; decimals <= 18; decimals += 6) {
                    out.push_back(NumberToFixedText(value, 18, decimals, format));
                    out.push_back(NumberToFixedText(value, 5, decimals, format));
                }
            }
        }
        return out;
    };
    const std::vector<std::string> inC = results();

    // Copied into a string because the pointer refers to storage of the C library that the next
    // setlocale call may overwrite.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A missing locale fails the test instead of skipping it, as the second run would otherwise
    // compare the C locale with itself. A failed setlocale changes nothing, so there is nothing to
    // restore on this path.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        FAIL() << "locale de_DE.UTF-8 is not generated (scripts/setup generates it)";
    }
    // Proof that the C library now reads and writes a comma.
    const bool german = std::strcmp(std::localeconv()->decimal_point, ",") == 0 &&
                        std::strtod("1,5", nullptr) == 1.5;
    const std::vector<std::string> inGerman = results();
    // Restored before the expectations, so that a mismatch is reported, and later tests run, under
    // the original locale.
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_TRUE(german);
    EXPECT_EQ(inGerman, inC);
}

TEST(DecimalsShown, CountsTheFractionLessTheExponentWithoutTrailingZeros) {
    struct Row {
        const char *text;
        char separator;
        int decimals;
    };
    // Trailing zeros go first, then the exponent is subtracted, with zero as the lower limit:
    // "0.250" has 2 decimals left, "1.2E-4" has 1 + 4 = 5, and "1.5e2" would have 1 - 2 = -1 and
    // gives 0. The result -1 is kept for text that is not a number under the given separator, such
    // as "0.5" with a comma.
    const Row rows[] = {
        {"0.250", '.', 2}, {"25e-3", '.', 3},   {"1.5e2", '.', 0},  {"100", '.', 0},
        {"0.000", '.', 0}, {" -0,05 ", ',', 2}, {"1.2E-4", '.', 5}, {".5", '.', 1},
        {"0.5", ',', -1},  {"abc", '.', -1},    {"", '.', -1},      {"1e0500", '.', 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(kelvaro::DecimalsShown(row.text, {row.separator, ' '}), row.decimals);
    }
}

} // namespace
