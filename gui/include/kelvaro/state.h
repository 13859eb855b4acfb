// The program's state at the window's edge: the selected sensor type and the
// number format. The window's handlers read them and pass them to the core,
// which keeps no state of its own. Both live for the whole process and are
// used on the user-interface thread only.
#pragma once

#include "kelvaro/numtext.h"

#include <cstdint>
#include <string_view>

namespace kelvaro {

// The selected sensor type as its nominal resistance R0 in ohms; 0 until
// the type field is first read. Written only by the window's type handler.
// A name kept from the legacy program: see the glossary in docs/ARCHITECTURE.md.
extern std::int32_t PtTyp;

// The process-wide number format, "." and "," until SetNumberFormat fills it.
const NumberFormatSettings &NumberFormat() noexcept;

// Fills the process-wide number format from the regional settings' texts,
// as NumberFormatFrom reads them.
//   SetNumberFormat(",", ".")   -> decimal ",", thousands "."
//   SetNumberFormat("", "'")    -> decimal ".", thousands "'"
void SetNumberFormat(std::string_view decimalSeparator,
                     std::string_view thousandSeparator) noexcept;

} // namespace kelvaro
