#include "kelvaro/cli/textout.h"

#include "float_to_chars.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace kelvaro::cli {

bool TFileSink::Write(std::string_view data) {
    errno = 0;
    // The blocks are large; stdio's own buffer only adds a copy.
    if (std::fwrite(data.data(), 1, data.size(), file_) == data.size() && std::fflush(file_) == 0) {
        return true;
    }
    errorNumber_ = errno;
    return false;
}

bool TStringSink::Write(std::string_view data) {
    text_.append(data);
    return true;
}

TOutBuffer::TOutBuffer(TSink &sink) : sink_(sink), buffer_(kBlockSize) {}

TOutBuffer::~TOutBuffer() {
    // A sink that throws (out of memory) has its exception already on its
    // way when the buffer is left by one; the rest is dropped.
    try {
        Flush();
    } catch (...) {
        failed_ = true;
    }
}

void TOutBuffer::Append(std::string_view text) {
    while (!text.empty()) {
        const std::size_t room = kBlockSize - used_;
        if (room == 0) {
            Flush();
            continue;
        }
        const std::size_t n = std::min(room, text.size());
        std::memcpy(buffer_.data() + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

bool TOutBuffer::Flush() {
    if (used_ > 0 && !failed_) {
        failed_ = !sink_.Write(std::string_view(buffer_.data(), used_));
    }
    used_ = 0;
    return !failed_;
}

namespace {

// Digits rounded from the exact binary value, for values the integer path
// cannot hold; the separator and the sign of zero as WriteRounded's.
std::size_t WriteBinaryValue(Extended value, int decimals, char separator, char *out) {
    char text[kMaxNumberText];
    std::to_chars_result result{};
    if (IsFinite(value) && Abs(value) < 1e40_x) {
        result = FloatToChars(text, text + sizeof text, ToLongDouble(value),
                              std::chars_format::fixed, decimals);
    } else {
        result = FloatToChars(text, text + sizeof text, ToLongDouble(value));
    }
    const std::size_t length = static_cast<std::size_t>(result.ptr - text);
    std::size_t from = 0;
    if (text[0] == '-' &&
        std::all_of(text + 1, text + length, [](char c) { return c == '0' || c == '.'; })) {
        from = 1;
    }
    std::size_t n = 0;
    for (std::size_t i = from; i < length; ++i) {
        out[n++] = text[i] == '.' ? separator : text[i];
    }
    return n;
}

// WriteRounded's whole number: value times 10^decimals rounded half away
// from zero, a value within 2^-56 of its magnitude below a halfway point
// taken as that point; false where the product reaches 2^52 (or for NaN).
// The exact arithmetic's RoundedScaled (exact.h) rounds a rational with no
// such tolerance.
bool RoundedScaledNearHalfway(Extended value, int decimals, std::int64_t &n) noexcept {
    const Extended scaled =
        Abs(value) * static_cast<Extended>(PowerOfTen(std::clamp(decimals, 0, 18)));
    constexpr Extended kKnownFraction = 0x1p52_x;
    if (!(scaled < kKnownFraction)) { // NaN too
        return false;
    }
    // Nearest whole number, then up when what is left lies at or within the
    // tolerance below one half; both steps are exact in extended.
    auto k = static_cast<std::int64_t>(RoundToInt64(scaled));
    const Extended rest = scaled - static_cast<Extended>(k);
    if (rest >= 0.5_x - scaled * 0x1p-56) {
        ++k;
    }
    n = value < 0 ? -k : k;
    return true;
}

} // namespace

std::size_t WriteRounded(Extended value, int decimals, char separator, char *out) {
    decimals = std::clamp(decimals, 0, 18);
    std::int64_t n = 0;
    if (!RoundedScaledNearHalfway(value, decimals, n)) {
        return WriteBinaryValue(value, decimals, separator, out);
    }
    return WriteScaled(n, decimals, separator, out);
}

std::size_t WriteScaled(std::int64_t n, int decimals, char separator, char *out) {
    // "00" to "99", for two digits at a time.
    static constexpr auto kPairs = [] {
        std::array<char, 200> pairs{};
        for (std::size_t i = 0; i < 100; ++i) {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();
    decimals = std::clamp(decimals, 0, 18);
    const bool negative = n < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(n) : n;
    // The digits from the right, at least one more than the decimals.
    char digits[24];
    char *const end = digits + sizeof digits;
    char *first = end;
    while (magnitude >= 100) {
        first -= 2;
        std::memcpy(first, kPairs.data() + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        first -= 2;
        std::memcpy(first, kPairs.data() + 2 * magnitude, 2);
    } else {
        *--first = static_cast<char>('0' + magnitude);
    }
    while (end - first < decimals + 1) {
        *--first = '0';
    }
    const auto whole = static_cast<std::size_t>(end - first - decimals);
    std::size_t length = 0;
    if (negative) {
        out[length++] = '-';
    }
    std::memcpy(out + length, first, whole);
    length += whole;
    if (decimals > 0) {
        out[length++] = separator;
        std::memcpy(out + length, first + whole, static_cast<std::size_t>(decimals));
        length += static_cast<std::size_t>(decimals);
    }
    return length;
}

std::string_view TResultText::Window(Extended value) {
    const double shown = static_cast<double>(value);
    if (!windowKnown_ || shown != windowValue_) {
        windowValue_ = shown;
        windowKnown_ = true;
        text_ = NumberToFixedText(shown, kResultPrecision, kResultDecimals, format_);
    }
    return text_;
}

bool TResultText::DecideAnew(Extended scaled, Extended uncertainty, bool negative,
                             std::int64_t &n) noexcept {
    if (!(scaled + uncertainty < 0x1p62_x)) { // NaN too
        return false;
    }
    const std::int64_t k = RoundToInt64(scaled);
    const Extended rest = scaled - static_cast<Extended>(k); // exact
    if (!(Abs(rest) + uncertainty < Extended{0.5})) {
        return false;
    }
    decidedMagnitude_ = k;
    decidedMagnitudeX_ = static_cast<Extended>(k);
    n = negative ? -k : k;
    return true;
}

int ResultWidth(std::string_view header, int digits, bool window, Extended largest,
                bool signedValues) {
    int width = 10;
    if (!window) {
        int integerDigits = 1;
        for (Extended limit = 10.0_x; Abs(largest) >= limit && integerDigits < 40;
             limit *= 10.0_x) {
            ++integerDigits;
        }
        width = (signedValues ? 1 : 0) + integerDigits + (digits > 0 ? 1 + digits : 0);
    }
    return std::max(width, static_cast<int>(header.size()));
}

TRowWriter::TRowWriter(TOutBuffer &out, std::vector<TColumn> columns, bool csv, char fieldSeparator)
    : out_(out), columns_(std::move(columns)), csv_(csv), fieldSeparator_(fieldSeparator) {}

void TRowWriter::WriteHeader() {
    for (const TColumn &column : columns_) {
        Field(column.header);
    }
    EndRow();
}

void TRowWriter::Field(std::string_view text) {
    const TColumn &column = columns_[std::min(column_, columns_.size() - 1)];
    if (csv_) {
        if (column_ > 0) {
            out_.Append(fieldSeparator_);
        }
    } else {
        std::size_t blanks = column_ > 0 ? pendingBlanks_ + 2 : 0;
        const std::size_t width = static_cast<std::size_t>(column.width);
        const std::size_t pad = text.size() < width ? width - text.size() : 0;
        if (column.leftAligned) {
            pendingBlanks_ = pad;
        } else {
            blanks += pad;
            pendingBlanks_ = 0;
        }
        char *p = out_.Reserve(blanks);
        std::memset(p, ' ', blanks);
        out_.Commit(blanks);
    }
    out_.Append(text);
    ++column_;
}

void TRowWriter::EndRow() {
    out_.Append('\n');
    column_ = 0;
    pendingBlanks_ = 0;
}

} // namespace kelvaro::cli
