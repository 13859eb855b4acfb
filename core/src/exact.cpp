#include "kelvaro/exact.h"

#include <algorithm>
#include <utility>

namespace kelvaro {

TBigInt::TBigInt(std::int64_t value) {
    negative_ = value < 0;
    std::uint64_t magnitude =
        negative_ ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    while (magnitude != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(magnitude % kBase));
        magnitude /= kBase;
    }
}

TBigInt TBigInt::FromDigits(std::string_view digits) {
    TBigInt r;
    for (std::size_t end = digits.size(); end > 0;) {
        const std::size_t begin = end >= 9 ? end - 9 : 0;
        std::uint32_t limb = 0;
        for (std::size_t i = begin; i < end; ++i) {
            limb = limb * 10 + static_cast<std::uint32_t>(digits[i] - '0');
        }
        r.limbs_.push_back(limb);
        end = begin;
    }
    r.Trim();
    return r;
}

TBigInt TBigInt::PowerOfTen(int exponent) {
    TBigInt r;
    r.limbs_.assign(static_cast<std::size_t>(exponent / 9), 0);
    std::uint32_t top = 1;
    for (int i = 0; i < exponent % 9; ++i) {
        top *= 10;
    }
    r.limbs_.push_back(top);
    return r;
}

std::string TBigInt::MagnitudeDigits() const {
    if (limbs_.empty()) {
        return "0";
    }
    std::string digits = std::to_string(limbs_.back());
    for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(limbs_[i]);
        digits.append(9 - part.size(), '0');
        digits += part;
    }
    return digits;
}

void TBigInt::Trim() noexcept {
    while (!limbs_.empty() && limbs_.back() == 0) {
        limbs_.pop_back();
    }
    if (limbs_.empty()) {
        negative_ = false;
    }
}

int TBigInt::CompareMagnitude(const std::vector<std::uint32_t> &a,
                              const std::vector<std::uint32_t> &b) noexcept {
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

std::vector<std::uint32_t> TBigInt::AddMagnitude(const std::vector<std::uint32_t> &a,
                                                 const std::vector<std::uint32_t> &b) {
    std::vector<std::uint32_t> r;
    r.reserve(std::max(a.size(), b.size()) + 1);
    std::uint32_t carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
        std::uint32_t cur = carry + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
        carry = cur >= kBase ? 1 : 0;
        r.push_back(cur - carry * kBase);
    }
    return r;
}

std::vector<std::uint32_t> TBigInt::SubtractMagnitude(const std::vector<std::uint32_t> &a,
                                                      const std::vector<std::uint32_t> &b) {
    std::vector<std::uint32_t> r;
    r.reserve(a.size());
    std::uint32_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint32_t take = borrow + (i < b.size() ? b[i] : 0);
        borrow = a[i] < take ? 1 : 0;
        r.push_back(a[i] + borrow * kBase - take);
    }
    return r;
}

TBigInt operator+(const TBigInt &a, const TBigInt &b) {
    TBigInt r;
    if (a.negative_ == b.negative_) {
        r.limbs_ = TBigInt::AddMagnitude(a.limbs_, b.limbs_);
        r.negative_ = a.negative_;
    } else if (TBigInt::CompareMagnitude(a.limbs_, b.limbs_) >= 0) {
        r.limbs_ = TBigInt::SubtractMagnitude(a.limbs_, b.limbs_);
        r.negative_ = a.negative_;
    } else {
        r.limbs_ = TBigInt::SubtractMagnitude(b.limbs_, a.limbs_);
        r.negative_ = b.negative_;
    }
    r.Trim();
    return r;
}

TBigInt operator-(const TBigInt &a, const TBigInt &b) {
    TBigInt negated = b;
    negated.negative_ = !b.negative_;
    negated.Trim();
    return a + negated;
}

TBigInt operator*(const TBigInt &a, const TBigInt &b) {
    TBigInt r;
    if (a.limbs_.empty() || b.limbs_.empty()) {
        return r;
    }
    r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.limbs_.size() || carry != 0; ++j) {
            std::uint64_t cur = r.limbs_[i + j] + carry;
            if (j < b.limbs_.size()) {
                cur += std::uint64_t{a.limbs_[i]} * b.limbs_[j];
            }
            r.limbs_[i + j] = static_cast<std::uint32_t>(cur % TBigInt::kBase);
            carry = cur / TBigInt::kBase;
        }
    }
    r.negative_ = a.negative_ != b.negative_;
    r.Trim();
    return r;
}

int Compare(const TBigInt &a, const TBigInt &b) noexcept {
    if (a.Sign() != b.Sign()) {
        return a.Sign() < b.Sign() ? -1 : 1;
    }
    const int magnitude = TBigInt::CompareMagnitude(a.limbs_, b.limbs_);
    return a.negative_ ? -magnitude : magnitude;
}

TBigInt FloorDivide(const TBigInt &a, const TBigInt &b) {
    // Decimal long division: the quotient's digits from the highest, each
    // by repeated subtraction of b times its power of ten.
    TBigInt rest = a;
    TBigInt quotient;
    const int shift =
        static_cast<int>(a.MagnitudeDigits().size()) - static_cast<int>(b.MagnitudeDigits().size());
    for (int p = std::max(shift, 0); p >= 0; --p) {
        const TBigInt power = TBigInt::PowerOfTen(p);
        const TBigInt part = b * power;
        while (Compare(rest, part) >= 0) {
            rest = rest - part;
            quotient = quotient + power;
        }
    }
    return quotient;
}

TBigInt TBigInt::Half() const {
    TBigInt r = *this;
    std::uint64_t rest = 0;
    for (std::size_t i = r.limbs_.size(); i-- > 0;) {
        const std::uint64_t cur = rest * kBase + r.limbs_[i];
        r.limbs_[i] = static_cast<std::uint32_t>(cur / 2);
        rest = cur % 2;
    }
    r.Trim();
    if (negative_ && rest != 0) {
        r = r - TBigInt(1);
    }
    return r;
}

namespace {

// The parts of a strict number text.
struct TDecimalParts {
    bool negative = false;
    std::string digits; // integer and fraction digits, leading zeros removed
    long exponent = 0;  // of the last digit
};

TDecimalParts PartsOf(std::string_view text, char separator) {
    TDecimalParts parts;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        parts.negative = text[i++] == '-';
    }
    long fractionDigits = 0;
    bool fraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (!(parts.digits.empty() && c == '0')) {
                parts.digits += c;
            }
            fractionDigits += fraction ? 1 : 0;
        } else if (c == separator) {
            fraction = true;
        } else {
            break;
        }
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool minus = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            minus = text[i++] == '-';
        }
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000L);
        }
        exponent = minus ? -exponent : exponent;
    }
    parts.exponent = exponent - fractionDigits;
    // Trailing zeros only move the exponent.
    while (!parts.digits.empty() && parts.digits.back() == '0') {
        parts.digits.pop_back();
        ++parts.exponent;
    }
    return parts;
}

TRational FromParts(bool negative, std::string_view digits, long exponent) {
    TBigInt n = TBigInt::FromDigits(digits);
    if (negative) {
        n = TBigInt(0) - n;
    }
    if (exponent >= 0) {
        return {n * TBigInt::PowerOfTen(static_cast<int>(exponent))};
    }
    return {n, TBigInt::PowerOfTen(static_cast<int>(-exponent))};
}

} // namespace

TRational TRational::FromText(std::string_view text, char separator) {
    const TDecimalParts parts = PartsOf(text, separator);
    return FromParts(parts.negative, parts.digits, parts.digits.empty() ? 0 : parts.exponent);
}

TDecimalBounds DecimalBounds(std::string_view text, char separator, int kept) {
    const TDecimalParts parts = PartsOf(text, separator);
    if (parts.digits.empty()) {
        return {};
    }
    const long count = static_cast<long>(parts.digits.size());
    const long leading = parts.exponent + count - 1; // exponent of the first digit
    const long lowest = std::max(leading - kept + 1, -static_cast<long>(kept) - 20);
    if (parts.exponent >= lowest) {
        const TRational value = FromParts(parts.negative, parts.digits, parts.exponent);
        return {value, value, true};
    }
    const long keep = std::max(leading - lowest + 1, 0L);
    TRational low = FromParts(false, std::string_view(parts.digits).substr(0, keep), lowest);
    TRational high = low + FromParts(false, "1", lowest);
    if (parts.negative) {
        low.num = TBigInt(0) - low.num;
        high.num = TBigInt(0) - high.num;
        std::swap(low, high);
    }
    return {low, high, false};
}

TRational operator+(const TRational &a, const TRational &b) {
    if (a.den == b.den) {
        return {a.num + b.num, a.den};
    }
    return {a.num * b.den + b.num * a.den, a.den * b.den};
}

TRational operator-(const TRational &a, const TRational &b) {
    if (a.den == b.den) {
        return {a.num - b.num, a.den};
    }
    return {a.num * b.den - b.num * a.den, a.den * b.den};
}

TRational operator*(const TRational &a, const TRational &b) {
    return {a.num * b.num, a.den * b.den};
}

int Compare(const TRational &a, const TRational &b) {
    return Compare(a.num * b.den, b.num * a.den);
}

TBigInt RoundedScaled(const TRational &value, int decimals) {
    // floor((2·|num|·10^d + den) / (2·den)), with the sign put back.
    const TBigInt twice = value.num.Abs() * TBigInt::PowerOfTen(decimals) * TBigInt(2);
    const TBigInt k = FloorDivide(twice + value.den, value.den * TBigInt(2));
    return value.num.Sign() < 0 ? TBigInt(0) - k : k;
}

std::string ScaledText(const TBigInt &n, int decimals, char separator) {
    std::string digits = n.MagnitudeDigits();
    if (static_cast<int>(digits.size()) <= decimals) {
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    }
    if (decimals > 0) {
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, separator);
    }
    return n.Sign() < 0 ? "-" + digits : digits;
}

} // namespace kelvaro
