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

// exp(x) in double precision for |x| <= 700, within a relative 3.1 2^-53 of the true value;
// the result is a normal double.
double CheapExp(double x);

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

  // Newton steps on the cheap charge balance from root; false when they cannot run or do
  // not settle. width: about how far from the root a pass can still be undecided here.
  // Keeps the exponentials of the last step as an anchor: Decide forms those at levels next
  // to it without evaluating them.
  bool RefineRoot(double& root, double& width);

  // True when no acceptor's exponential in the exact pass can reach 1e4 at a level of at
  // least `level`.
  bool AcceptorsTameAbove(double level) const;

 private:
  struct Anchor {
    bool valid = false;
    double level = 0;
    double donors[2] = {};  // exp(u) at the level
    double acceptors[2] = {};
    double holes = 0;
    double electrons = 0;
    double donorError[2] = {};  // the error bound of u at the level
    double acceptorError[2] = {};
    double holesError = 0;
    double electronsError = 0;
  };

  bool Balance(double ef, double& balance, double& slope, double& spread, Anchor& at) const;
  PassOutcome DecideNear(double t) const;

  struct Species {
    double level;
    double n;
  };
  Species donors_[2] = {};
  Species acceptors_[2] = {};
  int donorCount_ = 0;
  int acceptorCount_ = 0;
  double c_ = 0;  // ElemCharge / kT
  double ev_ = 0;
  double ec_ = 0;
  double nv_ = 0;
  double nc_ = 0;
  bool monotone_ = false;
  Anchor anchor_;
};

}  // namespace engine
