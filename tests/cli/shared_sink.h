// Output and reports into one text, as a terminal or a log shared by
// standard output and standard error receives them: the tests that check
// that each report comes after the rows before it write both here.
#pragma once

#include "kelvaro/cli/textout.h"

#include <sstream>
#include <string_view>

namespace kelvaro::test {

class TSharedSink final : public cli::TSink {
public:
    explicit TSharedSink(std::ostringstream &text) : text_(text) {}
    bool Write(std::string_view data) override {
        text_ << data;
        return true;
    }

private:
    std::ostringstream &text_;
};

} // namespace kelvaro::test
