#include "kelvaro/cli/lines.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kelvaro::cli {

namespace {

bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

// The first character from `from` on that is no blank or tab, or the end.
std::size_t SkipBlanks(std::string_view text, std::size_t from) noexcept {
    while (from < text.size() && IsBlank(text[from])) {
        ++from;
    }
    return from;
}

// The first blank or tab from `from` on, or the end. A logger's fields are
// long and their gaps short, so this one looks at eight characters at a
// time: a byte of the word XORed with ' ' (or '\t') is zero where the text
// has one, and the lowest zero byte is the first (its borrow changes only
// bytes above it).
std::size_t FindBlank(std::string_view text, std::size_t from) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101;
        constexpr std::uint64_t kHighBits = kOnes * 0x80;
        for (; from + 8 <= text.size(); from += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + from, 8);
            const std::uint64_t blanks = word ^ (kOnes * ' ');
            const std::uint64_t tabs = word ^ (kOnes * '\t');
            const std::uint64_t zeros =
                (((blanks - kOnes) & ~blanks) | ((tabs - kOnes) & ~tabs)) & kHighBits;
            if (zeros != 0) {
                return from + static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
            }
        }
    }
    while (from < text.size() && !IsBlank(text[from])) {
        ++from;
    }
    return from;
}

// The fields of a line split at runs of the characters `is` accepts, one
// after another.
template <typename IsSeparator> class TRunFields {
public:
    TRunFields(std::string_view line, IsSeparator is) : line_(line), is_(is) {}

    // The next field, or nullopt after the last.
    std::optional<std::string_view> Next() noexcept {
        while (at_ < line_.size() && is_(line_[at_])) {
            ++at_;
        }
        if (at_ == line_.size()) {
            return std::nullopt;
        }
        const std::size_t begin = at_;
        while (at_ < line_.size() && !is_(line_[at_])) {
            ++at_;
        }
        return line_.substr(begin, at_ - begin);
    }

private:
    std::string_view line_;
    IsSeparator is_;
    std::size_t at_ = 0;
};

// The length of the well-formed UTF-8 sequence for a code point from
// U+00A0 on at the start of text, or 0.
std::size_t PrintableUtf8(std::string_view text) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) {
        // U+0080..U+009F are C1 controls, U+00AD the soft hyphen.
        return lead == 0xC2 && (byte(1) < 0xA0 || byte(1) == 0xAD) ? 0 : 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
        const bool overlong = lead == 0xE0 && byte(1) < 0xA0;
        const bool surrogate = lead == 0xED && byte(1) >= 0xA0;
        const unsigned point = (lead & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
        const bool invisible = (point >= 0x200B && point <= 0x200F) ||
                               (point >= 0x202A && point <= 0x202E) ||
                               (point >= 0x2060 && point <= 0x206F) || point == 0xFEFF;
        return overlong || surrogate || invisible ? 0 : 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
        const bool overlong = lead == 0xF0 && byte(1) < 0x90;
        const bool beyond = lead == 0xF4 && byte(1) >= 0x90;
        return overlong || beyond ? 0 : 4;
    }
    return 0;
}

// FieldOf for CSV: a field that begins with a quote runs to the quote
// that closes it ("" inside stands for one quote), and is given without
// its quotes. What follows a closing quote up to the delimiter is kept
// with it, quotes included, so such a field reads as no number.
std::optional<std::string_view> QuotedFieldOf(std::string_view line, std::size_t column,
                                              char delimiter) noexcept {
    std::size_t at = 0;
    for (std::size_t i = 1;; ++i) {
        std::size_t begin = at;
        std::size_t end = at;
        bool cleanQuote = false;
        if (at < line.size() && line[at] == '"') {
            std::size_t q = at + 1;
            while (q < line.size()) {
                if (line[q] == '"') {
                    if (q + 1 < line.size() && line[q + 1] == '"') {
                        q += 2;
                        continue;
                    }
                    break;
                }
                ++q;
            }
            // q is the closing quote, or the line's end for an open one.
            const std::size_t after = q < line.size() ? q + 1 : q;
            end = line.find(delimiter, after);
            end = end == std::string_view::npos ? line.size() : end;
            cleanQuote = q < line.size() && end == after;
            if (cleanQuote) {
                begin = at + 1;
            }
            if (i == column) {
                return cleanQuote ? line.substr(begin, q - begin) : line.substr(at, end - at);
            }
        } else {
            end = line.find(delimiter, at);
            end = end == std::string_view::npos ? line.size() : end;
            if (i == column) {
                return line.substr(begin, end - begin);
            }
        }
        if (end >= line.size()) {
            return std::nullopt;
        }
        at = end + 1;
    }
}

} // namespace

std::optional<std::string_view> FieldOf(std::string_view line, std::size_t column,
                                        char delimiter) noexcept {
    if (column == 0) {
        return std::nullopt;
    }
    if (delimiter == kBlankRuns) {
        char appended = ' ';
        return FieldOf(line, column, delimiter, appended);
    }
    if (delimiter == ',' || delimiter == ';') {
        return QuotedFieldOf(line, column, delimiter);
    }
    std::size_t begin = 0;
    for (std::size_t i = 1; i < column; ++i) {
        const std::size_t next = line.find(delimiter, begin);
        if (next == std::string_view::npos) {
            return std::nullopt;
        }
        begin = next + 1;
    }
    const std::size_t end = line.find(delimiter, begin);
    return line.substr(begin, end == std::string_view::npos ? line.size() - begin : end - begin);
}

std::optional<std::string_view> FieldOf(std::string_view line, std::size_t column, char delimiter,
                                        char &appended) noexcept {
    if (delimiter != kBlankRuns) {
        appended = delimiter;
        return FieldOf(line, column, delimiter);
    }
    // The first field's end is the appended delimiter when a field follows.
    appended = ' ';
    std::optional<std::string_view> field;
    std::size_t at = SkipBlanks(line, 0);
    for (std::size_t i = 1; at < line.size(); ++i) {
        const std::size_t end = FindBlank(line, at);
        if (i == column) {
            field = line.substr(at, end - at);
        }
        at = SkipBlanks(line, end);
        if (i == 1 && at < line.size()) {
            appended = line[end];
        }
        if (i >= column) {
            break;
        }
    }
    return field;
}

bool QuoteOpenAfter(std::string_view text, char delimiter, bool open) noexcept {
    if (delimiter != ',' && delimiter != ';') {
        return false;
    }
    // From quote to quote: a quote opens a field only at the field's start;
    // the quote that closes one is followed by anything but another quote.
    std::size_t at = 0;
    while (at < text.size()) {
        const auto *quote =
            static_cast<const char *>(std::memchr(text.data() + at, '"', text.size() - at));
        if (quote == nullptr) {
            break;
        }
        const auto q = static_cast<std::size_t>(quote - text.data());
        if (open) {
            if (q + 1 < text.size() && text[q + 1] == '"') {
                at = q + 2;
                continue;
            }
            open = false;
        } else if (q == 0 || text[q - 1] == delimiter || text[q - 1] == '\n') {
            open = true;
        }
        at = q + 1;
    }
    return open;
}

char AppendedDelimiter(std::string_view line, char delimiter) noexcept {
    char appended = delimiter;
    static_cast<void>(FieldOf(line, 0, delimiter, appended));
    return appended;
}

std::optional<TPointTexts> PointTexts(std::string_view line) noexcept {
    TRunFields fields(line, [](char c) { return IsBlank(c) || c == ';'; });
    const auto temperature = fields.Next();
    const auto resistance = fields.Next();
    const auto uTemperature = fields.Next();
    const auto uResistance = fields.Next();
    if (!resistance || fields.Next()) {
        return std::nullopt;
    }
    return TPointTexts{*temperature, *resistance, uTemperature.value_or(std::string_view()),
                       uResistance.value_or(std::string_view())};
}

bool IsBlankLine(std::string_view line) noexcept {
    return SkipBlanks(line, 0) == line.size();
}

std::string ShownText(std::string_view text, std::size_t limit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < text.size() && characters < limit) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? PrintableUtf8(text.substr(i)) : 0;
                   length > 0) {
            shown.append(text.substr(i, length));
            i += length;
        } else {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0xF];
            ++i;
        }
        ++characters;
    }
    if (i < text.size()) {
        shown += "...";
    }
    return shown;
}

bool TBlockLines::Next() noexcept {
    if (rest_.empty()) {
        return false;
    }
    const auto *end = static_cast<const char *>(std::memchr(rest_.data(), '\n', rest_.size()));
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(end - rest_.data()) : rest_.size();
    copy_ = rest_.substr(0, length);
    rest_.remove_prefix(end != nullptr ? length + 1 : length);
    ++number_;
    carriageReturn_ = !copy_.empty() && copy_.back() == '\r';
    if (carriageReturn_) {
        copy_.remove_suffix(1);
    }
    line_ = copy_;
    if (startsInput_ && number_ == 1 && line_.substr(0, 3) == "\xEF\xBB\xBF") {
        line_.remove_prefix(3);
    }
    return true;
}

bool TLineReader::Fill() {
    if (ended_) {
        return false;
    }
    if (buffer_.size() - end_ < kReadSize) {
        // The partial line left moves to the front; a line longer than the
        // buffer makes it grow.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        if (buffer_.size() - end_ < kReadSize) {
            buffer_.resize(std::max(2 * buffer_.size(), end_ + kReadSize));
        }
    }
    // What the stream has at hand (a file's rest, a pipe's contents), or
    // else one character, which waits for more: a line typed on a terminal
    // is converted, or reported, as soon as it is entered.
    const std::streamsize atHand = in_.rdbuf()->in_avail();
    if (atHand <= 0 && beforeWait_) {
        beforeWait_();
    }
    auto size = static_cast<std::streamsize>(kReadSize);
    size = std::min(size, std::max(atHand, std::streamsize{1}));
    errno = 0;
    in_.read(buffer_.data() + end_, size);
    end_ += static_cast<std::size_t>(in_.gcount());
    if (in_.bad()) {
        errorNumber_ = errno;
        ended_ = true;
    } else if (!in_) {
        ended_ = true; // the end of the input
    }
    return true;
}

std::size_t TLineReader::WholeLine() {
    std::size_t searched = 0; // from begin_, which Fill may move
    for (;;) {
        const char *from = buffer_.data() + begin_ + searched;
        const std::size_t size = end_ - begin_ - searched;
        if (const auto *end = static_cast<const char *>(std::memchr(from, '\n', size))) {
            return static_cast<std::size_t>(end - buffer_.data()) + 1;
        }
        searched = end_ - begin_;
        if (!Fill()) {
            // A partial line after a read error is not given.
            return end_ > begin_ && !in_.bad() ? end_ : 0;
        }
    }
}

bool TLineReader::Next() {
    const std::size_t end = WholeLine();
    if (end == 0) {
        return false;
    }
    lines_ = TBlockLines(std::string_view(buffer_.data() + begin_, end - begin_), number_ == 0);
    lines_.Next();
    begin_ = end;
    ++number_;
    return true;
}

bool TLineReader::NextBlock(std::string &block) {
    std::size_t end = WholeLine();
    if (end == 0) {
        return false;
    }
    // Every whole line read so far, and the last line at the end.
    if (ended_ && !in_.bad()) {
        end = end_;
    } else if (const std::size_t last = std::string_view(buffer_).substr(0, end_).rfind('\n');
               last != std::string_view::npos && last >= end) {
        end = last + 1;
    }
    block.assign(buffer_.data() + begin_, end - begin_);
    begin_ = end;
    ++number_; // marks the start of the input as given
    return true;
}

} // namespace kelvaro::cli
