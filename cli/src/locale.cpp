#include "kelvaro/cli/commands.h"

#include <clocale>
#include <cstring>
#include <string>

namespace kelvaro::cli {

TSeparators SystemSeparators() {
    TSeparators separators;
    const char *current = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const std::lconv *conventions = std::localeconv();
        if (std::strlen(conventions->decimal_point) == 1) {
            separators.decimal = conventions->decimal_point[0];
        }
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    return separators;
}

} // namespace kelvaro::cli
