// Included before every source of the browser's build. Debian 12's
// Emscripten (3.1.6) ships a libc++ without std::bit_cast, which its clang
// provides as a builtin; newer ones have it and skip this.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From &from) noexcept {
    return __builtin_bit_cast(To, from);
}

} // namespace std
#endif
