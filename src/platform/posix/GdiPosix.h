#pragma once
// What the POSIX graphics emulation holds, for tests that check that every
// object made is released.
#include <cstddef>

std::size_t GdiLiveObjectCount();
