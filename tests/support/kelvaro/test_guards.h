// RAII guards that restore Kelvaro's process-wide state after a test: the
// sensor type PtTyp and the number format settings.
#pragma once

#include "kelvaro/numtext.h"
#include "kelvaro/sensor.h"

#include <cstdint>
#include <string>

namespace kelvaro::test {

// Sets PtTyp and restores the previous value afterwards.
class PtTypGuard {
public:
    explicit PtTypGuard(std::int32_t value) : saved_(PtTyp) { PtTyp = value; }
    ~PtTypGuard() { PtTyp = saved_; }
    PtTypGuard(const PtTypGuard &) = delete;
    PtTypGuard &operator=(const PtTypGuard &) = delete;

private:
    std::int32_t saved_;
};

// Sets the decimal separator and restores the previous format afterwards.
class SeparatorGuard {
public:
    explicit SeparatorGuard(char decimal, char thousand = ',') : saved_(NumberFormat()) {
        SetNumberFormat(std::string(1, decimal), std::string(1, thousand));
    }
    ~SeparatorGuard() {
        SetNumberFormat(std::string(1, saved_.decimalSeparator),
                        std::string(1, saved_.thousandSeparator));
    }
    SeparatorGuard(const SeparatorGuard &) = delete;
    SeparatorGuard &operator=(const SeparatorGuard &) = delete;

private:
    NumberFormatSettings saved_;
};

} // namespace kelvaro::test
