// The software extended arithmetic against the x87, operation by operation:
// random operands of every class (ordinary values, the whole exponent range,
// values near the bottom and the top of the range, exact ties at the last
// place, zeros, infinities, NaNs and the encodings the x87 refuses), the
// results compared bit for bit.
//
//   extended_differential [cases-per-operation [seed]]
//
// Prints the cases and differences of each operation; exits with 1 if any
// operation differs. e^x and ln x are counted apart: the software form
// rounds them correctly, the C library's x87 code does not always.
#include "extended_hex.h"
#include "kelvaro/soft_extended.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

using kelvaro::SoftExtended;

static_assert(std::numeric_limits<long double>::digits == 64, "needs the x87's long double");

// The x87 value's ten bytes, padded to the size of long double: 16 bytes on
// amd64, 12 on i386.
struct Image {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::uint16_t padding[(sizeof(long double) - 10) / 2];
};

long double Native(std::uint64_t significand, std::uint16_t signAndExponent) {
    return std::bit_cast<long double>(Image{significand, signAndExponent, {}});
}

bool Same(long double native, SoftExtended soft) {
    const Image image = std::bit_cast<Image>(native);
    return image.significand == soft.Significand() &&
           image.signAndExponent == soft.SignAndExponent();
}

struct Operand {
    std::uint64_t significand;
    std::uint16_t signAndExponent;

    long double native() const { return Native(significand, signAndExponent); }
    SoftExtended soft() const { return SoftExtended::FromBits(significand, signAndExponent); }
    int exponent() const { return signAndExponent & 0x7FFF; }
};

constexpr std::uint64_t kJ = std::uint64_t{1} << 63;

class Operands {
public:
    explicit Operands(std::uint64_t seed) : random_(seed) {}

    std::uint64_t Bits() { return random_(); }
    int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }

    // A significand with its integer bit and often many trailing zeros, so
    // that exact results and ties at the last place come up.
    std::uint64_t Significand() {
        std::uint64_t s = Bits();
        if (Below(2) == 0) {
            const int zeros = Below(64);
            s = zeros == 0 ? s : (s >> zeros) << zeros;
        }
        return s | kJ;
    }

    std::uint16_t Sign() { return Below(2) == 0 ? 0 : 0x8000; }

    Operand WithExponent(int biased) {
        biased = biased < 0 ? 0 : biased > 0x7FFE ? 0x7FFE : biased;
        std::uint64_t s = Significand();
        if (biased == 0) {
            s >>= 1 + Below(63); // a subnormal: shifted by 1 to 63
            if (Below(16) == 0) {
                s |= kJ; // a pseudo-denormal
            }
        }
        return {s, static_cast<std::uint16_t>(Sign() | biased)};
    }

    // One operand of any class.
    Operand Any() {
        const int kind = Below(100);
        if (kind < 45) {
            return WithExponent(16383 + Below(161) - 80);
        }
        if (kind < 60) {
            return WithExponent(1 + Below(0x7FFE));
        }
        if (kind < 70) {
            return WithExponent(Below(70));
        }
        if (kind < 78) {
            return WithExponent(0x7FFE - Below(70));
        }
        if (kind < 84) {
            return {0, Sign()};
        }
        if (kind < 88) {
            return {kJ, static_cast<std::uint16_t>(Sign() | 0x7FFF)};
        }
        if (kind < 93) { // NaN, quiet or signalling
            std::uint64_t s = Bits() | kJ;
            if ((s << 1) == 0) {
                s |= 1;
            }
            return {s, static_cast<std::uint16_t>(Sign() | 0x7FFF)};
        }
        if (kind < 96) { // unnormal, pseudo-infinity, pseudo-NaN
            const int biased = Below(3) == 0 ? 0x7FFF : 1 + Below(0x7FFE);
            return {Bits() & ~kJ, static_cast<std::uint16_t>(Sign() | biased)};
        }
        // Small whole numbers and halves.
        const auto n = static_cast<std::uint64_t>(1 + Below(1000));
        const int shift = std::countl_zero(n);
        return {n << shift, static_cast<std::uint16_t>(Sign() | (16383 + 63 - shift - Below(2)))};
    }

    // A second operand related to the first: the same or a near exponent
    // (cancellation, ties at the last place), or one that puts a product or
    // quotient near the bottom or the top of the range.
    Operand Partner(const Operand &a, char operation) {
        const int kind = Below(10);
        const int e = a.exponent();
        if (kind < 3 || e == 0 || e == 0x7FFF) {
            return Any();
        }
        if (kind < 6) {
            return WithExponent(e + Below(131) - 65);
        }
        if (kind < 7) { // half an ulp of a, give or take
            return {kJ | (Below(2) == 0 ? 0 : Bits() >> Below(64) << 1),
                    static_cast<std::uint16_t>(Sign() | std::max(1, e - 64 + Below(3) - 1))};
        }
        if (kind < 8) {
            return {a.significand,
                    static_cast<std::uint16_t>(a.signAndExponent ^ (Below(2) << 15))};
        }
        // Exponents whose sum (product) or difference (quotient) lands near
        // an end of the range.
        const int target = Below(2) == 0 ? -16382 + Below(140) - 70 : 16383 + Below(140) - 70;
        const int unbiased = e - 16383;
        const int other = operation == '/' ? unbiased - target : target - unbiased;
        return WithExponent(other + 16383);
    }

    // A value near the range of doubles or near an integer.
    Operand NearDouble() {
        if (Below(4) == 0) {
            return Any();
        }
        return WithExponent(16383 + Below(1024 + 1074 + 80) - 1074 - 40);
    }

    Operand NearInteger() {
        if (Below(4) == 0) {
            return Any();
        }
        return WithExponent(16383 + Below(70) - 3);
    }

private:
    std::mt19937_64 random_;
};

struct Tally {
    const char *name;
    std::uint64_t cases = 0;
    std::uint64_t differences = 0;
};

std::string Hex(long double native) {
    const Image image = std::bit_cast<Image>(native);
    char text[48];
    std::snprintf(text, sizeof text, "%04x:%016llx", image.signAndExponent,
                  static_cast<unsigned long long>(image.significand));
    return text;
}

using kelvaro::testing::Hex;

void Report(Tally &tally, bool same, const std::string &what) {
    ++tally.cases;
    if (!same) {
        if (++tally.differences <= 5) {
            std::printf("  %s: %s\n", tally.name, what.c_str());
        }
    }
}

// Keeps the compiler from folding or reordering the x87 operations.
template <typename T> T Opaque(T value) {
    asm volatile("" : "+m"(value));
    return value;
}

} // namespace

int main(int argc, char **argv) {
    const std::uint64_t cases = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261215;
    Operands operands(seed);

    Tally add{"a + b"}, subtract{"a - b"}, multiply{"a * b"}, divide{"a / b"};
    Tally root{"sqrt a"}, compare{"a <=> b"}, negate{"-a"};
    Tally toDouble{"double(a)"}, fromDouble{"extended(double)"}, fromInteger{"extended(int64)"};
    Tally toInteger{"llrint a"}, floor{"floor a"}, truncate{"int64(a)"};
    Tally exp{"exp a"}, log{"log a"};

    for (std::uint64_t i = 0; i < cases; ++i) {
        for (const char operation : {'+', '-', '*', '/'}) {
            const Operand a = operands.Any();
            const Operand b = operands.Partner(a, operation);
            const long double x = Opaque(a.native());
            const long double y = Opaque(b.native());
            long double n = 0;
            SoftExtended s;
            Tally *tally = nullptr;
            switch (operation) {
            case '+':
                n = x + y;
                s = a.soft() + b.soft();
                tally = &add;
                break;
            case '-':
                n = x - y;
                s = a.soft() - b.soft();
                tally = &subtract;
                break;
            case '*':
                n = x * y;
                s = a.soft() * b.soft();
                tally = &multiply;
                break;
            default:
                n = x / y;
                s = a.soft() / b.soft();
                tally = &divide;
                break;
            }
            n = Opaque(n);
            Report(*tally, Same(n, s),
                   Hex(x) + ' ' + operation + ' ' + Hex(y) + " = " + Hex(n) + ", soft " + Hex(s));
        }
        {
            const Operand a = operands.Any();
            const Operand b = operands.Partner(a, '-');
            const long double x = Opaque(a.native());
            const long double y = Opaque(b.native());
            const SoftExtended p = a.soft();
            const SoftExtended q = b.soft();
            const bool same = (x < y) == (p < q) && (x <= y) == (p <= q) && (x == y) == (p == q) &&
                              (x > y) == (p > q) && (x >= y) == (p >= q) && (x != y) == (p != q);
            Report(compare, same, Hex(x) + " against " + Hex(y));
        }
        {
            const Operand a = operands.Any();
            const long double x = Opaque(a.native());
            Report(root, Same(Opaque(std::sqrt(x)), kelvaro::Sqrt(a.soft())), "sqrt " + Hex(x));
            Report(negate, Same(Opaque(-x), -a.soft()), "-" + Hex(x));
        }
        {
            const Operand a = operands.NearDouble();
            const long double x = Opaque(a.native());
            const double n = Opaque(static_cast<double>(x));
            const double s = static_cast<double>(a.soft());
            Report(toDouble, std::bit_cast<std::uint64_t>(n) == std::bit_cast<std::uint64_t>(s),
                   "double " + Hex(x));
            const double d = std::bit_cast<double>(operands.Bits() >> operands.Below(2));
            Report(fromDouble, Same(Opaque(static_cast<long double>(Opaque(d))), SoftExtended(d)),
                   "from double " + std::to_string(d));
            const auto k = static_cast<std::int64_t>(operands.Bits() >> operands.Below(64));
            const std::int64_t j = operands.Below(2) == 0 ? k : -k;
            Report(fromInteger, Same(Opaque(static_cast<long double>(Opaque(j))), SoftExtended(j)),
                   "from " + std::to_string(j));
        }
        {
            const Operand a = operands.NearInteger();
            const long double x = Opaque(a.native());
            Report(toInteger, std::llrint(x) == kelvaro::RoundToInt64(a.soft()),
                   "llrint " + Hex(x));
            Report(floor, Same(Opaque(std::floor(x)), kelvaro::Floor(a.soft())), "floor " + Hex(x));
            const bool inRange = std::fabs(x) < 0x1p63L;
            Report(truncate,
                   !inRange || static_cast<std::int64_t>(x) == static_cast<std::int64_t>(a.soft()),
                   "int64 " + Hex(x));
        }
        if (i % 100 == 0) { // e^x and ln x are slow in software
            const Operand a = operands.Any();
            const long double x = Opaque(a.native());
            const long double e = std::exp(Opaque(x / 8192)); // mostly within range
            const SoftExtended se = kelvaro::Exp(a.soft() / 8192);
            Report(exp, Same(e, se) || (std::isnan(e) && kelvaro::IsNaN(se)),
                   "exp " + Hex(x / 8192) + " = " + Hex(e) + ", soft " + Hex(se));
            const long double l = std::log(x);
            const SoftExtended sl = kelvaro::Log(a.soft());
            Report(log, Same(l, sl) || (std::isnan(l) && kelvaro::IsNaN(sl)),
                   "log " + Hex(x) + " = " + Hex(l) + ", soft " + Hex(sl));
        }
    }

    int failed = 0;
    std::printf("%-18s %14s %12s\n", "operation", "cases", "differences");
    for (const Tally *t : {&add, &subtract, &multiply, &divide, &root, &compare, &negate, &toDouble,
                           &fromDouble, &fromInteger, &toInteger, &floor, &truncate}) {
        std::printf("%-18s %14llu %12llu\n", t->name, static_cast<unsigned long long>(t->cases),
                    static_cast<unsigned long long>(t->differences));
        failed |= t->differences != 0 ? 1 : 0;
    }
    std::printf("not bit for bit by design (the x87 build uses the C library's e^x and ln x):\n");
    for (const Tally *t : {&exp, &log}) {
        std::printf("%-18s %14llu %12llu\n", t->name, static_cast<unsigned long long>(t->cases),
                    static_cast<unsigned long long>(t->differences));
    }
    return failed;
}
