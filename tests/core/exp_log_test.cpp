// e^x and ln x of the software extended format against GNU MPFR, the
// independent reference: correctly rounded results are unique, so every bit
// must agree, subnormal and overflowing results included.
#include "extended_hex.h"
#include "kelvaro/soft_extended.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mpfr.h>
#include <random>
#include <string>

namespace {

using kelvaro::SoftExtended;
using kelvaro::testing::Hex;

SoftExtended FromMpfr(const mpfr_t value) {
    if (mpfr_nan_p(value) != 0) {
        return SoftExtended::DefaultNaN();
    }
    const bool negative = mpfr_signbit(value) != 0;
    if (mpfr_inf_p(value) != 0) {
        return SoftExtended::Infinity(negative);
    }
    if (mpfr_zero_p(value) != 0) {
        return SoftExtended::FromBits(0, negative ? kelvaro::soft::kSignBit : 0);
    }
    // value = 0.1... * 2^exponent with at most 64 significant bits.
    const mpfr_exp_t exponent = mpfr_get_exp(value);
    mpfr_t scaled;
    mpfr_init2(scaled, 64);
    mpfr_mul_2si(scaled, value, 64 - exponent, MPFR_RNDN);
    mpfr_abs(scaled, scaled, MPFR_RNDN);
    const auto significand = static_cast<std::uint64_t>(mpfr_get_uj(scaled, MPFR_RNDN));
    mpfr_clear(scaled);
    return SoftExtended::Round(negative, static_cast<int>(exponent) - 1, significand, 0, false);
}

// f(x) by MPFR in the extended format's range: subnormal results rounded
// once at their own precision.
SoftExtended Reference(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), SoftExtended x) {
    const mpfr_exp_t savedMin = mpfr_get_emin();
    const mpfr_exp_t savedMax = mpfr_get_emax();
    mpfr_set_emin(-16444);
    mpfr_set_emax(16384);
    const kelvaro::soft::Parts p = x.Unpack();
    mpfr_t in;
    mpfr_t out;
    mpfr_init2(in, 64);
    mpfr_init2(out, 64);
    mpfr_set_uj_2exp(in, p.significand, p.exponent - 63, MPFR_RNDN);
    if (p.negative) {
        mpfr_neg(in, in, MPFR_RNDN);
    }
    int inexact = f(out, in, MPFR_RNDN);
    inexact = mpfr_check_range(out, inexact, MPFR_RNDN);
    mpfr_subnormalize(out, inexact, MPFR_RNDN);
    const SoftExtended result = FromMpfr(out);
    mpfr_clear(in);
    mpfr_clear(out);
    mpfr_set_emin(savedMin);
    mpfr_set_emax(savedMax);
    return result;
}

// A finite value: significand (integer bit set) * 2^(exponent - 63).
SoftExtended Value(bool negative, int exponent, std::uint64_t significand) {
    return SoftExtended::Round(negative, exponent, significand | kelvaro::soft::kIntegerBit, 0,
                               false);
}

void ExpectExp(SoftExtended x) {
    EXPECT_EQ(Hex(kelvaro::Exp(x)), Hex(Reference(mpfr_exp, x))) << "e^" << Hex(x);
}

void ExpectLog(SoftExtended x) {
    EXPECT_EQ(Hex(kelvaro::Log(x)), Hex(Reference(mpfr_log, x))) << "ln " << Hex(x);
}

TEST(SoftExp, AgreesWithMpfrOnRandomArguments) {
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 20000; ++i) {
        // |x| from 2^-80 to 2^14: 1 + x rounds to 1 at the small end; the
        // large end overflows and underflows through the subnormals.
        const int exponent = static_cast<int>(random() % 95) - 81;
        ExpectExp(Value((random() & 1) != 0, exponent, random()));
    }
}

TEST(SoftExp, AgreesWithMpfrAtTheEndsOfTheRange) {
    std::mt19937_64 random(7);
    // Around ln of the largest value (11356.52...), of the smallest normal
    // (-11355.1...) and of the smallest subnormal (-11399.4...).
    for (const double centre : {11356.5, -11355.1, -11380.0, -11399.4, -11400.0}) {
        for (int i = 0; i < 300; ++i) {
            const double offset = static_cast<double>(random() % 2000001) * 1e-6 - 1.0;
            ExpectExp(SoftExtended(centre + offset));
        }
    }
    for (const SoftExtended x :
         {SoftExtended(0x1p-100), SoftExtended(-0x1p-100), SoftExtended(0x1p-64),
          SoftExtended(-0x1p-64), SoftExtended(0x1p-65), SoftExtended(-0x1p-65), SoftExtended(1),
          SoftExtended(-1), SoftExtended(0.5), SoftExtended(16383.0), SoftExtended(-16383.0),
          Value(false, -16400, 1), Value(true, -16445, 0)}) {
        ExpectExp(x);
    }
}

TEST(SoftLog, AgreesWithMpfrOnRandomArguments) {
    std::mt19937_64 random(1216);
    for (int i = 0; i < 20000; ++i) {
        // Every exponent of the format, subnormals included.
        const int exponent = static_cast<int>(random() % 32828) - 16445;
        ExpectLog(Value(false, exponent, random()));
    }
}

TEST(SoftLog, AgreesWithMpfrNearOneAndAtPowersOfTwo) {
    for (std::uint64_t k = 1; k < 200; ++k) {
        ExpectLog(Value(false, 0, k)); // 1 + k * 2^-63
        ExpectLog(SoftExtended::FromBits(~std::uint64_t{0} - k + 1,
                                         static_cast<std::uint16_t>(kelvaro::soft::kBias - 1)));
    }
    for (int exponent = -16445; exponent < 16384; exponent += 97) {
        ExpectLog(Value(false, exponent, 0));
    }
    // sqrt 2 and its neighbours, where the reduction halves the significand.
    for (std::uint64_t s = 0xB504F333F9DE6480; s < 0xB504F333F9DE6488; ++s) {
        ExpectLog(SoftExtended::FromBits(s, kelvaro::soft::kBias));
    }
}

// The window's two uses: the square root of the discriminant and |T|^3.5.
TEST(SoftExpLog, AgreesWithMpfrInThePowersOfTheSensorEquation) {
    std::mt19937_64 random(3);
    for (int i = 0; i < 5000; ++i) {
        const SoftExtended x = Value(false, static_cast<int>(random() % 40) - 10, random());
        const SoftExtended logarithm = kelvaro::Log(x);
        ExpectLog(x);
        ExpectExp(SoftExtended(0.5) * logarithm);
        ExpectExp(SoftExtended(3.5) * logarithm);
    }
}

struct Special {
    const char *name;
    SoftExtended x;
    SoftExtended exp;
    SoftExtended log;
};

TEST(SoftExpLog, GiveTheX87sResultsAtSpecialArguments) {
    const SoftExtended inf = SoftExtended::Infinity();
    const SoftExtended nan = SoftExtended::DefaultNaN();
    const Special rows[] = {
        {"+0", SoftExtended(0.0), SoftExtended(1), -inf},
        {"-0", -SoftExtended(0.0), SoftExtended(1), -inf},
        {"1", SoftExtended(1), Reference(mpfr_exp, SoftExtended(1)), SoftExtended(0)},
        {"-1", SoftExtended(-1), Reference(mpfr_exp, SoftExtended(-1)), nan},
        {"+inf", inf, inf, inf},
        {"-inf", -inf, SoftExtended(0), nan},
        {"default NaN", nan, nan, nan},
        {"unnormal", SoftExtended::FromBits(1, 0x3FFF), nan, nan},
    };
    for (const Special &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Hex(kelvaro::Exp(row.x)), Hex(row.exp));
        EXPECT_EQ(Hex(kelvaro::Log(row.x)), Hex(row.log));
    }
}

} // namespace
