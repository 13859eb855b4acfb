// The grammar of TextToNumber. Only the exact characters named below are
// accepted; every test is on the byte itself, never through <cctype>, so the
// C locale has no say.
#include "numtext_internal.h"

#include <cstddef>

namespace kelvaro::numtext {

namespace {

// The exponent takes digits only while its value is below this bound, so
// that it stays small however many digits follow.
constexpr std::int32_t kExponentDigitBound = 500;

constexpr bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

class Cursor {
public:
    explicit Cursor(std::string_view text) noexcept : text_(text) {}

    bool AtEnd() const noexcept { return pos_ == text_.size(); }
    char Peek() const noexcept { return AtEnd() ? '\0' : text_[pos_]; }
    std::size_t Position() const noexcept { return pos_; }
    void Advance() noexcept { ++pos_; }
    bool Accept(char c) noexcept {
        if (AtEnd() || text_[pos_] != c) {
            return false;
        }
        ++pos_;
        return true;
    }
    void SkipBlanks() noexcept {
        while (Accept(' ')) {
        }
    }
    std::string_view Digits() noexcept {
        const std::size_t start = pos_;
        while (!AtEnd() && IsDigit(text_[pos_])) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

bool ScanDecimalText(std::string_view text, char separator, DecimalText &parts) noexcept {
    Cursor cursor(text);
    parts = DecimalText{};
    cursor.SkipBlanks();
    if (!cursor.Accept('+')) {
        parts.negative = cursor.Accept('-');
    }
    const std::size_t mantissaStart = cursor.Position();
    parts.integerDigits = cursor.Digits();
    if (cursor.Accept(separator)) {
        parts.fractionDigits = cursor.Digits();
    }
    if (cursor.Position() == mantissaStart) {
        return false;
    }
    if (cursor.Accept('E') || cursor.Accept('e')) {
        bool negativeExponent = false;
        if (!cursor.Accept('+')) {
            negativeExponent = cursor.Accept('-');
        }
        std::int32_t exponent = 0;
        while (exponent < kExponentDigitBound && IsDigit(cursor.Peek())) {
            exponent = exponent * 10 + (cursor.Peek() - '0');
            cursor.Advance();
        }
        parts.exponent = negativeExponent ? -exponent : exponent;
    }
    cursor.SkipBlanks();
    return cursor.AtEnd();
}

} // namespace kelvaro::numtext
