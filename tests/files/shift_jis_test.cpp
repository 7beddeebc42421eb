// Shift-JIS through iconv: exact bytes, and text the code page cannot hold refused with its
// line.
#include "files/shift_jis.h"

#include <gtest/gtest.h>

#include "engine/sweep.h"
#include "files/file_error.h"
#include "support/file_fixtures.h"

namespace {

using files::EncodeShiftJis;
using files::UnencodableTextError;

TEST(ShiftJis, HeaderLineEncodesToTheFixtureBytes) {
  const QString header = QString::fromUtf8(engine::kResultHeaderLine);
  const QByteArray fixture = test_support::TestData("result_header_line.sjis");
  EXPECT_EQ(EncodeShiftJis(header), fixture);
  EXPECT_EQ(EncodeShiftJis(header).size(), 65);
}

TEST(ShiftJis, HalfWidthKatakanaAndAsciiAreSingleBytes) {
  EXPECT_EQ(EncodeShiftJis(u"ｱｲ a\\~"), QByteArray("\xB1\xB2 a\\~"));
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

}  // namespace
