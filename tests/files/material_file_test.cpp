// Materials of the user's own in files: the material file read or refused with its file,
// line and key, and the material carried in parameter and result files after the block.
#include "files/material_file.h"

#include <gtest/gtest.h>

#include "engine/run_inputs.h"
#include "files/file_error.h"
#include "files/material_line.h"
#include "files/parameter_file.h"
#include "files/shift_jis.h"
#include "support/file_fixtures.h"

namespace {

using Kind = files::MalformedFileError::Kind;

QByteArray ShiftJis(const char* utf8) { return files::EncodeShiftJis(QString::fromUtf8(utf8)); }

const char* const kMaterial =
    "name = 試料Ａ（4H-SiC）\r\n"
    "eg0 = 3.265\r\n"
    "varshni_alpha = 6.5e-4\r\n"
    "varshni_beta = 1300\r\n"
    "valleys = 3\r\n"
    "electron_mass = 0.39\r\n"
    "hole_mass = 1.0\r\n"
    "permittivity = 9.7\r\n"
    "donor N(h) = 61\r\n"
    "acceptor Al = 200\r\n";

TEST(MaterialFile, ReadsShiftJisAndRefusesNamingFileLineAndKey) {
  const engine::UserMaterial m = files::ParseMaterialFile(ShiftJis(kMaterial), "a.txt");
  EXPECT_EQ(m.name, "試料Ａ（4H-SiC）");
  EXPECT_EQ(m.permittivity, 9.7);

  const struct {
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {ShiftJis("name = x\r\neg0 = 3,2\r\n"),
       "材料ファイル a.txt の 2 行目（eg0）：値が正の数ではありません"},
      {ShiftJis("name = x\r\nband = 3\r\n"),
       "材料ファイル a.txt の 2 行目（band）：知らないキーです"},
      {ShiftJis("name = x\r\neg0\r\n"),
       "材料ファイル a.txt の 2 行目：「キー = 値」の形ではありません"},
      {ShiftJis("name = x\r\n"), "材料ファイル a.txt の eg0 キーがありません"},
      {QByteArray("name = \x82\r\n"),
       "材料ファイル a.txt の 1 行目：Shift-JIS でない文字があります"},
      {QByteArray(files::kMaxMaterialFileBytes + 1, '#'),
       "材料ファイル a.txt が大きすぎます（65536 バイトまで）"},
  };
  for (const auto& c : cases) {
    try {
      files::ParseMaterialFile(c.bytes, "a.txt");
      ADD_FAILURE() << c.message;
    } catch (const files::MaterialFileError& e) {
      EXPECT_EQ(e.message().toStdString(), c.message);
    }
  }
}

// Saved with the run, the material's text follows the block behind "@ " lines, so that the
// file recomputes without the material file; the model line comes after it.
TEST(MaterialFile, TravelsInTheParameterFileAfterTheBlock) {
  const engine::MaterialValue mine =
      engine::RegisterUserMaterial(files::ParseMaterialFile(ShiftJis(kMaterial), "a.txt"));
  engine::CalcState state;
  engine::SelectMaterial(state, mine);
  state.Model = {engine::Statistics::FermiDirac, true, engine::ConstantSet::Classic};
  files::ApplyParameters({{{{61, 1e16}, {0, 0}, {0, 0}, {0, 0}}},
                          engine::ConditionTypeValue::DonorOnly,
                          mine,
                          state.Model},
                         state);
  const QStringList lines = files::ParameterBlockWithMaterial(state);
  ASSERT_GT(lines.size(), 12);
  EXPECT_EQ(lines[9], "@material");
  EXPECT_EQ(lines[10], "@ name = 試料Ａ（4H-SiC）");
  EXPECT_EQ(lines.back(), "FermiDirac PearsonBardeen");
  const QByteArray bytes = files::EncodeParameterFile(lines);
  const files::ParameterValues read = files::ParseParameterFile(bytes, "p.ke9");
  EXPECT_EQ(read.Material, mine);
  EXPECT_EQ(read.Model, state.Model);

  // A text that does not read is refused at its line, naming its key.
  QByteArray bad = bytes;
  bad.replace("@ eg0 = 3.265", "@ eg0 = -1");
  try {
    files::ParseParameterFile(bad, "p.ke9");
    ADD_FAILURE();
  } catch (const files::MalformedFileError& e) {
    EXPECT_EQ(e.kind(), Kind::BadUserMaterial);
    EXPECT_EQ(e.line(), 12);
    EXPECT_EQ(
        e.message().toStdString(),
        "ファイル p.ke9 の 12 行目からの材料の定数が読めません（eg0: 値が正の数ではありません）");
  }
}

}  // namespace
