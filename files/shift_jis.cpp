#include "files/shift_jis.h"

#include <iconv.h>

#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <system_error>

#include "files/file_error.h"

namespace files {
namespace {

constexpr const char* kCodePage = "CP932";

const char* Utf16Name() {
  return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::system_error(errno, std::generic_category(), "iconv_open CP932");
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of [in, in + inSize) into out; returns the bytes written, or the offset of
  // the input that cannot be converted (as a negative value minus one).
  qsizetype Run(const char* in, size_t inSize, char* out, size_t outSize) {
    char* inPtr = const_cast<char*>(in);  // iconv's interface is not const-correct
    char* outPtr = out;
    size_t inLeft = inSize;
    size_t outLeft = outSize;
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      if (errno == E2BIG) throw std::length_error("Shift-JIS conversion buffer");
      return -(inPtr - in) - 1;  // EILSEQ, or EINVAL for a sequence cut off at the end
    }
    return outPtr - out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

QByteArray EncodeShiftJis(QStringView text) {
  QByteArray out;
  if (text.isEmpty()) return out;
  // A UTF-16 unit never needs more than two bytes in code page 932.
  out.resize(text.size() * 2);
  Converter converter(kCodePage, Utf16Name());
  const qsizetype written = converter.Run(reinterpret_cast<const char*>(text.utf16()),
                                          static_cast<size_t>(text.size()) * 2, out.data(),
                                          static_cast<size_t>(out.size()));
  if (written < 0) {
    const qsizetype unit = (-written - 1) / 2;
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + unit, u'\n'));
    char32_t character = text[unit].unicode();
    if (text[unit].isHighSurrogate() && unit + 1 < text.size() && text[unit + 1].isLowSurrogate()) {
      character = QChar::surrogateToUcs4(text[unit], text[unit + 1]);
    }
    throw UnencodableTextError(line, character);
  }
  out.resize(written);
  return out;
}

std::optional<std::string> DecodeShiftJis(QByteArrayView bytes, qsizetype* badOffset) {
  std::string out;
  if (bytes.isEmpty()) return out;
  // A character of at most two bytes in code page 932 takes at most three in UTF-8.
  out.resize(static_cast<std::size_t>(bytes.size()) * 3);
  Converter converter("UTF-8", kCodePage);
  const qsizetype written =
      converter.Run(bytes.data(), static_cast<size_t>(bytes.size()), out.data(), out.size());
  if (written < 0) {
    if (badOffset != nullptr) *badOffset = -written - 1;
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace files
