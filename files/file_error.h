// The errors of the file commands; what() is the UTF-8 text the window shows.
#pragma once

#include <QString>
#include <stdexcept>

namespace files {

class FileError : public std::runtime_error {
 public:
  explicit FileError(const QString& message);
  QString message() const { return QString::fromUtf8(what()); }
};

// The cause of a failed system call in words: the causes a save or a load meets in practice
// in Japanese like the rest of the program, any other as the system states it.
QString DescribeSystemError(int error);

// What a save says of an existing name that is not a regular file (a FIFO, a device).
QString NotARegularFile();

// The file cannot be created: "ファイル %s を作成できません", then the cause.
class FileCreateError : public FileError {
 public:
  FileCreateError(const QString& fileName, const QString& reason);
};

// Writing or replacing the file failed after it was created; the old file stays whole.
class FileWriteError : public FileError {
 public:
  FileWriteError(const QString& fileName, const QString& reason);
};

// The file cannot be opened or read: "ファイル %s は開けません", then the cause.
class FileOpenError : public FileError {
 public:
  FileOpenError(const QString& fileName, const QString& reason);
};

// A material file of the user's own that does not read: the file, the line (0 for the file
// as a whole) and the key it concerns, and what is wrong.
class MaterialFileError : public FileError {
 public:
  MaterialFileError(const QString& fileName, int line, const QString& key, const QString& what);
  int line() const { return line_; }

 private:
  int line_;
};

// Text that Shift-JIS (code page 932) cannot hold; nothing was written.
class UnencodableTextError : public FileError {
 public:
  // line counts from 1; fileName may be empty when no file is involved yet.
  UnencodableTextError(int line, char32_t character, const QString& fileName = {});
  int line() const { return line_; }
  char32_t character() const { return character_; }

 private:
  int line_;
  char32_t character_;
};

// A result or parameter file that does not have the layout its reader expects. The reader
// refuses it whole, before the caller changes anything; the window shows it titled "エラー".
class MalformedFileError : public FileError {
 public:
  enum class Kind {
    UnexpectedEnd,        // the file ends before every value is read; line() is its line count
    NotANumber,           // text where a number is expected
    NumberOutOfRange,     // a number beyond the range of its field
    LineTooLong,          // a skipped line of 500 characters or more
    RestTooLong,          // more than 49 characters after a parameter value
    ZeroTemperature,      // a result row at 0 K: 1000/T is a division by zero
    TemperatureTooSmall,  // 1000/T overflows a double
    ReadLimitReached,     // the values are not all read within the bytes the layout allows
    UnknownMaterial,      // the line after the parameter block names no base material
    UnknownModel,         // the line after the material's names no carrier statistics
    BadUserMaterial,      // a material's own constants after the block that do not read
  };
  // detail, if any, follows the message in parentheses.
  MalformedFileError(Kind kind, const QString& fileName, int line, const QString& detail = {});
  Kind kind() const { return kind_; }
  int line() const { return line_; }

 private:
  Kind kind_;
  int line_;
};

}  // namespace files
