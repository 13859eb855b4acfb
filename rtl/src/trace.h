// Internal to the run-time shell: the trace hook that tests install.
#pragma once

#include "kelvaro/modules.h"

namespace kelvaro::rtl::detail {

void Trace(const TraceEvent &event) noexcept;

} // namespace kelvaro::rtl::detail
