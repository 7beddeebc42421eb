// A cheap double-precision evaluation of one bisection pass, with a proved bound on its
// distance from the exact extended-precision pass.
#pragma once

#include "engine/calc_state.h"

namespace engine {

// What the exact pass at a Fermi level decides, as far as the cheap evaluation is sure.
enum class PassOutcome {
  Uncertain,  // only the exact pass can tell
  Raise,      // no stop; the positive charge is the larger: Ef goes up
  Lower,      // no stop; the negative charge is at least as large: Ef goes down
};

// exp(x + tail) in double precision for |x| <= 700 and |tail| <= 2^-43, within a relative
// 3.1 2^-53 of the true value; the result is a normal double.
double CheapExp(double x, double tail = 0);

// exp(x) in extended precision for |x| <= 700, within a relative 2^-62.
long double CloseExp(long double x);

class CertifiedPass {
 public:
  // Takes what stays fixed over a temperature: the levels, Nv, Nc and the concentrations
  // in the record, and kT as the exact pass forms it. False when a value lies outside the
  // range where the bound is proved; then no pass may be decided here.
  bool Prepare(const CalcState& s, long double kT);

  // Raise or Lower only when the exact pass at ef would certainly miss the stop test, move
  // the Fermi level that way and raise no arithmetic fault.
  PassOutcome Decide(double ef) const;

  // True when every term of the exact pass is monotone in the Fermi level (no negative
  // concentration): then a decision at two levels holds for every level between them.
  bool Monotone() const { return monotone_; }

  // The root of the charge balance near root, false when it cannot be found or does not
  // settle. width: about how far from the root a pass can still be undecided here. Keeps
  // the imbalance next to a level near the root as a quadratic, an anchor: Decide takes it
  // at levels next to that one without evaluating an exponential, and the root comes from
  // it. Where no anchor can be formed, Newton steps on the cheap balance find the root.
  bool RefineRoot(double& root, double& width);

  // True when no acceptor's exponential in the exact pass can reach 1e4 at a level of at
  // least `level`.
  bool AcceptorsTameAbove(double level) const;

 private:
  // u = (from - to) q / kT in extended precision, as near the true value as the exact
  // pass's; and the same split into a double and the rest.
  struct Argument {
    double hi;
    double lo;
  };
  long double ExtendedArgument(double from, double to) const;
  Argument SplitArgument(double from, double to) const;

  // The imbalance next to a level as a quadratic in t = (level - Ef) q / kT, with the bound
  // of its distance from the exact pass's. Only valid is set up front: Expand writes the
  // rest before it sets valid, and a pass object is made every temperature.
  struct Anchor {
    bool valid = false;
    double level;
    double d0hi;  // the imbalance at the level, in two parts
    double d0lo;
    double d1;         // its first derivative in t
    double d2;         // half its second
    double threshold;  // the stop imbalance and the margin, short of its part in |d|
  };

  bool RefineCheaply(double& root, double& width);
  bool Balance(double ef, double& balance, double& slope, double& spread, bool& unsaturated) const;
  bool Expand(double level, Anchor& at) const;
  PassOutcome DecideNear(double t) const;
  PassOutcome DecideFar(double ef) const;

  struct Species {
    double level;
    double n;
  };
  // Read only below the counts, which Prepare fills them to.
  Species donors_[2];
  Species acceptors_[2];
  int donorCount_ = 0;
  int acceptorCount_ = 0;
  double c_ = 0;    // ElemCharge / kT
  double kTq_ = 0;  // about 1 / c, for the Newton steps
  long double cExtended_ = 0;
  double ev_ = 0;
  double ec_ = 0;
  double nv_ = 0;
  double nc_ = 0;
  bool monotone_ = false;
  Anchor anchor_;
};

}  // namespace engine
