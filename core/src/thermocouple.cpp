#include "kelvaro/thermocouple.h"

#include "bracketed_newton.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>

namespace kelvaro {

namespace {

// A number as the standard prints it and rounded to extended.
struct TNumber {
    std::string_view text;
    Extended value;
};

// One range of a type's function: E = Σ c[i]·t^i for lowest <= t <= highest.
struct TPiece {
    TNumber lowest;
    TNumber highest;
    std::span<const TNumber> c;
};

// One of the standard's approximate inverse polynomials: t = Σ d[i]·E^i
// for lowest <= E <= highest (mV).
struct TInversePiece {
    Extended lowest;
    Extended highest;
    std::span<const Extended> d;
};

#include "thermocouple_functions.inc"

constexpr std::array<std::span<const TPiece>, 8> kPieces = {kTypeB, kTypeE, kTypeJ, kTypeK,
                                                            kTypeN, kTypeR, kTypeS, kTypeT};
constexpr std::array<std::span<const TInversePiece>, 8> kInverses = {
    kTypeBInverse, kTypeEInverse, kTypeJInverse, kTypeKInverse,
    kTypeNInverse, kTypeRInverse, kTypeSInverse, kTypeTInverse};

constexpr std::string_view kLetters = "BEJKNRST";

std::span<const TPiece> PiecesOf(TcType type) noexcept {
    return kPieces[static_cast<std::size_t>(type)];
}

// The piece t belongs to: the first whose highest end is at or above t (a
// meeting temperature belongs to the lower range); the last beyond them.
const TPiece &PieceAt(TcType type, Extended t) noexcept {
    const std::span<const TPiece> pieces = PiecesOf(type);
    for (const TPiece &piece : pieces) {
        if (t <= piece.highest.value) {
            return piece;
        }
    }
    return pieces.back();
}

// Type K's term from 0 °C on.
bool HasExponential(TcType type, const TPiece &piece) noexcept {
    return type == TcType::K && &piece != &PiecesOf(type).front();
}

// 2^-64: the extended arithmetic's unit roundoff.
constexpr Extended kUnit = 0x1p-64_x;

// Type K's a0·e^x from x <= -40 on (above 689 °C) is left out: it is below
// a0·e^-40 < 5e-19 mV, and its slope below 1e-18 mV/°C; the error bound
// counts both.
constexpr Extended kNegligibleExponent{-40};
constexpr Extended kNegligibleTerm = 1e-18_x;

Extended Square(Extended x) noexcept {
    return x * x;
}

TcBounds BoundsFor(TcType type) {
    TcBounds bounds{0.0_x, 0.0_x, 0.0_x};
    for (const TPiece &piece : PiecesOf(type)) {
        const Extended most = std::max(Abs(piece.lowest.value), Abs(piece.highest.value));
        // Σ|ci|·|t|^i, Σ i·|ci|·|t|^(i−1), Σ i·(i−1)·|ci|·|t|^(i−2) at the
        // largest |t| of the piece: bounds of the terms over it.
        Extended terms = 0;
        Extended slope = 0;
        Extended curvature = 0;
        Extended power = 1;
        for (std::size_t i = 0; i < piece.c.size(); ++i) {
            const Extended c = Abs(piece.c[i].value);
            terms += c * power;
            if (i + 2 < piece.c.size()) {
                curvature += Extended(i + 2) * Extended(i + 1) * Abs(piece.c[i + 2].value) * power;
            }
            if (i + 1 < piece.c.size()) {
                slope += Extended(i + 1) * Abs(piece.c[i + 1].value) * power;
            }
            power *= most;
        }
        // Horner takes two roundings a coefficient, each off by at most a
        // unit of the terms' sum, and each coefficient is rounded once.
        Extended error = Extended(2 * piece.c.size() + 2) * kUnit * terms;
        if (HasExponential(type, piece)) {
            // a0·e^x with x = a1·(t − a2)² <= 0: e^x <= 1; x is off by a few
            // units of |x| <= |a1|·(1372 − a2)² < 184, e^x by a unit or two.
            const Extended reach = std::max(Abs(most - kTypeKA2.value), kTypeKA2.value);
            const Extended a0 = kTypeKA0.value;
            const Extended a1 = Abs(kTypeKA1.value);
            error += a0 * kUnit * (8 * a1 * reach * reach + 4) + kNegligibleTerm;
            slope += a0 * 2 * a1 * reach;
            curvature += a0 * (2 * a1 + 4 * a1 * a1 * reach * reach);
            terms += a0;
        }
        // The sum's last rounding, and a margin of two over all.
        error = 2 * (error + kUnit * terms);
        bounds.emfError = std::max(bounds.emfError, error);
        bounds.slopeMost = std::max(bounds.slopeMost, slope);
        bounds.curvatureMost = std::max(bounds.curvatureMost, curvature);
    }
    return bounds;
}

// An enclosure of a number in units of 10^-places: low <= it <= high.
struct TFixedInterval {
    TBigInt low;
    TBigInt high;
};

// floor(a / 10^digits) for a >= 0, and that rounded up.
TBigInt DropDigits(const TBigInt &a, int digits, bool up) {
    std::string text = a.MagnitudeDigits();
    if (static_cast<int>(text.size()) <= digits) {
        return TBigInt(up && a.Sign() != 0 ? 1 : 0);
    }
    const std::string kept = text.substr(0, text.size() - static_cast<std::size_t>(digits));
    const bool rest = text.find_first_not_of('0', kept.size()) != std::string::npos;
    TBigInt r = TBigInt::FromDigits(kept);
    return up && rest ? r + TBigInt(1) : r;
}

// e^x for x = num/den <= 0 (den > 0), enclosed in units of 10^-places: x
// is halved m times to at most 1/2 in magnitude, the series summed, and
// the sum squared m times. Each square at most doubles the enclosure's
// width (every value is at most 1) and adds a unit.
TFixedInterval ExpEnclosure(const TRational &x, int places) {
    const TBigInt scale = TBigInt::PowerOfTen(places);
    if (x.Sign() == 0) {
        return {scale, scale};
    }
    // y = x / 2^m with |y| <= 1/2.
    const TBigInt magnitude = x.num.Abs();
    TBigInt den = x.den;
    int halvings = 0;
    while (Compare(magnitude * TBigInt(2), den) > 0) {
        den = den * TBigInt(2);
        ++halvings;
    }
    // Terms |y|^k/k! in units of 10^-places, each cut down: each is below
    // its exact value by less than 2 (the cut of the one before shrinks by
    // |y|/k <= 1/2, and its own adds less than 1). The sum alternates; it
    // stops at the first term cut to 0, whose exact value is below 2, and
    // the terms after it add up to less than it.
    TBigInt sum = scale;
    TBigInt term = scale;
    int count = 1;
    for (int k = 1; term.Sign() != 0; ++k) {
        term = FloorDivide(term * magnitude, den * TBigInt(k));
        sum = (k % 2 == 1) ? sum - term : sum + term;
        ++count;
    }
    const TBigInt slack(2 * count + 4);
    TFixedInterval e{sum - slack, sum + slack};
    if (e.low.Sign() < 0) {
        e.low = TBigInt(0);
    }
    // e^x = (e^y)^(2^m), each square cut down and rounded up outward.
    for (int i = 0; i < halvings; ++i) {
        e.low = DropDigits(e.low * e.low, places, false);
        e.high = DropDigits(e.high * e.high, places, true);
    }
    return e;
}

TRational ExactPolynomial(const TPiece &piece, const TRational &t) {
    TRational sum;
    for (std::size_t i = piece.c.size(); i-- > 0;) {
        sum = sum * t + TRational::FromText(piece.c[i].text, '.');
    }
    return sum;
}

TRational ExactDerivative(const TPiece &piece, const TRational &t) {
    TRational sum;
    for (std::size_t i = piece.c.size(); i-- > 1;) {
        sum = sum * t + TRational(TBigInt(static_cast<std::int64_t>(i))) *
                            TRational::FromText(piece.c[i].text, '.');
    }
    return sum;
}

// The piece an exact t belongs to, decided on the meeting temperatures'
// texts.
const TPiece &ExactPieceAt(TcType type, const TRational &t) {
    const std::span<const TPiece> pieces = PiecesOf(type);
    for (const TPiece &candidate : pieces) {
        if (Compare(t, TRational::FromText(candidate.highest.text, '.')) <= 0) {
            return candidate;
        }
    }
    return pieces.back();
}

// Type K's e^x, x = a1·(t − a2)², enclosed in units of 10^-places.
TFixedInterval TypeKExponential(const TRational &t, int places) {
    const TRational d = t - TRational::FromText(kTypeKA2.text, '.');
    return ExpEnclosure(TRational::FromText(kTypeKA1.text, '.') * d * d, places);
}

} // namespace

std::optional<TcType> TcTypeNamed(std::string_view name) noexcept {
    if (name.size() != 1) {
        return std::nullopt;
    }
    const char letter = name[0] >= 'a' && name[0] <= 'z' ? char(name[0] - 'a' + 'A') : name[0];
    const std::size_t at = kLetters.find(letter);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    return static_cast<TcType>(at);
}

char TcLetter(TcType type) noexcept {
    return kLetters[static_cast<std::size_t>(type)];
}

TcRange TcRangeOf(TcType type) noexcept {
    const std::span<const TPiece> pieces = PiecesOf(type);
    return {pieces.front().lowest.text, pieces.back().highest.text, pieces.front().lowest.value,
            pieces.back().highest.value};
}

Extended TcEmf(TcType type, Extended t) noexcept {
    const TPiece &piece = PieceAt(type, t);
    Extended sum = 0;
    for (std::size_t i = piece.c.size(); i-- > 0;) {
        sum = sum * t + piece.c[i].value;
    }
    if (HasExponential(type, piece)) {
        const Extended x = kTypeKA1.value * Square(t - kTypeKA2.value);
        if (x > kNegligibleExponent) {
            sum += kTypeKA0.value * Exp(x);
        }
    }
    return sum;
}

Extended TcSlope(TcType type, Extended t) noexcept {
    const TPiece &piece = PieceAt(type, t);
    Extended sum = 0;
    for (std::size_t i = piece.c.size(); i-- > 1;) {
        sum = sum * t + Extended(i) * piece.c[i].value;
    }
    if (HasExponential(type, piece)) {
        const Extended d = t - kTypeKA2.value;
        const Extended x = kTypeKA1.value * Square(d);
        if (x > kNegligibleExponent) {
            sum += kTypeKA0.value * 2 * kTypeKA1.value * d * Exp(x);
        }
    }
    return sum;
}

const TcBounds &TcBoundsOf(TcType type) noexcept {
    static const std::array<TcBounds, 8> bounds = [] {
        std::array<TcBounds, 8> all{};
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i] = BoundsFor(static_cast<TcType>(i));
        }
        return all;
    }();
    return bounds[static_cast<std::size_t>(type)];
}

Extended TcLowestEmf(TcType type) noexcept {
    return type == TcType::B ? Extended{0} : TcEmf(type, TcRangeOf(type).lowest);
}

namespace {

// The first guess at the temperature of emf: the standard's approximate
// inverse where one covers emf, else the chord between lo and hi; inside
// (lo, hi) either way.
Extended FirstGuess(TcType type, Extended emf, Extended lo, Extended hi) noexcept {
    for (const TInversePiece &piece : kInverses[static_cast<std::size_t>(type)]) {
        if (emf >= piece.lowest && emf <= piece.highest) {
            Extended t = 0;
            for (std::size_t i = piece.d.size(); i-- > 0;) {
                t = t * emf + piece.d[i];
            }
            if (t > lo && t < hi) {
                return t;
            }
        }
    }
    const Extended elo = TcEmf(type, lo);
    const Extended t = lo + (emf - elo) / (TcEmf(type, hi) - elo) * (hi - lo);
    return t > lo && t < hi ? t : lo + (hi - lo) / 2;
}

} // namespace

Extended TcTemperature(TcType type, Extended emf, Extended lo, Extended hi,
                       Extended *residual) noexcept {
    // A residual within twice the function's error bound is as good as 0;
    // one beyond it has its true sign, so the bracket always holds the root.
    const Extended allowance = 2 * TcBoundsOf(type).emfError;
    return BracketedNewton(
        FirstGuess(type, emf, lo, hi), lo, hi, [&](Extended t) { return TcEmf(type, t) - emf; },
        [&](Extended, Extended f) { return Abs(f) <= allowance; },
        [&](Extended t) { return TcSlope(type, t); }, residual);
}

Extended TcInverseError(TcType type, Extended t, Extended emf, Extended residual,
                        Extended emfError) noexcept {
    constexpr Extended kNone = std::numeric_limits<Extended>::infinity();
    const TcBounds &bounds = TcBoundsOf(type);
    // The true |E(t) − emf|: the residual as computed, its rounding (a unit
    // of E(t), which lies within the residual of emf), the function's error
    // and the emf's own.
    const Extended reach0 = Abs(residual) + bounds.emfError + emfError;
    residual = reach0 * (1 + 0x1p-60_x) + kUnit * (Abs(emf) + Abs(residual));
    // The slope at t, less its own rounding (a few units of the largest).
    const Extended slope = TcSlope(type, t) - 64 * kUnit * bounds.slopeMost;
    if (!(slope > 0) || !(residual >= 0)) {
        return kNone;
    }
    // Within reach of t the slope stays above slope/2, so E moves by more
    // than the residual there: the root lies within reach.
    const Extended reach = 2 * residual / slope;
    if (!(bounds.curvatureMost * reach <= slope / 2)) {
        return kNone;
    }
    for (const TPiece &piece : PiecesOf(type)) {
        const Extended joint = piece.highest.value;
        if (joint >= t - reach && joint <= t + reach && &piece != &PiecesOf(type).back()) {
            return kNone;
        }
    }
    return reach;
}

TcEnclosure TcExactEmf(TcType type, const TRational &t, int decimals) {
    const TPiece &piece = ExactPieceAt(type, t);
    const TRational polynomial = ExactPolynomial(piece, t);
    if (!HasExponential(type, piece)) {
        return {polynomial, polynomial};
    }
    // e^x <= 1 is enclosed to within about 2^m·(2·terms + 4) units of
    // 10^-places (m <= 9 halvings, under 100 terms): 10^-(decimals + 8)
    // places leave it below 10^-decimals, a0 < 1 too.
    const int places = std::max(decimals, 0) + 8;
    const TFixedInterval e = TypeKExponential(t, places);
    const TRational a0 = TRational::FromText(kTypeKA0.text, '.');
    const TBigInt scale = TBigInt::PowerOfTen(places);
    return {polynomial + a0 * TRational(e.low, scale), polynomial + a0 * TRational(e.high, scale)};
}

TcEnclosure TcExactSlope(TcType type, const TRational &t, int decimals) {
    const TPiece &piece = ExactPieceAt(type, t);
    const TRational polynomial = ExactDerivative(piece, t);
    if (!HasExponential(type, piece)) {
        return {polynomial, polynomial};
    }
    // d/dt a0·e^x = g·e^x with g = 2·a0·a1·(t − a2), |g| < 0.04 over the
    // range: the places of TcExactEmf suffice.
    const int places = std::max(decimals, 0) + 8;
    const TFixedInterval e = TypeKExponential(t, places);
    const TRational g = TRational(2) * TRational::FromText(kTypeKA0.text, '.') *
                        TRational::FromText(kTypeKA1.text, '.') *
                        (t - TRational::FromText(kTypeKA2.text, '.'));
    const TBigInt scale = TBigInt::PowerOfTen(places);
    TRational low = polynomial + g * TRational(e.low, scale);
    TRational high = polynomial + g * TRational(e.high, scale);
    if (g.Sign() < 0) {
        std::swap(low, high);
    }
    return {low, high};
}

} // namespace kelvaro
