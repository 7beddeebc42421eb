#include "files/rich_text.h"

#include "files/file_io.h"
#include "files/shift_jis.h"

namespace files {
namespace {

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

void AppendHexEscape(QByteArray& out, unsigned char b) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\'";
  out += kHex[b >> 4];
  out += kHex[b & 0xF];
}

}  // namespace

QByteArray RichTextDocument(const QStringList& lines, const RichTextFont& font) {
  // One encoding of the whole text, so an unencodable character is reported by its line.
  const QByteArray text = EncodeShiftJis(lines.join(u'\n'));
  const QByteArray face = EncodeShiftJis(font.family);

  QByteArray out;
  out.reserve(text.size() + lines.size() * 8 + 256);
  out += "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1033\\deflangfe1041\r\n";
  out += "{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset128 ";
  for (const char c : face) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      AppendHexEscape(out, static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  out += ";}}\r\n";
  out += "\\viewkind4\\uc1\\pard\\lang1041\\f0\\fs" + QByteArray::number(font.halfPoints) + "\r\n";
  // Every byte of a Shift-JIS character is written as \'hh: a trail byte may look like
  // '\\', '{' or '}', and readers decode the pairs through the code page 932 declared above.
  for (qsizetype at = 0; at < text.size(); ++at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (IsLeadByte(b) && at + 1 < text.size()) {
      AppendHexEscape(out, b);
      AppendHexEscape(out, static_cast<unsigned char>(text[++at]));
    } else if (b >= 0x80 || (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F) {
      AppendHexEscape(out, b);
    } else if (b == '\n') {
      out += "\\par\r\n";
    } else if (b == '\t') {
      out += "\\tab ";
    } else {
      if (b == '\\' || b == '{' || b == '}') out += '\\';
      out += static_cast<char>(b);
    }
  }
  if (!lines.isEmpty()) out += "\\par\r\n";
  out += "}\r\n";
  return out;
}

void WriteRichText(const QString& fileName, const QStringList& lines, const RichTextFont& font) {
  WriteFileAtomically(fileName,
                      EncodeForFile(fileName, [&] { return RichTextDocument(lines, font); }));
}

}  // namespace files
