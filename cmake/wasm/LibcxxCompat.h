// Included before every source file of the WebAssembly build (cmake/Wasm.cmake).
// Debian's emscripten 3.1.6 comes with the C++ library of LLVM 13, which
// lacks a few C++20 algorithms the sources use; this supplies them, in
// their standard form, for as long as that library does not. Newer
// libraries have them and skip this.
#pragma once

#ifdef __cplusplus
#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
#include <algorithm>
#include <functional>
#include <iterator>
#include <ranges>

namespace std::ranges {

// std::ranges::equal on two sized ranges, with the default predicate.
struct VelmoraEqual {
  template <typename First, typename Second>
  constexpr bool operator()(First&& first, Second&& second) const {
    return std::equal(std::ranges::begin(first), std::ranges::end(first), std::ranges::begin(second),
                      std::ranges::end(second));
  }
};
inline constexpr VelmoraEqual equal{};

}  // namespace std::ranges
#endif
#endif
