// The Rich Text Format document of the rich-text pane.
#include "files/rich_text.h"

#include <gtest/gtest.h>

#include "engine/sweep.h"
#include "support/file_fixtures.h"

namespace {

using files::RichTextDocument;

TEST(RichText, DocumentDeclaresCodePage932AndTheGothicFont) {
  const QByteArray rtf = RichTextDocument({"10.0 1 2 3"});
  EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg932"));
  EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset128 IPAPGothic;}}"));
  EXPECT_TRUE(rtf.contains("\\f0\\fs18"));
  EXPECT_TRUE(rtf.endsWith("10.0 1 2 3\\par\r\n}\r\n"));
  EXPECT_EQ(rtf.count('{'), rtf.count('}'));
}

TEST(RichText, EachLineIsOneParagraph) {
  const QStringList lines{"a", "", "b"};
  const QByteArray rtf = RichTextDocument(lines);
  EXPECT_TRUE(rtf.contains("\r\na\\par\r\n\\par\r\nb\\par\r\n}"));
}

TEST(RichText, JapaneseIsWrittenAsEscapedShiftJisBytes) {
  // 温 is 0x89B7, ｱ the single byte 0xB1, ソ 0x835C (its trail byte is a backslash).
  const QByteArray rtf = RichTextDocument({QStringLiteral(u"温ｱソ{")});
  EXPECT_TRUE(rtf.contains("\r\n\\'89\\'b7\\'b1\\'83\\'5c\\{\\par")) << rtf.toStdString();
}

// Undoing the escapes gives the header line's Shift-JIS bytes.
TEST(RichText, HeaderLineReadsBackAsItsShiftJisBytes) {
  const QByteArray rtf = RichTextDocument({QString::fromUtf8(engine::kResultHeaderLine)});
  const qsizetype start = rtf.indexOf("\\fs18\r\n") + 7;
  const qsizetype end = rtf.indexOf("\\par", start);
  QString body = QString::fromLatin1(rtf.mid(start, end - start));
  QByteArray bytes;
  for (qsizetype at = 0; at < body.size(); ++at) {
    if (body.mid(at, 2) == QStringLiteral("\\'")) {
      bytes += QByteArray::fromHex(body.mid(at + 2, 2).toLatin1());
      at += 3;
    } else {
      bytes += body[at].toLatin1();
    }
  }
  EXPECT_EQ(bytes, test_support::TestData("result_header_line.sjis"));
}

TEST(RichText, SpecialCharactersAreEscaped) {
  const QByteArray rtf = RichTextDocument({QStringLiteral("a\\b{c}\td")});
  EXPECT_TRUE(rtf.contains("a\\\\b\\{c\\}\\tab d\\par")) << rtf.toStdString();
}

}  // namespace
