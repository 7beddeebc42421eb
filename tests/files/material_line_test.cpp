// The material line after the parameter block: written only for germanium and gallium
// arsenide, read back by both file kinds, refused when it names no material.
#include "files/material_line.h"

#include <gtest/gtest.h>

#include "engine/calc_state.h"
#include "files/file_error.h"
#include "files/parameter_file.h"
#include "files/result_file.h"
#include "support/file_fixtures.h"

namespace {

using files::MalformedFileError;
using files::ParameterValues;
using Kind = MalformedFileError::Kind;
using enum engine::ConditionTypeValue;
using enum engine::MaterialValue;

const QString kName = QStringLiteral("params.ke9");

engine::CalcState AcceptorOnlyIn(engine::MaterialValue material) {
  engine::CalcState state;
  engine::SelectMaterial(state, material);
  files::ApplyParameters({{{{0, 0}, {0, 0}, {45, 1e16}, {0, 0}}}, AcceptorOnly, material}, state);
  return state;
}

TEST(MaterialLine, SiliconWritesTheFileOfOldByteForByteOthersAddTheirName) {
  const QStringList block{"0", "0", "0", "0", "45", "1E16", "0", "0", "6"};
  EXPECT_EQ(files::ParameterBlockWithMaterial(AcceptorOnlyIn(Silicon)), block);
  EXPECT_EQ(files::EncodeParameterFile(files::ParameterBlockWithMaterial(AcceptorOnlyIn(Silicon))),
            test_support::TestData("acceptor_only.ke9"));
  EXPECT_EQ(files::ParameterBlockWithMaterial(AcceptorOnlyIn(Germanium)),
            block + QStringList{"Ge"});
  EXPECT_EQ(files::EncodeParameterFile(
                files::ParameterBlockWithMaterial(AcceptorOnlyIn(GalliumArsenide))),
            test_support::TestData("acceptor_only.ke9") + "GaAs\r\n");
}

TEST(MaterialLine, ParameterFileReadsTheLineAfterItsNinthValue) {
  const QByteArray block = test_support::TestData("acceptor_only.ke9");  // ends "6\r\n"
  const struct {
    const char* after;
    engine::MaterialValue material;
  } cases[] = {
      {"", Silicon},
      {"Ge\r\n", Germanium},
      {"GaAs", GalliumArsenide},                          // no line end
      {"  gaas\tgallium arsenide\r\n", GalliumArsenide},  // case, blanks, a note
      {"Si\r\n", Silicon},
      {"\r\nGe\r\n", Silicon},  // only the line right after the block counts
      {"0\r\n0\r\n0\r\n0\r\n45\r\n1E16\r\n0\r\n0\r\n6\r\nGe\r\n", Silicon},  // a block
      {"\x97\x5d\x95\xaa\x82\xc8\x8d\x73\r\nGe\r\n", Silicon},  // "余分な行" in Shift-JIS
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    const ParameterValues values = files::ParseParameterFile(block + c.after, kName);
    EXPECT_EQ(values,
              (ParameterValues{{{{0, 0}, {0, 0}, {45, 1e16}, {0, 0}}}, AcceptorOnly, c.material}));
  }
  // Text after the type on its own line is passed over up to the rest buffer's 49 characters.
  EXPECT_EQ(
      files::ParseParameterFile(block.chopped(2) + QByteArray(49, ' ') + "\r\nGe", kName).Material,
      Germanium);
  EXPECT_EQ(
      files::ParseParameterFile(block.chopped(2) + QByteArray(50, ' ') + "\r\nGe", kName).Material,
      Silicon);
}

TEST(MaterialLine, UnknownNameIsRefusedNamingTheLine) {
  const QByteArray block = test_support::TestData("acceptor_only.ke9");
  for (const char* unknown : {"InP\r\n", "Germanium", "  GaAsP\r\n", "Sample A\r\n"}) {
    SCOPED_TRACE(unknown);
    try {
      files::ParseParameterFile(block + unknown, kName);
      ADD_FAILURE() << "not refused";
    } catch (const MalformedFileError& e) {
      EXPECT_EQ(e.kind(), Kind::UnknownMaterial);
      EXPECT_EQ(e.line(), 10);
      EXPECT_EQ(e.message().toStdString(),
                "ファイル params.ke9 の 10 行目のベース材料名が分かりません（Si、Ge、GaAs、SiC、"
                "GaN のいずれかです）");
    }
  }
}

TEST(MaterialLine, ResultFileReadsTheLineAfterItsFirstBlock) {
  const QByteArray startup = test_support::StartupBlock();
  const QByteArray second = "0\n0\n0\n0\n45\n1E16\n0\n0\n6";
  EXPECT_EQ(files::ParseResultFile(test_support::DefaultRunResultFile({startup}), kName)
                .parameters.Material,
            Silicon);
  EXPECT_EQ(files::ParseResultFile(test_support::DefaultRunResultFile({startup + "\nGe"}), kName)
                .parameters.Material,
            Germanium);
  // Saved twice: each save appends its block and its line.
  const auto twice = files::ParseResultFile(
      test_support::DefaultRunResultFile({startup + "\nGaAs", second + "\nGaAs"}), kName);
  EXPECT_EQ(twice.parameters,
            (ParameterValues{{{{39, 1e16}, {0, 0}, {0, 0}, {0, 0}}}, DonorOnly, GalliumArsenide}));
  // Silicon saved twice: the line after the first block is the second block.
  EXPECT_EQ(files::ParseResultFile(test_support::DefaultRunResultFile({startup, second}), kName)
                .parameters.Material,
            Silicon);

  const QByteArray unknown = test_support::DefaultRunResultFile({startup + "\nInP"});
  try {
    files::ParseResultFile(unknown, kName);
    ADD_FAILURE() << "not refused";
  } catch (const MalformedFileError& e) {
    EXPECT_EQ(e.kind(), Kind::UnknownMaterial);
    EXPECT_EQ(e.line(), 6912);  // header, 6901 rows, 9 block lines, then this one
  }
  // The rich-pane load reads no block and so no material line.
  EXPECT_EQ(
      files::ParseResultFile(unknown, kName, files::ResultFileScope::RowsOnly).parameters.Material,
      Silicon);
}

TEST(MaterialLine, ApplyingSelectsTheMaterialWithItsConstants) {
  engine::CalcState state;
  files::ApplyParameters({{{{39, 1e16}, {0, 0}, {0, 0}, {0, 0}}}, DonorOnly, Germanium}, state);
  EXPECT_EQ(state.Material, Germanium);
  EXPECT_EQ(state.Eg0, 0.7437);
  EXPECT_EQ(state.ValleyCount, 4);
  files::ApplyParameters({{{{39, 1e16}, {0, 0}, {0, 0}, {0, 0}}}, DonorOnly, Silicon}, state);
  EXPECT_EQ(state.Material, Silicon);
  EXPECT_EQ(state.Eg0, 1.17);
  EXPECT_EQ(state.ValleyCount, 6);
  // Silicon onto a state that never left silicon changes no flag.
  engine::CalcState fresh;
  files::ApplyParameters({{{{39, 1e16}, {0, 0}, {0, 0}, {0, 0}}}, DonorOnly, Silicon}, fresh);
  EXPECT_FALSE(fresh.MaterialSet);
}

}  // namespace

// Another carrier model adds its line after the material's, silicon's "Si" included; files of
// the default model stay as they were, and readers of old never get past the material line.
TEST(ModelLine, AnotherModelIsWrittenAfterTheMaterialAndReadBack) {
  const QByteArray block = test_support::TestData("acceptor_only.ke9");
  const struct {
    engine::MaterialValue material;
    engine::CarrierModel model;
    const char* lines;
  } cases[] = {
      {engine::MaterialValue::Silicon,
       {engine::Statistics::FermiDirac, false},
       "Si\r\nFermiDirac\r\n"},
      {engine::MaterialValue::Silicon,
       {engine::Statistics::Boltzmann, true},
       "Si\r\nBoltzmann PearsonBardeen\r\n"},
      {engine::MaterialValue::Germanium,
       {engine::Statistics::FermiDirac, true},
       "Ge\r\nFermiDirac PearsonBardeen\r\n"},
      {engine::MaterialValue::GalliumArsenide, {}, "GaAs\r\n"},
      {engine::MaterialValue::Silicon,
       {engine::Statistics::Boltzmann, false, engine::ConstantSet::Measured},
       "Si\r\nBoltzmann MeasuredConstants\r\n"},
      {engine::MaterialValue::GalliumNitride,
       {engine::Statistics::FermiDirac, true, engine::ConstantSet::Measured},
       "GaN\r\nFermiDirac PearsonBardeen MeasuredConstants\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    engine::CalcState state = AcceptorOnlyIn(c.material);
    state.Model = c.model;
    const QByteArray bytes = files::EncodeParameterFile(files::ParameterBlockWithMaterial(state));
    EXPECT_EQ(bytes, block + c.lines);
    const ParameterValues read = files::ParseParameterFile(bytes, kName);
    EXPECT_EQ(read,
              (ParameterValues{
                  {{{0, 0}, {0, 0}, {45, 1e16}, {0, 0}}}, AcceptorOnly, c.material, c.model}));
    engine::CalcState loaded;
    files::ApplyParameters(read, loaded);
    EXPECT_EQ(loaded.Model, c.model);
  }
  // The result file reads the line after its first block's material line.
  const auto saved = files::ParseResultFile(
      test_support::DefaultRunResultFile({test_support::StartupBlock() + "\nSi\nFermiDirac"}),
      kName);
  EXPECT_EQ(saved.parameters.Model, (engine::CarrierModel{engine::Statistics::FermiDirac, false}));
}

TEST(ModelLine, AnyCaseAndANoteAreReadOtherLinesMeanTheDefault) {
  const QByteArray block = test_support::TestData("acceptor_only.ke9");
  const engine::CarrierModel fermiDirac{engine::Statistics::FermiDirac, false};
  const engine::CarrierModel lowered{engine::Statistics::FermiDirac, true};
  const struct {
    const char* after;
    engine::CarrierModel model;
  } cases[] = {
      {"Ge\r\nfermidirac\r\n", fermiDirac},
      {"Ge\r\n  FERMIDIRAC\tpearsonbardeen  heavy doping\r\n", lowered},
      {"Ge\r\nFermiDirac Sample A\r\n", fermiDirac},  // a note, not the lowering
      {"Ge\r\nfermidirac measuredconstants pearsonbardeen note\r\n",
       {engine::Statistics::FermiDirac, true, engine::ConstantSet::Measured}},
      {"Ge\r\nBoltzmann note MeasuredConstants\r\n", {}},  // after a note, a note
      {"Ge\r\n", {}},
      {"Ge\r\n\r\nFermiDirac\r\n", {}},  // only the line right after the material's
      {"Ge\r\n0\r\n0\r\n0\r\n0\r\n45\r\n1E16\r\n0\r\n0\r\n6\r\nGe\r\nFermiDirac\r\n", {}},
      {"\r\nFermiDirac\r\n", {}},  // no material line: nothing more is read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    EXPECT_EQ(files::ParseParameterFile(block + c.after, kName).Model, c.model);
  }
}

TEST(ModelLine, UnknownStatisticsAreRefusedNamingTheLine) {
  const QByteArray block = test_support::TestData("acceptor_only.ke9");
  try {
    files::ParseParameterFile(block + "Si\r\nMaxwell\r\n", kName);
    ADD_FAILURE() << "not refused";
  } catch (const MalformedFileError& e) {
    EXPECT_EQ(e.kind(), Kind::UnknownModel);
    EXPECT_EQ(e.line(), 11);
    EXPECT_EQ(e.message().toStdString(),
              "ファイル params.ke9 の 11 行目の計算モデル名が分かりません（Boltzmann、FermiDirac "
              "のいずれかです）");
  }
}

// A statistics name run on into other characters is no note: it would load as the default
// model, FermiDirac2 as Boltzmann, where FermiDiracX is refused. Other words keep their rule.
TEST(ModelLine, AStatisticsNameThatGoesOnIsRefused) {
  const QByteArray block = test_support::TestData("acceptor_only.ke9");
  for (const char* line : {"FermiDirac2", "FermiDirac,", "  fermidirac-PearsonBardeen",
                           "Boltzmann;", "FERMIDIRAC\x82\xa0", "FermiDiracX"}) {
    SCOPED_TRACE(line);
    try {
      files::ParseParameterFile(block + "Si\r\n" + line + "\r\n", kName);
      ADD_FAILURE() << "not refused";
    } catch (const MalformedFileError& e) {
      EXPECT_EQ(e.kind(), Kind::UnknownModel);
      EXPECT_EQ(e.line(), 11);
    }
  }
  // A word that does not begin with a name is still no model: the default.
  for (const char* line : {"2FermiDirac", "#FermiDirac",
                           "\x82\xa0"
                           "FermiDirac"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(files::ParseParameterFile(block + "Si\r\n" + line + "\r\n", kName).Model,
              engine::CarrierModel{});
  }
}
