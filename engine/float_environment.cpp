#include "engine/float_environment.h"

#if !defined(__x86_64__) || !defined(__SSE2_MATH__)
#error "the carrier arithmetic needs x86-64: x87 extended precision and SSE2 doubles"
#endif

namespace engine {
namespace {

// The x87 status word's exception flags with the stack fault, the error summary and busy.
constexpr std::uint16_t kX87Flags = 0x80FF;

// The layout fnstenv stores in 64-bit mode.
struct X87Environment {
  std::uint16_t control;
  std::uint16_t reserved1;
  std::uint16_t status;
  std::uint16_t reserved2;
  std::uint16_t rest[10];
};
static_assert(sizeof(X87Environment) == 28);

}  // namespace

// The x87 stack is empty across a call, so changing the environment here disturbs no value
// the compiler holds; both members stay out of line for that reason.
__attribute__((noinline)) FloatEnvironment::FloatEnvironment() {
  std::uint16_t control = 0;
  std::uint16_t status = 0;
  std::uint32_t mxcsr = 0;
  asm volatile("fnstcw %0\n\tfnstsw %1\n\tstmxcsr %2" : "=m"(control), "=m"(status), "=m"(mxcsr));
  x87Control_ = control;
  x87Status_ = status;
  mxcsr_ = mxcsr;
  // Flags first: loading a control word with a pending unmasked exception would trap.
  if ((status & kX87Flags) != 0) {
    asm volatile("fnclex");
  }
  if (control != kX87Control) {
    asm volatile("fldcw %0" : : "m"(kX87Control));
  }
  if (mxcsr != kMxcsr) {
    asm volatile("ldmxcsr %0" : : "m"(kMxcsr));
  }
}

__attribute__((noinline)) FloatEnvironment::~FloatEnvironment() {
  if ((x87Status_ & kX87Flags) == 0) {
    asm volatile("fnclex");
    if (x87Control_ != kX87Control) {
      asm volatile("fldcw %0" : : "m"(x87Control_));
    }
  } else {
    // Only a whole environment sets x87 flags.
    X87Environment environment;
    asm volatile("fnstenv %0" : "=m"(environment));
    environment.control = x87Control_;
    environment.status =
        static_cast<std::uint16_t>((environment.status & ~kX87Flags) | (x87Status_ & kX87Flags));
    asm volatile("fldenv %0" : : "m"(environment));
  }
  asm volatile("ldmxcsr %0" : : "m"(mxcsr_));
}

}  // namespace engine
