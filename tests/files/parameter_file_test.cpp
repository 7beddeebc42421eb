// The parameter block and the 98 parameter file: lines, bytes, lenient reading, refusals.
#include "files/parameter_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/calc_state.h"
#include "engine/sweep.h"
#include "files/file_error.h"
#include "files/material_line.h"
#include "support/file_fixtures.h"

namespace {

using files::MalformedFileError;
using files::ParameterValues;
using files::ParseParameterFile;
using Kind = MalformedFileError::Kind;
using enum engine::ConditionTypeValue;

const QString kName = QStringLiteral("params.ke9");

engine::CalcState StateWith(const ParameterValues& values) {
  engine::CalcState state;
  files::ApplyParameters(values, state);
  return state;
}

// A parameter file whose first line is the given text, then seven "0" lines and "1".
QByteArray WithFirstLine(const QByteArray& first) {
  return first + "\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n";
}

TEST(ParameterBlock, StartupInputsGiveTheNineLines) {
  const auto lines =
      files::ParameterBlock(StateWith({{{{39, 1e16}, {0, 0}, {0, 0}, {0, 0}}}, DonorOnly}));
  EXPECT_EQ(lines, (QStringList{"39", "1E16", "0", "0", "0", "0", "0", "0", "1"}));
}

TEST(ParameterBlock, LinesFollowTheSpeciesOrderAndGeneralNumberText) {
  const auto lines = files::ParameterBlock(StateWith(
      {{{{44.5, 2e15}, {0.25, 1.5e17}, {45, 1e16}, {160, 3.3e13}}}, TwoDonorsTwoAcceptors}));
  EXPECT_EQ(lines, (QStringList{"44.5", "2E15", "0.25", "1.5E17", "45", "1E16", "160",
                                "33000000000000", "4"}));
}

// A save reads the fields by the condition type: the species it leaves out are stored as 0
// whatever their fields hold, and a material other than silicon adds its line.
TEST(ParameterBlock, FieldsASaveStoresGoByTheConditionTypeWithTheMaterialLine) {
  const engine::ImpurityTexts fields{"39", "1e16", "44", "2e15", "45", "1E16", "160", "3e13"};
  const struct {
    engine::ConditionTypeValue conditionType;
    engine::MaterialValue material;
    QStringList lines;
  } cases[] = {
      {DonorOnly,
       engine::MaterialValue::Silicon,
       {"39", "1E16", "0", "0", "0", "0", "0", "0", "1"}},
      {AcceptorOnly,
       engine::MaterialValue::GalliumArsenide,
       {"0", "0", "0", "0", "45", "1E16", "0", "0", "6", "GaAs"}},
      {TwoDonorsTwoAcceptors,
       engine::MaterialValue::Germanium,
       {"39", "1E16", "44", "2E15", "45", "1E16", "160", "30000000000000", "4", "Ge"}},
      {{}, engine::MaterialValue::Germanium, {}},  // no condition chosen yet: nothing to save
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(engine::ConditionNumber(c.conditionType));
    engine::CalcState state;
    engine::SelectMaterial(state, c.material);
    state.ConditionType = c.conditionType;
    EXPECT_EQ(files::ParameterBlockOfFields(state, fields), c.lines);
  }
}

TEST(ParameterFile, AcceptorOnlySaveWritesTheFixtureBytes) {
  const auto lines =
      files::ParameterBlock(StateWith({{{{0, 0}, {0, 0}, {45, 1e16}, {0, 0}}}, AcceptorOnly}));
  EXPECT_EQ(files::EncodeParameterFile(lines), test_support::TestData("acceptor_only.ke9"));
}

TEST(ParameterFile, ReadsWhatASaveWrote) {
  const ParameterValues values{{{{0, 0}, {0, 0}, {45, 1e16}, {0, 0}}}, AcceptorOnly};
  EXPECT_EQ(ParseParameterFile(test_support::TestData("acceptor_only.ke9"), kName), values);
}

TEST(ParameterFile, HandWrittenFileWithSpacesTrailingTextAndExtraLinesLoads) {
  const ParameterValues values{{{{39, 1e16}, {0, 0}, {0, 0}, {0, 0}}}, DonorOnly};
  EXPECT_EQ(ParseParameterFile(test_support::TestData("hand_written.ke9"), kName), values);
}

// Any type a file holds, named or not, is kept and written back as it was read.
TEST(ParameterFile, ConditionTypeIsReadAsAnUnsignedIntegerAndWrittenBackAsRead) {
  struct Case {
    QByteArray last;
    std::int32_t type;
    QByteArray written;
  };
  const Case cases[] = {
      {"7", 7, "7"},
      {"0", 0, "0"},
      {"+3", 3, "3"},
      {"2.9", 2, "2"},
      {"6 end", 6, "6"},
      {"-1", -1, "-1"},
      {"4294967295", -1, "-1"},
      {"1", 1, "1"},  // no line end after the last value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last.toStdString());
    const QByteArray values = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n";
    const ParameterValues read = ParseParameterFile(values + c.last, kName);
    EXPECT_EQ(engine::ConditionNumber(read.ConditionType), c.type);
    EXPECT_EQ(files::EncodeParameterFile(files::ParameterBlockWithMaterial(StateWith(read))),
              values + c.written + "\r\n");
  }
}

TEST(ParameterFile, NumbersReadAsTheCorrectlyRoundedDouble) {
  struct Case {
    QByteArray text;
    double value;
  };
  const Case cases[] = {
      {"1E16", 1e16},
      {"4420509295560.34", 4420509295560.34},
      {"9.88131291682493E-324", 9.88131291682493e-324},  // subnormal, read exactly
      {"4.94065645841247E-324", std::numeric_limits<double>::denorm_min()},
      {"0.000100712850564553", 1.00712850564553e-4},
      {"-2.5E-7", -2.5e-7},
      {"+39", 39},
      {".5", 0.5},
      {"5.", 5},
      {"1e+3", 1000},
      {"1E-400", 0},  // underflow gives 0
      {"39eV", 39},   // an exponent mark without digits ends the number
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(ParseParameterFile(WithFirstLine(c.text), kName).species[0].energy, c.value);
  }
}

TEST(ParameterFile, RestOfLineFitsInTheBufferUpTo49Characters) {
  const QByteArray rest49 = " " + QByteArray(48, 'x');
  EXPECT_EQ(ParseParameterFile(WithFirstLine("39" + rest49), kName).species[0].energy, 39);
}

// Only numbers are interpreted, and they are ASCII: bytes that are not Shift-JIS may stand
// in the text the rule throws away.
TEST(ParameterFile, TextAfterANumberNeedNotBeShiftJis) {
  const QByteArray file =
      "39 \x81\r\n1E16 \xff\xfe cm\xe2\x81\xbb\xc2\xb3\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1 \x81";
  EXPECT_EQ(ParseParameterFile(file, kName),
            (ParameterValues{{{{39, 1e16}, {0, 0}, {0, 0}, {0, 0}}}, DonorOnly}));
}

TEST(ParameterFile, MalformedFilesAreRefusedNamingFileAndLine) {
  struct Case {
    const char* what;
    QByteArray bytes;
    Kind kind;
    int line;
  };
  const QByteArray eightLines = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n";
  const Case cases[] = {
      {"empty", "", Kind::UnexpectedEnd, 0},
      {"ends after eight lines", eightLines, Kind::UnexpectedEnd, 8},
      {"ends without its ninth line end", "1\r\n2\r\n3", Kind::UnexpectedEnd, 3},
      {"text instead of a number", "39\r\nND1\r\n", Kind::NotANumber, 2},
      {"a lone sign", WithFirstLine("- 5"), Kind::NotANumber, 1},
      {"a lone point", "1\r\n2\r\n\r\n  .\r\n", Kind::NotANumber, 4},
      {"no condition type", eightLines + "type\r\n", Kind::NotANumber, 9},
      {"condition type beyond 32 bits", eightLines + "4294967296", Kind::NumberOutOfRange, 9},
      {"overflow", WithFirstLine("1e309"), Kind::NumberOutOfRange, 1},
      {"rest of 50 characters", WithFirstLine("39" + QByteArray(50, ' ')), Kind::RestTooLong, 1},
      {"long rest on line 8", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8 " + QByteArray(60, 'x'),
       Kind::RestTooLong, 8},
      // 11 lines of 501 bytes (the block, the material line and the model line) and the room
      // of a material of the user's own.
      {"blank lines past the read limit",
       QByteArray(files::kParameterFileReadLimit + 500, '\n') + "39", Kind::ReadLimitReached,
       static_cast<int>(files::kParameterFileReadLimit) + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseParameterFile(c.bytes, kName);
      ADD_FAILURE() << "read";
    } catch (const MalformedFileError& e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(e.message().indexOf(kName), -1);
    }
  }
}

TEST(ParameterFile, MissingFileIsAnOpenError) {
  try {
    files::ReadParameterFile(QStringLiteral("/nonexistent/p.ke9"));
    ADD_FAILURE();
  } catch (const files::FileOpenError& e) {
    EXPECT_EQ(e.message(),
              QStringLiteral(
                  "ファイル /nonexistent/p.ke9 は開けません: ファイルまたはフォルダがありません"));
  }
}

// The load reads the temperatures from the window's fields; a range whose sweep would not
// end stops it before the file's values reach the state.
TEST(ParameterFile, LoadRefusesARangeThatWouldNotEndBeforeApplyingTheValues) {
  const ParameterValues acceptorOnly{{{{0, 0}, {0, 0}, {45, 1e16}, {0, 0}}}, AcceptorOnly};
  engine::CalcState state;
  EXPECT_THROW(files::ApplyParameterFile(acceptorOnly, "10", "1e16", state),
               engine::EndlessSweepError);
  EXPECT_EQ(state.ConditionType, engine::CalcState{}.ConditionType);
  EXPECT_EQ(state.NA1, 0);
  files::ApplyParameterFile(acceptorOnly, "10", "1125899906842623.875", state);
  EXPECT_EQ(state.NA1, 1e16);
}

}  // namespace
