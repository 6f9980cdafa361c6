#pragma once
// Whether the tests, and so the programs they run, are built under
// AddressSanitizer, which maps far more address space than the program
// itself uses: an address-space limit cannot stand for a memory limit there.

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
