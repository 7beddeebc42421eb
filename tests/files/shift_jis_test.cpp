// Shift-JIS through iconv: exact bytes both ways, refusals with their line.
#include "files/shift_jis.h"

#include <gtest/gtest.h>

#include "engine/sweep.h"
#include "files/file_error.h"
#include "support/file_fixtures.h"

namespace {

using files::DecodeShiftJis;
using files::EncodeShiftJis;
using files::MalformedFileError;
using files::UnencodableTextError;

TEST(ShiftJis, HeaderLineEncodesToTheFixtureBytesAndBack) {
  const QString header = QString::fromUtf8(engine::kResultHeaderLine);
  const QByteArray fixture = test_support::TestData("result_header_line.sjis");
  EXPECT_EQ(EncodeShiftJis(header), fixture);
  EXPECT_EQ(EncodeShiftJis(header).size(), 65);
  EXPECT_EQ(DecodeShiftJis(fixture), header);
}

TEST(ShiftJis, HalfWidthKatakanaAndAsciiAreSingleBytes) {
  EXPECT_EQ(EncodeShiftJis(u"ｱｲ a\\~"), QByteArray("\xB1\xB2 a\\~"));
  EXPECT_EQ(DecodeShiftJis("\xB1\xB2 a\\~"), QStringLiteral(u"ｱｲ a\\~"));
}

TEST(ShiftJis, TextItCannotHoldIsRefusedWithItsLine) {
  struct Case {
    const char16_t* text;
    int line;
    char32_t character;
  };
  const Case cases[] = {
      {u"é", 1, U'é'},
      {u"39\r\n1E16\r\n€ 0", 3, U'€'},
      {u"a\nb\nc\n\U0001F600", 4, U'\U0001F600'},  // outside the BMP: a surrogate pair
      {u"\xD800", 1, U'\xD800'},                   // a lone surrogate
      {u"一\n二\n三\n한", 4, U'한'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    try {
      EncodeShiftJis(QString::fromUtf16(c.text));
      ADD_FAILURE() << "encoded";
    } catch (const UnencodableTextError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.character(), c.character);
    }
  }
}

TEST(ShiftJis, InvalidBytesAreRefusedWithTheirLine) {
  struct Case {
    QByteArray bytes;
    int line;
  };
  const Case cases[] = {
      {QByteArray("\xFD"), 1},                // not a character of the code page
      {QByteArray("ok\r\n\x81\r\n"), 2},      // a lead byte before the line end
      {QByteArray("a\nb\nc\x82"), 3},         // a lead byte cut off at the end
      {QByteArray("\x88\x9F\n\x81\x20"), 2},  // a trail byte out of range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toHex().toStdString());
    try {
      DecodeShiftJis(c.bytes, QStringLiteral("x.kek"));
      ADD_FAILURE() << "decoded";
    } catch (const MalformedFileError& e) {
      EXPECT_EQ(e.kind(), MalformedFileError::Kind::InvalidShiftJis);
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(std::string(e.what()).find("x.kek"), std::string::npos);
    }
  }
}

}  // namespace
