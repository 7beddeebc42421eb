#include "analysis/model_solver.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_roots.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "analysis/fermi_dirac_integral.h"
#include "analysis/gsl_errors.h"
#include "analysis/gsl_objects.h"
#include "analysis/ionisation_lowering.h"
#include "engine/arithmetic.h"
#include "engine/band_lines.h"
#include "engine/exact_solver.h"

namespace analysis {
namespace {

using engine::CalcState;

struct Charges {
  double donors = 0;     // ionised, m^-3
  double acceptors = 0;  // ionised, m^-3
  double electrons = 0;
  double holes = 0;
  double nd[2] = {};
  double na[2] = {};

  double Positive() const { return donors + holes; }
  double Negative() const { return electrons + acceptors; }
  // Falls as the Fermi level rises.
  double Balance() const { return Positive() - Negative(); }
  double Largest() const { return std::max({donors, acceptors, electrons, holes}); }
};

// ln(1 + e^y), for every y.
double Softplus(double y) { return y > 0 ? y + std::log1p(std::exp(-y)) : std::log1p(std::exp(y)); }

// ln(e^a + e^b); -infinity stands for no term.
double LogSum(double a, double b) {
  if (a < b) std::swap(a, b);
  if (b == -HUGE_VAL) return a;
  return a + std::log1p(std::exp(b - a));
}

const double kLn2 = std::log(2.0);
const double kLn4 = std::log(4.0);

// The four charge terms as functions of the Fermi level at one temperature. The ionisation
// formulas are the model's: degeneracy 2 for donors, 4 for acceptors.
class Neutrality {
 public:
  Neutrality(const CalcState& s, bool fermiDirac)
      : kT_(s.BoltzmannK * s.Temp / s.ElemCharge),
        ec_(s.Ec),
        ev_(s.Ev),
        levelD_{s.ED1, s.ED2},
        levelA_{s.EA1, s.EA2},
        nd_{s.ND1, s.ND2},
        na_{s.NA1, s.NA2},
        nc_(s.Nc),
        nv_(s.Nv),
        lnNc_(std::log(s.Nc)),
        lnNv_(std::log(s.Nv)),
        fermiDirac_(fermiDirac) {}

  double ThermalEnergy() const { return kT_; }

  Charges At(double ef) const {
    Charges c;
    for (int i = 0; i < 2; ++i) {
      c.nd[i] = nd_[i] == 0 ? 0 : nd_[i] / (1 + 2 * std::exp((ef - levelD_[i]) / kT_));
      c.na[i] = na_[i] == 0 ? 0 : na_[i] / (1 + 4 * std::exp((levelA_[i] - ef) / kT_));
    }
    c.donors = c.nd[0] + c.nd[1];
    c.acceptors = c.na[0] + c.na[1];
    c.electrons = nc_ * Occupancy((ef - ec_) / kT_);
    c.holes = nv_ * Occupancy((ev_ - ef) / kT_);
    return c;
  }

  // ln(positive charge / negative charge): it falls as the Fermi level rises and has the
  // balance's sign, but stays finite at any trial level, however far past a band edge, where
  // Boltzmann's exp((Ef - Ec)/kT) leaves the double range (heavy doping at low temperature
  // puts the root above Ec, and the bracket widens past it by electronvolts). A negative
  // concentration (a file may hold one) counts on the other side.
  double LogRatio(double ef) const {
    double positive = lnNv_ + LogOccupancy((ev_ - ef) / kT_);
    double negative = lnNc_ + LogOccupancy((ef - ec_) / kT_);
    const auto add = [&](double concentration, double logIonised) {
      if (concentration == 0) return;
      double& side = concentration > 0 ? positive : negative;
      side = LogSum(side, std::log(std::fabs(concentration)) + logIonised);
    };
    for (int i = 0; i < 2; ++i) {
      add(nd_[i], -Softplus((ef - levelD_[i]) / kT_ + kLn2));
      add(-na_[i], -Softplus((levelA_[i] - ef) / kT_ + kLn4));
    }
    return positive - negative;
  }

 private:
  double Occupancy(double eta) const { return fermiDirac_ ? FermiDiracHalf(eta) : std::exp(eta); }
  // Below eta = -40, F1/2(eta) = e^eta (1 - e^eta / 2^(3/2) + ...) is e^eta to the last bit.
  double LogOccupancy(double eta) const {
    return fermiDirac_ && eta > -40 ? std::log(FermiDiracHalf(eta)) : eta;
  }

  double kT_;  // eV
  double ec_, ev_;
  double levelD_[2], levelA_[2];
  double nd_[2], na_[2];
  double nc_, nv_;
  double lnNc_, lnNv_;
  bool fermiDirac_;
};

bool MeetsTolerance(const Charges& c) {
  return std::isfinite(c.Largest()) && std::fabs(c.Balance()) <= kNeutralityTolerance * c.Largest();
}

// Where neutrality is met the log ratio is about the relative imbalance, at most the tolerance:
// levels well beyond this need not have their charges evaluated.
constexpr double kNearRoot = 1e3 * kNeutralityTolerance;

// The log ratio as GSL's callback sees it, remembering the last levels evaluated: Brent asks
// again for the ends of the bracket it is given, and its root is the level it evaluated last.
class Evaluations {
 public:
  explicit Evaluations(const Neutrality& f) : f_(f) {}

  double LogRatio(double ef) { return Find(ef).logRatio; }

  // Whether the charges at the level meet neutrality within the tolerance.
  bool Met(double ef) {
    Entry& e = Find(ef);
    if (!(std::fabs(e.logRatio) <= kNearRoot)) return false;
    if (!e.charged) {
      e.charges = f_.At(ef);
      e.charged = true;
    }
    return MeetsTolerance(e.charges);
  }

  static double LogRatio(double ef, void* self) {
    return static_cast<Evaluations*>(self)->LogRatio(ef);
  }

 private:
  struct Entry {
    bool valid = false;
    double ef = 0;
    double logRatio = 0;
    bool charged = false;
    Charges charges;
  };

  Entry& Find(double ef) {
    for (Entry& e : kept_) {
      if (e.valid && e.ef == ef) return e;
    }
    Entry& e = kept_[next_];
    next_ = (next_ + 1) % kKept;
    e = Entry{
        .valid = true, .ef = ef, .logRatio = f_.LogRatio(ef), .charged = false, .charges = {}};
    return e;
  }

  static constexpr int kKept = 3;
  const Neutrality& f_;
  Entry kept_[kKept];
  int next_ = 0;
};

constexpr int kMaxIterations = static_cast<int>(engine::kMaxPasses);
constexpr int kMaxWidenings = 80;

[[noreturn]] void NotFinite() { throw engine::ArithmeticError(engine::ArithmeticFault::Overflow); }

// A bracket [lo, hi] with a positive balance at lo and a negative one at hi, grown from the
// guess outward; or a level where the balance meets the tolerance already.
struct Bracket {
  double lo = 0;
  double hi = 0;
  bool met = false;
  double root = 0;
};

Bracket Enclose(Evaluations& f, double guess, double width) {
  Bracket b{guess - width, guess + width};
  double ratioLo = f.LogRatio(b.lo);
  double ratioHi = f.LogRatio(b.hi);
  for (int i = 0; i < kMaxWidenings; ++i) {
    if (std::isnan(ratioLo) || std::isnan(ratioHi)) NotFinite();
    for (const double ef : {b.lo, b.hi}) {
      if (f.Met(ef)) {
        b.met = true;
        b.root = ef;
        return b;
      }
    }
    if (ratioLo > 0 && ratioHi < 0) return b;
    width *= 4;
    if (ratioHi >= 0) {  // the root lies above
      b.lo = b.hi;
      ratioLo = ratioHi;
      b.hi = b.lo + width;
      ratioHi = f.LogRatio(b.hi);
    } else {  // below
      b.hi = b.lo;
      ratioHi = ratioLo;
      b.lo = b.hi - width;
      ratioLo = f.LogRatio(b.lo);
    }
  }
  NotFinite();
}

}  // namespace

void ModelSolver::Solve(CalcState& s) const {
  SilenceGslErrorHandler();
  engine::SetBandGap(s);
  {
    // The levels from the lowered energies; the record keeps the energies as given.
    CalcState levels = s;
    if (s.Model.loweredIonisation) LowerIonisationEnergies(levels);
    engine::SetBandLevels(levels);
    s.Ec = levels.Ec;
    s.Ev = levels.Ev;
    s.ED1 = levels.ED1;
    s.ED2 = levels.ED2;
    s.EA1 = levels.EA1;
    s.EA2 = levels.EA2;
  }
  s.Nc = engine::ConductionDensityOfStates(s);
  s.Nv = engine::ValenceDensityOfStates(s);
  if (!std::isfinite(s.Eg) || !std::isfinite(s.Nc) || !std::isfinite(s.Nv)) NotFinite();

  const Neutrality neutrality(s, s.Model.statistics == engine::Statistics::FermiDirac);
  Evaluations f(neutrality);
  const double kT = neutrality.ThermalEnergy();
  Bracket bracket = Enclose(f, 0.5 * (s.Ec + s.Ev), 0.5 * (s.Ec - s.Ev) + kT);
  double root = bracket.root;
  int iterations = 0;
  if (!bracket.met) {
    const auto brent = Allocated<GslRootSolver>(gsl_root_fsolver_alloc(gsl_root_fsolver_brent));
    gsl_function function{&Evaluations::LogRatio, &f};
    gsl_root_fsolver_set(brent.get(), &function, bracket.lo, bracket.hi);
    bool met = false;
    // Below the cap while it searches: the cap itself says neutrality was not met.
    while (!met && iterations < kMaxIterations - 1) {
      ++iterations;
      if (gsl_root_fsolver_iterate(brent.get()) != GSL_SUCCESS) NotFinite();
      root = gsl_root_fsolver_root(brent.get());
      bracket.lo = gsl_root_fsolver_x_lower(brent.get());
      bracket.hi = gsl_root_fsolver_x_upper(brent.get());
      // Met, or the best a double Fermi level can do.
      met = f.Met(root) || std::nextafter(bracket.lo, bracket.hi) >= bracket.hi;
    }
    if (!met) iterations = kMaxIterations;
  }
  const Charges c = neutrality.At(root);
  if (!std::isfinite(c.Positive()) || !std::isfinite(c.Negative())) NotFinite();
  s.Ef = root;
  s.Nt = c.electrons;
  s.Pt = c.holes;
  s.ND1Ionized = c.nd[0];
  s.ND2Ionized = c.nd[1];
  s.NA1Ionized = c.na[0];
  s.NA2Ionized = c.na[1];
  s.PositiveCharge = c.Positive();
  s.NegativeCharge = c.Negative();
  s.Imbalance = std::fabs(c.Balance());
  s.Step = bracket.hi - bracket.lo;
  s.Iteration = std::max(iterations, 1);
}

const engine::ITemperatureSolver* SolverFor(const engine::CarrierModel& model) {
  static const ModelSolver solver;
  return model.IsDefault() ? nullptr : &solver;
}

engine::SweepOptions SweepOptionsFor(const engine::CalcState& state) {
  return {.solver = SolverFor(state.Model)};
}

}  // namespace analysis
