#include "engine/run_inputs.h"

#include <array>

#include "engine/arithmetic.h"
#include "engine/number_text.h"
#include "engine/presets.h"

namespace engine {
namespace {

// One impurity species: its two fields of the state and the texts they are read from.
struct Species {
  double CalcState::*energy;
  double CalcState::*concentration;
  std::string ImpurityTexts::*energyText;
  std::string ImpurityTexts::*concentrationText;
};

constexpr Species kDonor1{&CalcState::DeltaED1, &CalcState::ND1, &ImpurityTexts::ed1,
                          &ImpurityTexts::nd1};
constexpr Species kDonor2{&CalcState::DeltaED2, &CalcState::ND2, &ImpurityTexts::ed2,
                          &ImpurityTexts::nd2};
constexpr Species kAcceptor1{&CalcState::DeltaEA1, &CalcState::NA1, &ImpurityTexts::ea1,
                             &ImpurityTexts::na1};
constexpr Species kAcceptor2{&CalcState::DeltaEA2, &CalcState::NA2, &ImpurityTexts::ea2,
                             &ImpurityTexts::na2};
constexpr std::array<Species, 4> kSpeciesInBlockOrder{kDonor1, kDonor2, kAcceptor1, kAcceptor2};

// Which species take part, in block order, for condition types 1 to 6.
constexpr bool kTakesPart[6][4] = {
    {true, false, false, false},  // DonorOnly
    {true, false, true, false},   // OneDonorOneAcceptor
    {true, false, true, true},    // OneDonorTwoAcceptors
    {true, true, true, true},     // TwoDonorsTwoAcceptors
    {true, true, true, false},    // TwoDonorsOneAcceptor
    {false, false, true, false},  // AcceptorOnly
};

bool TakesPart(std::int32_t type, std::size_t species) { return kTakesPart[type - 1][species]; }

void Read(CalcState& state, const ImpurityTexts& texts, const Species& s) {
  state.*s.energy = ParseDecimalToDouble(texts.*s.energyText);
  state.*s.concentration = ParseDecimalToDouble(texts.*s.concentrationText);
}

void Zero(CalcState& state, const Species& s) {
  state.*s.energy = 0;
  state.*s.concentration = 0;
}

void ScaleConcentrations(CalcState& state, double factor) {
  for (double CalcState::*n :
       {&CalcState::ND1, &CalcState::ND2, &CalcState::NA1, &CalcState::NA2}) {
    state.*n = StoreDouble(static_cast<long double>(state.*n) * factor);
  }
}

Notice Caution(const char* text) { return Notice{text, kTitleCaution}; }

// The level checks read each species once more before the constants are prepared.
std::optional<Notice> CheckLevels(CalcState& state, const ImpurityTexts& texts) {
  const std::int32_t type = state.ConditionType;
  if (type <= 5) {
    state.DeltaED1 = ParseDecimalToDouble(texts.ed1);
    if (state.DeltaED1 < 0) {
      return Caution("△ＥＤ１は０以上の値です");
    }
    state.ND1 = ParseDecimalToDouble(texts.nd1);
  }
  if (type >= 2) {
    state.NA1 = ParseDecimalToDouble(texts.na1);
    state.DeltaEA1 = ParseDecimalToDouble(texts.ea1);
    if (state.DeltaEA1 < 0) {
      return Caution("△ＥＡ１は０以上の値です");
    }
  }
  if (type == 4 || type == 5) {
    state.DeltaED2 = ParseDecimalToDouble(texts.ed2);
    if (state.DeltaED2 < 0) {
      return Caution("△ＥＤ２は０以上の値です");
    }
    state.ND2 = ParseDecimalToDouble(texts.nd2);
  }
  if (type == 3 || type == 4) {
    state.NA2 = ParseDecimalToDouble(texts.na2);
    state.DeltaEA2 = ParseDecimalToDouble(texts.ea2);
    if (state.DeltaEA2 < 0) {
      return Caution("△ＥＡ２は０以上の値です");
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Notice> PrepareRun(CalcState& state, const RunTexts& texts, IRunSteps& steps) {
  state.TStart = ParseDecimalToDouble(texts.tstart);
  state.TEnd = ParseDecimalToDouble(texts.tend);
  if (state.RunCount >= 1) {
    steps.HideNotices();
  }
  if (!(state.TStart > 0) || !(state.TEnd > 0)) {
    return Caution("絶対温度は正の数字です");
  }
  if (state.TStart > state.TEnd) {
    return Caution("開始温度と終了温度の入力を逆にして下さい");
  }
  if (state.ConditionChosen != 1.0) {
    state.ConditionType = DonorOnly;
  }
  if (state.OsChosen != 1) {
    state.PaneMode = PaneRich;
    steps.ShowRichPane();
  }
  if (auto notice = CheckLevels(state, texts.impurities)) {
    return notice;
  }
  PrepareConstants(state);

  if (!IsConditionType(state.ConditionType)) {
    return Notice{"プログラム上にエラーが発生しました", kTitleWarning};
  }
  for (std::size_t i = 0; i < kSpeciesInBlockOrder.size(); ++i) {
    if (TakesPart(state.ConditionType, i)) {
      Read(state, texts.impurities, kSpeciesInBlockOrder[i]);
    } else {
      Zero(state, kSpeciesInBlockOrder[i]);
    }
  }
  for (double CalcState::*n :
       {&CalcState::ND1, &CalcState::ND2, &CalcState::NA1, &CalcState::NA2}) {
    state.*n = StoreDouble(static_cast<long double>(state.*n) * 1e6);
  }
  return std::nullopt;
}

bool ReadParameterValues(CalcState& state, const ImpurityTexts& texts) {
  const std::int32_t type = state.ConditionType;
  if (!IsConditionType(type)) {
    return false;
  }
  // The acceptor-only condition sets its zeros before reading; the others read first.
  const bool zerosFirst = type == AcceptorOnly;
  const auto zeroUnused = [&] {
    for (std::size_t i = 0; i < kSpeciesInBlockOrder.size(); ++i) {
      if (!TakesPart(type, i)) {
        Zero(state, kSpeciesInBlockOrder[i]);
      }
    }
  };
  if (zerosFirst) {
    zeroUnused();
  }
  for (std::size_t i = 0; i < kSpeciesInBlockOrder.size(); ++i) {
    if (TakesPart(type, i)) {
      Read(state, texts, kSpeciesInBlockOrder[i]);
    }
  }
  if (!zerosFirst) {
    zeroUnused();
  }
  return true;
}

void RecomputeSweep(CalcState& state, ISweepSink& sink) {
  PrepareConstants(state);
  ScaleConcentrations(state, 1e6);
  RunSweepLoop(state, sink);
  ShowSweepJudgement(state, sink);
}

void ConcentrationsToCentimetres(CalcState& state) { ScaleConcentrations(state, 1e-6); }

ImpurityTexts TextsOfValues(const CalcState& state) {
  ImpurityTexts texts;
  // Donor 1, acceptor 1, donor 2, acceptor 2: the order in which the loaders test them.
  for (const Species& s : {kDonor1, kAcceptor1, kDonor2, kAcceptor2}) {
    const bool absent = state.*s.concentration == 0;
    texts.*s.energyText = absent ? std::string(kNotSet) : FormatGeneral(state.*s.energy);
    texts.*s.concentrationText =
        absent ? std::string(kNotSet) : FormatGeneral(state.*s.concentration);
  }
  return texts;
}

}  // namespace engine
