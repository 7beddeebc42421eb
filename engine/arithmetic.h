// x87 extended precision and the arithmetic errors of a command.
#pragma once

#include <cfloat>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine {

// What the rows depend on besides the environment that FloatEnvironment sets: every double
// operation rounded once to 53 bits in SSE (an x87 holding doubles in its registers would
// round twice), long double the x87's 80-bit format, and subnormals in both.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round each operation to a double");
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53);
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "the carrier arithmetic needs the x87 80-bit long double");
static_assert(std::numeric_limits<double>::has_denorm == std::denorm_present &&
              std::numeric_limits<long double>::has_denorm == std::denorm_present);
#if defined(__FAST_MATH__)
#error "fast-math breaks the exact carrier arithmetic"
#endif

enum class ArithmeticFault { InvalidOperation, DivisionByZero, Overflow };

// An invalid operation, a division by zero or an overflow that abandons the current command.
class ArithmeticError : public std::runtime_error {
 public:
  explicit ArithmeticError(ArithmeticFault fault);
  // The same fault met while solving at a temperature (K), which the message names as a
  // row shows it: "浮動小数点数のオーバーフロー（温度 123.4 K）".
  ArithmeticError(ArithmeticFault fault, double temperature);
  ArithmeticFault fault() const { return fault_; }
  std::optional<double> temperature() const { return temperature_; }
  // This error as met at a temperature: itself when it names one already.
  ArithmeticError AtTemperature(double temperature) const;

 private:
  ArithmeticFault fault_;
  std::optional<double> temperature_;
};

// A temperature (K) with one decimal, as its row shows it.
std::string TemperatureText(double temperature);

// The functions below compute in the thread's environment as it is; the engine's entry points
// (the sweep, the solver, the run's inputs, the number texts) set FloatEnvironment first.

// Rounds an extended value to the double it is stored as; a finite value beyond the
// double range is an overflow. Underflow gives 0 or a subnormal silently.
double StoreDouble(long double value);

// Watches the floating-point exception flags over a stretch of arithmetic.
class FaultWatch {
 public:
  FaultWatch();  // clears the invalid, division-by-zero and overflow flags
  bool Raised() const;
  // Clears the flags and throws the ArithmeticError of the one raised, if any.
  void ThrowIfRaised() const;
};

// The same test without a watch: for code that keeps the flags clear as it goes.
void ThrowIfFaultRaised();

// exp(x) correctly rounded to the 64-bit significand (round to nearest even). An argument
// beyond the extended range gives +infinity or 0; no floating-point flag is left raised.
long double ExpExtended(long double x);

// The same value from a slow, plainly correct path (quadruple precision rounded once).
long double ExpExtendedReference(long double x);

// value x 10^exponent, applying 10^(m mod 32), then 10^(32 ((m div 32) mod 16)), then
// 10^(512 (m div 512)) as correctly rounded extended factors, m = |exponent|; each product
// or quotient is rounded to extended precision.
long double ScaleByPowerOfTen(long double value, int exponent);

}  // namespace engine
