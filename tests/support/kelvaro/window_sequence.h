// The worked sequence of the calculator window as the C++ tests read it from
// tests/support/window_sequence.txt (the table explains its columns).
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaro::test {

struct SequenceStep {
    struct AfterKey {
        std::string rout, tout, status;
    };
    std::string name;
    std::string action; // shown, activate, over, append, nachri
    std::string field;  // a control name, or empty
    std::string keys;
    std::array<std::string, 5> texts; // PTtyp, T, R, Rout, Tout
    std::string status;
    std::int32_t ptTyp = 0;
    std::vector<AfterKey> afterKeys; // empty, or one per key
};

namespace detail {
inline std::string Trim(const std::string &text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

inline std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> cells;
    std::stringstream stream(text);
    std::string cell;
    while (std::getline(stream, cell, separator)) {
        cells.push_back(Trim(cell));
    }
    if (!text.empty() && text.back() == separator) {
        cells.emplace_back();
    }
    return cells;
}
} // namespace detail

// Reads the table at `path`; throws std::runtime_error on a malformed row.
inline std::vector<SequenceStep> ReadSequence(const std::string &path) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<SequenceStep> steps;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::vector<std::string> cells = detail::Split(line, '|');
        if (cells.size() != 12) {
            throw std::runtime_error("not 12 cells: " + line);
        }
        SequenceStep step;
        step.name = cells[0];
        step.action = cells[1];
        step.field = cells[2];
        step.keys = cells[3];
        for (std::size_t i = 0; i < 5; ++i) {
            step.texts[i] = cells[4 + i];
        }
        step.status = cells[9];
        step.ptTyp = std::stoi(cells[10]);
        if (!cells[11].empty()) {
            for (const std::string &key : detail::Split(cells[11], ';')) {
                const std::vector<std::string> parts = detail::Split(key, '/');
                if (parts.size() != 3) {
                    throw std::runtime_error("not Rout/Tout/status: " + key);
                }
                step.afterKeys.push_back({parts[0], parts[1], parts[2]});
            }
            if (step.afterKeys.size() != step.keys.size()) {
                throw std::runtime_error("not one state per key: " + line);
            }
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

} // namespace kelvaro::test
