// Germanium and gallium arsenide runs against values worked out outside the program, and
// silicon runs unchanged whichever way silicon was chosen.
#include "engine/materials.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "engine/calc_state.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/sweep.h"
#include "support/recording_sink.h"
#include "support/test_data.h"

namespace {

struct Row {
  double temp, ef, nt, pt;
  std::string text;
};

// A run as the Run command makes it; the condition preset, if any, fills the fields first.
std::vector<Row> RunRows(engine::CalcState& state, const char* from, const char* to,
                         const engine::ImpurityTexts& fields) {
  engine::NoWindowSteps steps;
  test_support::RecordingSink sink(state);
  const auto notice = engine::PrepareRun(state, {from, to, fields}, steps);
  EXPECT_FALSE(notice.has_value());
  engine::RunSweep(state, sink);
  std::vector<Row> rows;
  for (std::size_t i = 0; i < sink.rows.size(); ++i) {
    const engine::CalcState& at = sink.records[i];
    rows.push_back({at.Temp, at.Ef, at.Nt, at.Pt, sink.rows[i]});
  }
  return rows;
}

// Donor 1 alone at zero concentration: an undoped sample.
engine::ImpurityTexts Undoped() {
  engine::ImpurityTexts t = engine::StartupTexts();
  t.ed1 = "0";
  t.nd1 = "0";
  return t;
}

struct MaterialCase {
  engine::MaterialValue material;
  // Worked out with mpmath at 50 digits from the decimal constants of the model
  // (pi 3.1415, h 6.626e-34, k 1.381e-23, q 1.602e-19, m0 9.109e-31) and the material's row:
  // n_i = sqrt(Nc Nv) exp(-Eg q / 2kT) at 300 K, and at 700 K the intrinsic Fermi level
  // Eg/2 + (3/4)(kT/q) ln(mh / (valleys^(2/3) me)).
  double ni300;
  double intrinsicEf700;
  // Valleys, electron mass per minimum, hole mass (units of m0), for the mass-action law.
  double valleys, me, mh, eg0, alpha, beta;
  // A doped sample: donor 1 and acceptor 1 (meV, cm^-3) whose donors are ionised to within
  // 1 % at 300 K, so that n is ND - NA there.
  const char *ed, *nd, *ea, *na;
  double plateau;  // ND - NA in m^-3
};

const MaterialCase kCases[] = {
    {engine::MaterialValue::Germanium, 1.7145583591072329e19, 0.21743161424698183, 4, 0.22, 0.29,
     0.7437, 4.774e-4, 235, "12", "1e16", "10.4", "1e15", 9e21},
    {engine::MaterialValue::GalliumArsenide, 2134832821701.4038, 0.70117833909672733, 1, 0.067,
     0.47, 1.519, 5.405e-4, 204, "5.8", "1e15", "26", "1e14", 9e20},
    // Wide gaps: n_i of about 1e-8 cm^-3 at 300 K, below the bisection's 1e8 m^-3 stop, so
    // only 700 K tells the intrinsic level; the doped samples hold their nitrogen and silicon
    // donors ionised at 300 K over deep aluminium and magnesium acceptors.
    {engine::MaterialValue::SiliconCarbide, 0.014309439600891692, 1.5623428848031908, 3, 0.39, 1.0,
     3.265, 6.5e-4, 1300, "61", "5e15", "200", "1e15", 4e21},
    {engine::MaterialValue::GalliumNitride, 3.070344425122069e-05, 1.700630620994112, 1, 0.20, 1.5,
     3.510, 9.09e-4, 830, "30", "1e15", "200", "1e14", 9e20},
};

std::string Name(engine::MaterialValue m) { return std::string(engine::MaterialRowOf(m).name); }

// An undoped sample holds n = p = n_i at 300 K; at 700 K its Fermi level lies off mid-gap by
// (3/4) kT ln(mh / me,dos).
TEST(Materials, UndopedSampleIsIntrinsic) {
  for (const MaterialCase& m : kCases) {
    SCOPED_TRACE(Name(m.material));
    engine::CalcState state;
    engine::SelectMaterial(state, m.material);
    const std::vector<Row> at300 = RunRows(state, "300", "300", Undoped());
    ASSERT_EQ(at300.size(), 1u);
    EXPECT_EQ(at300[0].temp, 300.0);
    // The bisection stops once |n - p| is at most 1e8 m^-3.
    EXPECT_NEAR(at300[0].nt, m.ni300, 1e8);
    EXPECT_NEAR(at300[0].pt, m.ni300, 1e8);

    const std::vector<Row> at700 = RunRows(state, "700", "700", Undoped());
    ASSERT_EQ(at700.at(0).temp, 700.0);
    EXPECT_NEAR(at700[0].ef, m.intrinsicEf700, 1e-12);
  }
}

// The model's Nc Nv exp(-Eg/kT), evaluated here in extended precision with the library's
// exponential: the solver's way (n and p from Ef, each from its own exponential) is not used.
long double MassActionProduct(const MaterialCase& m, long double t) {
  const long double k = 1.381e-23L, q = 1.602e-19L, h = 6.626e-34L, m0 = 9.109e-31L;
  const long double pi = 3.1415L;
  const long double eg = m.eg0 - m.alpha * t * t / (t + m.beta);
  const auto dos = [&](long double mass) {
    return std::pow(2 * pi * mass * m0 * k * t / (h * h), 1.5L);
  };
  const long double nc = 2 * m.valleys * dos(m.me);
  const long double nv = 2 * dos(m.mh);
  return nc * nv * std::exp(-eg * q / (k * t));
}

TEST(Materials, DopedSweepObeysMassActionAndSaturatesAtTheNetDoping) {
  for (const MaterialCase& m : kCases) {
    SCOPED_TRACE(Name(m.material));
    engine::CalcState state;
    engine::SelectMaterial(state, m.material);
    state.ConditionType = engine::ConditionTypeValue::OneDonorOneAcceptor;
    state.ConditionChosen = true;
    engine::ImpurityTexts fields =
        engine::PresetTexts(engine::ConditionTypeValue::OneDonorOneAcceptor);
    fields.ed1 = m.ed;
    fields.nd1 = m.nd;
    fields.ea1 = m.ea;
    fields.na1 = m.na;
    const std::vector<Row> rows = RunRows(state, "10", "700", fields);
    ASSERT_EQ(rows.size(), 6901u);

    int checked = 0;
    for (const Row& r : rows) {
      // Rows whose hole density has underflowed to 0 or lost digits as a subnormal say
      // nothing about the product.
      if (r.pt < DBL_MIN) continue;
      const long double ratio =
          static_cast<long double>(r.nt) * r.pt / MassActionProduct(m, r.temp);
      ASSERT_NEAR(static_cast<double>(ratio), 1.0, 1e-12) << r.text;
      ++checked;
    }
    EXPECT_GT(checked, 3000);

    const Row& at300 = rows.at(2900);
    ASSERT_EQ(at300.text.substr(0, 6), "300.0 ");
    EXPECT_NEAR(at300.nt / m.plateau, 1.0, 0.01) << at300.text;
    EXPECT_GT(rows.back().nt, rows.back().pt);
  }
}

std::vector<std::string> ReferenceRows() {
  std::vector<std::string> lines = test_support::TestDataLines("default_run_rows.txt");
  if (!lines.empty()) lines.erase(lines.begin());  // the header
  return lines;
}

TEST(Materials, SiliconRowsAreTheReferenceHoweverSiliconWasChosen) {
  const auto reference = ReferenceRows();
  ASSERT_EQ(reference.size(), 6901u);
  const struct {
    const char* how;
    std::vector<engine::MaterialValue> selections;
    bool runBefore;
  } cases[] = {
      {"never selected", {}, false},
      {"selected", {engine::MaterialValue::Silicon}, false},
      {"back from germanium",
       {engine::MaterialValue::Germanium, engine::MaterialValue::Silicon},
       false},
      {"back from gallium arsenide after a run", {engine::MaterialValue::GalliumArsenide}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    engine::CalcState state;
    for (const engine::MaterialValue m : c.selections) engine::SelectMaterial(state, m);
    if (c.runBefore) {
      RunRows(state, "10", "20", engine::StartupTexts());
      engine::SelectMaterial(state, engine::MaterialValue::Silicon);
    }
    const std::vector<Row> rows = RunRows(state, "10", "700", engine::StartupTexts());
    ASSERT_EQ(rows.size(), reference.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].text, reference[i]) << "row " << i;
    }
    EXPECT_EQ(state.ValleyCount, 6);
  }
}

TEST(Materials, ARunUsesTheWholeRowOfTheSelectedMaterial) {
  engine::CalcState state;
  engine::SelectMaterial(state, engine::MaterialValue::Germanium);
  RunRows(state, "300", "300", engine::StartupTexts());
  EXPECT_EQ(state.Eg0, 0.7437);
  EXPECT_EQ(state.VarshniAlpha, 4.774e-4);
  EXPECT_EQ(state.VarshniBeta, 235);
  EXPECT_EQ(state.ValleyCount, 4);
  EXPECT_EQ(state.MassRatioE, 0.22);
  EXPECT_EQ(state.MassRatioH, 0.29);
  EXPECT_TRUE(state.MaterialSet);
  // Rounded to 4 digits from the model worked out with mpmath: Nc 1.036093e25, Nv 3.9201415e24.
  EXPECT_NEAR(state.Nc, 1.0361e25, 0.0001e25);
  EXPECT_NEAR(state.Nv, 3.9201e24, 0.0001e24);
}

TEST(Materials, NamesAndDopantTables) {
  EXPECT_EQ(engine::MaterialNamed("Si"), engine::MaterialValue::Silicon);
  EXPECT_EQ(engine::MaterialNamed("ge"), engine::MaterialValue::Germanium);
  EXPECT_EQ(engine::MaterialNamed("GAAS"), engine::MaterialValue::GalliumArsenide);
  for (const char* unknown : {"", "InP", "Gaas ", "G"}) {
    EXPECT_FALSE(engine::MaterialNamed(unknown).has_value()) << unknown;
  }
  EXPECT_EQ(engine::MaterialNamed("sic"), engine::MaterialValue::SiliconCarbide);
  EXPECT_EQ(engine::MaterialNamed("GaN"), engine::MaterialValue::GalliumNitride);
  EXPECT_THROW(engine::MaterialRowOf(engine::MaterialValue{5}), std::out_of_range);

  const auto energies = [](engine::MaterialValue m, engine::DopantKind kind) {
    std::vector<std::pair<std::string, double>> out;
    for (const engine::Dopant& d : engine::DopantsOf(m, kind)) {
      out.emplace_back(std::string(d.caption), d.energyMeV);
    }
    return out;
  };
  using Pairs = std::vector<std::pair<std::string, double>>;
  EXPECT_EQ(energies(engine::MaterialValue::Silicon, engine::DopantKind::Donor),
            (Pairs{{"Ｐ（リン）", 45},
                   {"Ａｓ（ヒ素）", 54},
                   {"Ｓｂ（アンチモン）", 39},
                   {"Ｂｉ（ビスマス）", 69}}));
  EXPECT_EQ(energies(engine::MaterialValue::Silicon, engine::DopantKind::Acceptor),
            (Pairs{{"Ｂ（ホウ素）", 45},
                   {"Ａｌ（アルミニウム）", 57},
                   {"Ｇａ（ガリウム）", 65},
                   {"Ｉｎ（インジウム）", 160}}));
  // Every material offers donors and acceptors, all shallower than its gap at 0 K.
  for (const engine::MaterialRow& row : engine::Materials()) {
    for (const auto kind : {engine::DopantKind::Donor, engine::DopantKind::Acceptor}) {
      const auto dopants = engine::DopantsOf(row.material, kind);
      EXPECT_GE(dopants.size(), 2u) << row.name;
      EXPECT_LE(dopants.size(), 4u) << row.name;  // the window has room for four
      for (const engine::Dopant& d : dopants) {
        EXPECT_GT(d.energyMeV, 0);
        EXPECT_LT(d.energyMeV * 1e-3, row.Eg0 / 4) << d.caption;
      }
    }
  }
}

// The presets write the material's usual donor and acceptor into donor 1 and acceptor 1
// (germanium phosphorus 12.0 and boron 10.4, gallium arsenide silicon 5.8 and carbon 26, as in
// the tables above); silicon's are the presets' texts of old, and nothing else changes.
TEST(Materials, ConditionPresetsWriteTheMaterialsUsualDonorAndAcceptor) {
  using enum engine::ConditionTypeValue;
  const std::string n(engine::kNotSet);
  const struct {
    engine::MaterialValue material;
    engine::ConditionTypeValue type;
    engine::ImpurityTexts texts;
  } cases[] = {
      {engine::MaterialValue::Silicon,
       TwoDonorsTwoAcceptors,
       {"39", "2e15", "100", "2e15", "45", "1e15", "100", "1e15"}},
      {engine::MaterialValue::Silicon, AcceptorOnly, {n, n, n, n, "45", "1e16", n, n}},
      {engine::MaterialValue::Germanium, DonorOnly, {"12", "1e16", n, n, n, n, n, n}},
      {engine::MaterialValue::Germanium,
       TwoDonorsTwoAcceptors,
       {"12", "2e15", "100", "2e15", "10.4", "1e15", "100", "1e15"}},
      {engine::MaterialValue::Germanium, AcceptorOnly, {n, n, n, n, "10.4", "1e16", n, n}},
      {engine::MaterialValue::GalliumArsenide,
       OneDonorOneAcceptor,
       {"5.8", "1e16", n, n, "26", "1e15", n, n}},
      {engine::MaterialValue::GalliumArsenide,
       TwoDonorsOneAcceptor,
       {"5.8", "1e16", "100", "1e16", "26", "1e16", n, n}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(engine::ConditionNumber(k.type)) + " " +
                 std::string(engine::MaterialRowOf(k.material).name));
    const engine::ImpurityTexts texts = engine::PresetTexts(k.type, k.material);
    EXPECT_EQ(texts.ed1, k.texts.ed1);
    EXPECT_EQ(texts.nd1, k.texts.nd1);
    EXPECT_EQ(texts.ed2, k.texts.ed2);
    EXPECT_EQ(texts.nd2, k.texts.nd2);
    EXPECT_EQ(texts.ea1, k.texts.ea1);
    EXPECT_EQ(texts.na1, k.texts.na1);
    EXPECT_EQ(texts.ea2, k.texts.ea2);
    EXPECT_EQ(texts.na2, k.texts.na2);
  }
}

}  // namespace
