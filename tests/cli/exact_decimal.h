// Exact decimal arithmetic for the expected values of the command line's
// tests: every number is an integer of any size times 10^-scale, so sums
// and products of decimal inputs and decimal coefficients are exact, and
// rounding them is done on their digits. Independent of the code under
// test: no floating point anywhere.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::test {

// The value is the sign times the limbs' integer times 10^-scale_: -200.1 is negative, limbs
// {2001}, scale 1. Limbs are in base 10^9, least significant first. Between operations there is at
// least one limb, no zero limb on top unless it is the only one, and zero is not negative; Compare
// and IsZero rely on this form, and Normalize restores it.
class TDecimal {
public:
    TDecimal() = default;

    // "-200.1", "3.9083e-3", "+25"; throws for anything else.
    static TDecimal Parse(std::string_view text) {
        TDecimal d;
        std::size_t i = 0;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            d.negative_ = text[i++] == '-';
        }
        std::string digits;
        int scale = 0;
        bool point = false;
        for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
            if (text[i] == '.') {
                point = true;
            } else if (text[i] >= '0' && text[i] <= '9') {
                digits += text[i];
                // Only digits after the point add to the scale, so "3.9083" is collected as 39083
                // with scale 4.
                scale += point ? 1 : 0;
            } else {
                throw std::invalid_argument(std::string(text));
            }
        }
        if (i < text.size()) {
            // The exponent is taken off the scale: "3.9083e-3" ends with 39083 and scale 4 + 3 =
            // 7.
            scale -= std::stoi(std::string(text.substr(i + 1)));
        }
        // A negative scale is turned into trailing zeros: "1e3" becomes 1000 with scale 0, so a
        // parsed number's scale is never below zero.
        for (; scale < 0; ++scale) {
            digits += '0';
        }
        d.scale_ = scale;
        d.limbs_ = FromDigits(digits.empty() ? "0" : digits);
        d.Normalize();
        return d;
    }

    // Works on sign and magnitude after bringing both to one scale, which is why the operands are
    // copies. With unlike signs the smaller magnitude is taken from the larger, as Sub requires,
    // and the larger one's sign stays: 1.5 + -0.25 becomes 150 - 25 = 125 at scale 2. Equal
    // magnitudes give zero, whose sign Normalize clears.
    friend TDecimal operator+(TDecimal a, TDecimal b) {
        Align(a, b);
        TDecimal r;
        r.scale_ = a.scale_;
        if (a.negative_ == b.negative_) {
            r.limbs_ = Add(a.limbs_, b.limbs_);
            r.negative_ = a.negative_;
        } else if (Compare(a.limbs_, b.limbs_) >= 0) {
            r.limbs_ = Sub(a.limbs_, b.limbs_);
            r.negative_ = a.negative_;
        } else {
            r.limbs_ = Sub(b.limbs_, a.limbs_);
            r.negative_ = b.negative_;
        }
        r.Normalize();
        return r;
    }
    friend TDecimal operator-(const TDecimal &a, TDecimal b) {
        b.negative_ = !b.negative_;
        // Flipping the sign of a zero would leave a negative zero, which Normalize takes back.
        b.Normalize();
        return a + b;
    }
    // Long multiplication limb by limb. The scales add up: 0.5 · 0.25 is 5 · 25 = 125 at scale 1 +
    // 2 = 3. Nothing is rounded, so the scale grows with each product.
    friend TDecimal operator*(const TDecimal &a, const TDecimal &b) {
        TDecimal r;
        r.scale_ = a.scale_ + b.scale_;
        r.negative_ = a.negative_ != b.negative_;
        r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
        for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
            std::uint64_t carry = 0;
            // The loop goes on past b's last limb until the carry is stored; the result was sized
            // for both operands together, so there is room.
            for (std::size_t j = 0; j < b.limbs_.size() || carry != 0; ++j) {
                std::uint64_t cur = r.limbs_[i + j] + carry;
                if (j < b.limbs_.size()) {
                    // No overflow is possible: a product of two limbs plus an old limb and a
                    // carry, each at most 10^9 - 1, is at most 10^18 - 1.
                    cur += std::uint64_t{a.limbs_[i]} * b.limbs_[j];
                }
                r.limbs_[i + j] = static_cast<std::uint32_t>(cur % kBase);
                carry = cur / kBase;
            }
        }
        r.Normalize();
        return r;
    }
    // Comparing through the exact difference makes the scale irrelevant, so 1.5 and 1.50 are
    // equal.
    friend bool operator<(TDecimal a, TDecimal b) { return (a - b).Sign() < 0; }
    friend bool operator<=(TDecimal a, TDecimal b) { return (a - b).Sign() <= 0; }

    int Sign() const { return IsZero() ? 0 : negative_ ? -1 : 1; }

    // Rounded half away from zero to `decimals` digits after the point,
    // with "." and without the sign of a zero result.
    std::string Rounded(int decimals) const {
        std::string digits = ToDigits(limbs_);
        int scale = scale_;
        for (; scale < decimals; ++scale) {
            digits += '0';
        }
        const int cut = scale - decimals; // digits to drop
        // Leaves at least one digit ahead of those to be dropped: 0.004 to two decimals has digits
        // "4" and cut 1, so it becomes "04" and keeps "0".
        while (static_cast<int>(digits.size()) <= cut) {
            digits.insert(digits.begin(), '0');
        }
        // The first dropped digit alone decides, since a 5 or more there means at least half. The
        // digits are a magnitude, so this rounds away from zero for both signs: 1.005 to two
        // decimals gives 1.01, and -0.5 to none gives -1.
        const bool up = cut > 0 && digits[digits.size() - static_cast<std::size_t>(cut)] >= '5';
        digits.resize(digits.size() - static_cast<std::size_t>(cut));
        if (up) {
            // Carries through trailing nines and adds a new leading digit if all were nines: 9.995
            // to two decimals goes from "999" to "1000", that is 10.00.
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9') {
                digits[--i] = '0';
            }
            if (i == 0) {
                digits.insert(digits.begin(), '1');
            } else {
                ++digits[i - 1];
            }
        }
        // Makes sure a digit stands before the point: "5" with two decimals becomes "005" and then
        // 0.05.
        while (static_cast<int>(digits.size()) <= decimals) {
            digits.insert(digits.begin(), '0');
        }
        std::string text = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
        // Drops leading zeros but keeps the last digit even when it is zero.
        const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
        text.erase(0, first);
        if (decimals > 0) {
            text += '.' + digits.substr(digits.size() - static_cast<std::size_t>(decimals));
        }
        // Zero is judged after rounding, so -0.004 to two decimals gives "0.00" without a minus.
        const bool zero = digits.find_first_not_of('0') == std::string::npos;
        return (negative_ && !zero ? "-" : "") + text;
    }

private:
    // A power of ten, so that limbs and decimal digits convert by cutting groups of nine, with no
    // division of the whole number. Each limb fits 32 bits and a product of two fits 64.
    static constexpr std::uint32_t kBase = 1000000000;

    // Cuts groups of nine from the right, so only the top limb may be shorter: "12345678901"
    // becomes {345678901, 12}. The text must not be empty, or there would be no limb at all; zero
    // limbs on top are removed.
    static std::vector<std::uint32_t> FromDigits(const std::string &digits) {
        std::vector<std::uint32_t> limbs;
        for (std::size_t end = digits.size(); end > 0; end -= std::min<std::size_t>(end, 9)) {
            const std::size_t begin = end >= 9 ? end - 9 : 0;
            limbs.push_back(
                static_cast<std::uint32_t>(std::stoul(digits.substr(begin, end - begin))));
        }
        while (limbs.size() > 1 && limbs.back() == 0) {
            limbs.pop_back();
        }
        return limbs;
    }
    // Limbs below the top one are padded to nine digits, otherwise their leading zeros would
    // vanish: {5, 1} is "1000000005", not "15".
    static std::string ToDigits(const std::vector<std::uint32_t> &limbs) {
        std::string digits = std::to_string(limbs.back());
        for (std::size_t i = limbs.size() - 1; i-- > 0;) {
            const std::string part = std::to_string(limbs[i]);
            digits += std::string(9 - part.size(), '0') + part;
        }
        return digits;
    }
    // Orders magnitudes only. More limbs means a larger number just because neither operand has a
    // zero limb on top; with equal counts the highest differing limb decides.
    static int Compare(const std::vector<std::uint32_t> &a, const std::vector<std::uint32_t> &b) {
        if (a.size() != b.size()) {
            return a.size() < b.size() ? -1 : 1;
        }
        for (std::size_t i = a.size(); i-- > 0;) {
            if (a[i] != b[i]) {
                return a[i] < b[i] ? -1 : 1;
            }
        }
        return 0;
    }
    static std::vector<std::uint32_t> Add(const std::vector<std::uint32_t> &a,
                                          const std::vector<std::uint32_t> &b) {
        std::vector<std::uint32_t> r;
        std::uint64_t carry = 0;
        // Runs one step further when a carry is left over: {999999999} + {1} gives {0, 1}.
        for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
            const std::uint64_t cur = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
            r.push_back(static_cast<std::uint32_t>(cur % kBase));
            carry = cur / kBase;
        }
        return r;
    }
    // a - b for a >= b.
    static std::vector<std::uint32_t> Sub(const std::vector<std::uint32_t> &a,
                                          const std::vector<std::uint32_t> &b) {
        std::vector<std::uint32_t> r;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Signed, so that a limb too small to subtract from shows as a negative number and
            // borrows from the next: {0, 1} - {1} gives {999999999, 0}. The zero limb on top is
            // left for the caller's Normalize.
            std::int64_t cur = std::int64_t{a[i]} - borrow - (i < b.size() ? b[i] : 0);
            borrow = cur < 0 ? 1 : 0;
            r.push_back(static_cast<std::uint32_t>(cur + (borrow != 0 ? kBase : 0)));
        }
        return r;
    }
    // Gives both the larger scale.
    static void Align(TDecimal &a, TDecimal &b) {
        // The references only choose which operand to rewrite; a and b keep their places, which
        // matters to the subtraction that follows.
        TDecimal &finer = a.scale_ < b.scale_ ? b : a;
        TDecimal &coarser = a.scale_ < b.scale_ ? a : b;
        if (coarser.scale_ < finer.scale_) {
            std::string digits = ToDigits(coarser.limbs_);
            // Each appended zero multiplies by ten and the scale rises to match, so the value
            // stays the same: 1.5 next to 0.25 turns from 15 at scale 1 into 150 at scale 2.
            digits.append(static_cast<std::size_t>(finer.scale_ - coarser.scale_), '0');
            coarser.limbs_ = FromDigits(digits);
            coarser.scale_ = finer.scale_;
        }
    }
    bool IsZero() const { return limbs_.size() == 1 && limbs_[0] == 0; }
    void Normalize() {
        while (limbs_.size() > 1 && limbs_.back() == 0) {
            limbs_.pop_back();
        }
        if (limbs_.empty()) {
            limbs_.push_back(0);
        }
        if (IsZero()) {
            negative_ = false;
        }
    }

    bool negative_ = false;
    // Digits after the point. Trailing zeros are not removed, so equal values may have different
    // scales.
    int scale_ = 0;
    // The braces make one limb holding 0, not an empty vector, so a default TDecimal is already a
    // valid zero.
    std::vector<std::uint32_t> limbs_{0};
};

// A decimal from its text, in short.
inline TDecimal D(const std::string &text) {
    return TDecimal::Parse(text);
}

// A curve with decimal coefficients, evaluated exactly.
struct TExactCurve {
    TDecimal r0 = TDecimal::Parse("100");
    TDecimal a = TDecimal::Parse("3.9083e-3");
    TDecimal b = TDecimal::Parse("-5.775e-7");
    TDecimal c = TDecimal::Parse("-4.183e-12");

    // Gives r0 · (1 + a·t + b·t²), with c·(t - 100)·t³ added inside the brackets below zero only.
    // At -200 with the default coefficients the sum is 1 - 0.78166 - 0.0231 - 0.0100392 =
    // 0.1852008, so the result is 18.52008 ohms.
    TDecimal Resistance(const TDecimal &t) const {
        const TDecimal one = TDecimal::Parse("1");
        TDecimal p = one + a * t + b * t * t;
        if (t.Sign() < 0) {
            p = p + c * (t - TDecimal::Parse("100")) * t * t * t;
        }
        return r0 * p;
    }

    // The temperature at which the curve gives r, rounded half away from
    // zero to `decimals` digits: the k whose half-unit boundaries bracket
    // the root, found by bisection with exact comparisons.
    std::string Temperature(const TDecimal &r, int decimals) const {
        std::string unit = "1e-" + std::to_string(decimals);
        const TDecimal u = TDecimal::Parse(unit);
        const TDecimal half = TDecimal::Parse("0.5");
        // The curve rises through r0 at 0 °C, so a resistance above r0 means a root above zero.
        // This settles the tie rule before the root is known.
        const bool positive = r0 < r;
        // Largest k whose lower boundary (k - 1/2)·u lies below the root
        // (at it, for a positive root: a tie goes away from zero).
        std::int64_t lo = -300;
        // The limits are whole degrees, scaled below to units of the last decimal. The root has to
        // lie between them, since lo itself is never tested. The width of 1200 · 10^decimals fits
        // 64 bits for up to 15 decimals.
        std::int64_t hi = 900;
        for (int i = 0; i < decimals; ++i) {
            lo *= 10;
            hi *= 10;
        }
        while (lo < hi) {
            // Rounded up, so that mid is above lo. Rounded down, mid would equal lo once the two
            // are neighbours, and lo = mid would loop forever.
            const std::int64_t mid = lo + (hi - lo + 1) / 2;
            const TDecimal boundary = (TDecimal::Parse(std::to_string(mid)) - half) * u;
            const TDecimal at = Resistance(boundary);
            // With one decimal, a root of exactly 10.05 meets the lower boundary of k = 101 and
            // counts, giving 10.1. For -10.05 the boundary of k = -100 is met but does not count,
            // so k = -101 gives -10.1.
            if (positive ? at <= r : at < r) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        // The product is already a whole number of units, so Rounded only formats it here.
        return (TDecimal::Parse(std::to_string(lo)) * u).Rounded(decimals);
    }

    // The same for any number of decimals: the rounded root found digit by
    // digit from the hundreds down, each digit the largest whose lower
    // half-unit boundary the root still reaches.
    std::string TemperatureDigits(const TDecimal &r, int decimals) const {
        const TDecimal u = TDecimal::Parse("1e-" + std::to_string(decimals));
        const TDecimal half = TDecimal::Parse("0.5");
        const auto above = [&](const TDecimal &k) { // k in units of u
            const TDecimal boundary = (k - half) * u;
            const TDecimal at = Resistance(boundary);
            // The boundary's own sign can stand in for the root's, because the tie matters only
            // when the two are equal. It is never zero, as k is whole and half a unit is taken
            // off.
            return boundary.Sign() > 0 ? at <= r : at < r;
        };
        // Starts at -1000 °C, below any root expected here, and from there k only moves up. As a
        // TDecimal it has no size limit, unlike the 64-bit bounds in Temperature.
        TDecimal k = TDecimal::Parse("-1000e" + std::to_string(decimals));
        for (int place = decimals + 3; place >= 0; --place) {
            const TDecimal step = TDecimal::Parse("1e" + std::to_string(place));
            // Steps while the root still reaches the next boundary, then passes to a step ten
            // times smaller. For a root of 25.37 and one decimal, k goes from -10000 to 0, 200,
            // 250 and 254, whose boundary is 25.35; 255 would need 25.45, so the result is 25.4.
            while (above(k + step)) {
                k = k + step;
            }
        }
        return (k * u).Rounded(decimals);
    }
};

} // namespace kelvaro::test
