// The floating-point environment the carrier arithmetic relies on, set for a stretch of
// engine work whatever the caller's thread holds: a library built with fast-math may have
// turned on flush-to-zero, and a thread may start with the x87 at 53-bit precision.
#pragma once

#include <cstdint>

namespace engine {

// x87 with its 64-bit significand and round to nearest, SSE with round to nearest and
// gradual underflow (neither flush-to-zero nor denormals-are-zero), every exception masked.
// Holds for the object's lifetime on the thread that made it; the caller's control words
// and exception flags are back afterwards, so that no flag of the caller reaches a fault
// watch inside and none raised inside reaches the caller. Objects nest.
class FloatEnvironment {
 public:
  FloatEnvironment();
  ~FloatEnvironment();
  FloatEnvironment(const FloatEnvironment&) = delete;
  FloatEnvironment& operator=(const FloatEnvironment&) = delete;

 private:
  std::uint16_t x87Control_;
  std::uint16_t x87Status_;
  std::uint32_t mxcsr_;
};

// The control words the engine computes with.
inline constexpr std::uint16_t kX87Control = 0x037F;  // extended precision, nearest, masked
inline constexpr std::uint32_t kMxcsr = 0x1F80;       // nearest, masked, no FTZ or DAZ

}  // namespace engine
