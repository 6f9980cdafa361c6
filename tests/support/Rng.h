#pragma once
// 32-bit random numbers from a fixed rng state, so every run sees the same
// cases.

#include <cstdint>
#include <random>

class Rng {
 public:
  explicit Rng(uint32_t state) : engine_(state) {}
  uint32_t operator()() { return static_cast<uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};
