// The Hall factor of mixed scattering and the transport of a solved temperature.
#include "analysis/transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(Transport, HallFactorGoesFromLatticeToImpurityScattering) {
  EXPECT_DOUBLE_EQ(analysis::ScatteringHallFactor(1000, 1000), 3 * std::numbers::pi / 8);
  EXPECT_NEAR(analysis::ScatteringHallFactor(1, 1000), 315 * std::numbers::pi / 512, 1e-3);
  // Equal rates: halfway.
  EXPECT_NEAR(analysis::ScatteringHallFactor(500, 1000),
              (3 * std::numbers::pi / 8 + 315 * std::numbers::pi / 512) / 2, 1e-12);
}

// Electrons and holes in equal numbers with equal mobilities cancel in R_H; holes alone give
// r / (q p).
TEST(Transport, TwoCarriersWeighByTheirMobilitiesSquared) {
  engine::CalcState s;
  s.Material = engine::MaterialValue::Silicon;
  s.Temp = 300;
  s.Pt = 1e21;  // 1e15 cm^-3
  s.NA1Ionized = 1e21;
  const analysis::Transport holes = analysis::TransportAt(s, {.value = 1.2});
  const double q = 1.602176634e-19;
  EXPECT_NEAR(holes.hallCoefficient * q * 1e15, 1.2, 1e-9);
  EXPECT_NEAR(holes.resistivity * q * 1e15 * holes.holeMobility, 1, 1e-12);
  s.Nt = 1e21;
  const analysis::Transport both = analysis::TransportAt(s, {});
  const double n = 1e15, mn = both.electronMobility, mp = both.holeMobility;
  EXPECT_NEAR(both.hallCoefficient, (n * mp * mp - n * mn * mn) / (q * std::pow(n * (mn + mp), 2)),
              1e-9 * std::fabs(both.hallCoefficient));
  EXPECT_LT(both.hallCoefficient, 0);  // electrons are the faster
}

}  // namespace
