// The line reader of kelvaro-cli's --column and fit on arbitrary bytes.
// The first byte chooses the column (low 3 bits, 0 included) and the
// delimiter (blank runs, ',', ';', tab or the next byte); the rest is the
// input, read line by line. Besides the sanitizers it checks: a field lies
// inside its line and holds no separator unless it was quoted, a point's two fields are
// non-empty and hold no separator, and a shown text has no byte a terminal
// would obey and stays within its length.
#include "fuzz_support.h"
#include "kelvaro/cli/lines.h"

#include <sstream>
#include <string>
#include <string_view>

using namespace kelvaro;
using namespace kelvaro::cli;

namespace {

bool Inside(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

void CheckShown(std::string_view text) {
    const std::string shown = ShownText(text);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        fuzz::Check(c >= 0x20 && c != 0x7F, "a control byte shown");
        if (c == 0xC2 && i + 1 < shown.size()) {
            fuzz::Check(static_cast<unsigned char>(shown[i + 1]) >= 0xA0, "a C1 control shown");
        }
    }
    fuzz::Check(shown.size() <= 60 * 4 + 3, "a shown text too long");
    fuzz::Check(text.size() > 60 || shown.find("...") == std::string::npos ||
                    text.find("...") != std::string_view::npos,
                "a short text cut");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t column = data[0] & 7;
    const char delimiters[] = {kBlankRuns, ',', ';', '\t'};
    const std::size_t choice = (data[0] >> 3) & 7;
    const char delimiter =
        choice < 4 ? delimiters[choice] : static_cast<char>(size > 1 ? data[1] : 0);
    std::istringstream in(std::string(reinterpret_cast<const char *>(data + 1), size - 1));
    TLineReader lines(in);
    std::size_t count = 0;
    while (lines.Next()) {
        fuzz::Check(lines.Number() == ++count, "lines miscounted");
        const std::string_view line = lines.Line();
        fuzz::Check(line.find('\n') == std::string_view::npos, "a line holds a line end");
        if (const auto field = FieldOf(line, column, delimiter)) {
            fuzz::Check(column > 0 && Inside(*field, line), "a field outside its line");
            if (delimiter == kBlankRuns) {
                fuzz::Check(!field->empty() && field->find_first_of(" \t") == field->npos,
                            "a blank in a field");
            } else {
                // Only a quoted CSV field may hold its delimiter: a clean one
                // is given without its quotes, an open one with them.
                const bool quoted = (delimiter == ',' || delimiter == ';') &&
                                    ((field->data() > line.data() && field->data()[-1] == '"') ||
                                     field->starts_with('"'));
                fuzz::Check(quoted || field->find(delimiter) == std::string_view::npos,
                            "a delimiter in a field");
            }
        }
        const char appended = AppendedDelimiter(line, delimiter);
        fuzz::Check(delimiter == kBlankRuns ? appended == ' ' || appended == '\t'
                                            : appended == delimiter,
                    "a wrong delimiter appended");
        if (const auto point = PointTexts(line)) {
            for (const std::string_view text : {point->temperature, point->resistance}) {
                fuzz::Check(!text.empty() && Inside(text, line) &&
                                text.find_first_of(" \t;") == std::string_view::npos,
                            "a bad point field");
            }
        }
        CheckShown(line);
    }
    fuzz::Check(!lines.Failed(), "a string stream failed");
    return 0;
}
