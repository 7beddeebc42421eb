// Measured carrier densities for a fit: the formats accepted and every refusal, which names
// the file and the line.
#include "files/measured_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace {

using files::MeasuredData;
using files::MeasuredDataError;
using files::ParseMeasuredData;
using Kind = MeasuredDataError::Kind;

const QString kName = QStringLiteral("hall.txt");

TEST(MeasuredData, ReadsTwoOrThreeColumnsWithAnySeparatorCommentsAndOneHeader) {
  struct Case {
    const char* name;
    QByteArray bytes;
    bool uncertainties;
  };
  const Case cases[] = {
      {"commas", "T (K),n (cm^-3)\n77,1.5e15\n300,1E16\n", false},
      {"comma and blanks, CR LF", "# sample A\r\n77 , 1.5e15\r\n\r\n300,\t1E16\r\n", false},
      {"tabs", "77\t1.5e15\n300\t1e16", false},
      {"spaces, plus signs", "  77   +1.5e15\n300 1e16 \n", false},
      {"UTF-8 header with a byte-order mark", "\xEF\xBB\xBF温度,電子密度\n77,1.5e15\n300,1e16\n",
       false},
      {"Shift-JIS header", "\x89\xB7\x93\x78 n\n77 1.5e15\n300 1e16\n", false},
      {"uncertainties", "77,1.5e15,3e13\n# note\n300,1e16,2e14\n", true},
  };
  for (const Case& c : cases) {
    const MeasuredData data = ParseMeasuredData(c.bytes, kName);
    ASSERT_EQ(data.points.size(), 2u) << c.name;
    EXPECT_EQ(data.points[0].temperature, 77) << c.name;
    EXPECT_EQ(data.points[0].density, 1.5e15) << c.name;
    EXPECT_EQ(data.points[1].temperature, 300) << c.name;
    EXPECT_EQ(data.points[1].density, 1e16) << c.name;
    EXPECT_EQ(data.hasUncertainties, c.uncertainties) << c.name;
    EXPECT_EQ(data.points[1].uncertainty, c.uncertainties ? 2e14 : 0) << c.name;
  }
}

TEST(MeasuredData, RefusesWhatIsNoPointNamingTheFileAndTheLine) {
  struct Case {
    QByteArray bytes;
    Kind kind;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"T,n\n77,1e15\n80,abc\n", Kind::NotANumber, 3,
       "ファイル hall.txt の 3 行目で数値が読めません"},
      {"T,n\nT,n\n77,1e15\n", Kind::NotANumber, 2, nullptr},   // one header only
      {"77,1e15\nmore text\n", Kind::NotANumber, 2, nullptr},  // no header after a point
      {"70,1e15\n77,,1e15\n", Kind::NotANumber, 2, nullptr},   // an empty cell
      {"70,1e15\n77,1e15,\n", Kind::NotANumber, 2, nullptr},
      {"70,1e15\n77,inf\n", Kind::NotANumber, 2, nullptr},
      {"70,1e15\n77,1e999\n", Kind::NotANumber, 2, nullptr},
      {"77,1e15,1e13,5\n", Kind::ColumnCount, 1, nullptr},
      {"77\n", Kind::ColumnCount, 1, nullptr},
      {"77,1e15,1e13\n80,2e15\n", Kind::ColumnCount, 2, nullptr},
      {"77,1e15\n0,2e15\n", Kind::TemperatureNotPositive, 2,
       "ファイル hall.txt の 2 行目の温度が正の値ではありません"},
      {"-5,2e15\n", Kind::TemperatureNotPositive, 1, nullptr},
      {"77,0\n", Kind::DensityNotPositive, 1, nullptr},
      {"77,1e15,-1\n", Kind::UncertaintyNotPositive, 1, nullptr},
      {"# nothing\nT,n\n\n", Kind::NoPoints, 0, "ファイル hall.txt に測定点がありません"},
      {"", Kind::NoPoints, 0, nullptr},
      {"77," + QByteArray(500, '1') + "\n", Kind::LineTooLong, 1, nullptr},
  };
  for (const Case& c : cases) {
    try {
      ParseMeasuredData(c.bytes, kName);
      ADD_FAILURE() << "accepted: " << c.bytes.toStdString();
    } catch (const MeasuredDataError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.bytes.toStdString();
      EXPECT_EQ(e.line(), c.line) << c.bytes.toStdString();
      if (c.message != nullptr) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
}

TEST(MeasuredData, TakesTenThousandPointsAndRefusesOneMore) {
  QByteArray bytes = "T,n\n";
  for (std::size_t i = 1; i <= files::kMaxMeasuredPoints; ++i) {
    bytes += QByteArray::number(static_cast<qulonglong>(i)) + ",1e15\n";
  }
  EXPECT_EQ(ParseMeasuredData(bytes, kName).points.size(), files::kMaxMeasuredPoints);
  bytes += "10001,1e15\n";
  try {
    ParseMeasuredData(bytes, kName);
    ADD_FAILURE() << "10,001 points accepted";
  } catch (const MeasuredDataError& e) {
    EXPECT_EQ(e.kind(), Kind::TooManyPoints);
    EXPECT_EQ(e.line(), 10002);
  }
}

// An endless or huge input costs a bounded read, not all of it.
TEST(MeasuredData, AFileReadsWithinItsLimitsAndADeviceIsRefusedOrBounded) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("hall.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("T,n\n77,1.5e15\n300,1e16\n");
  file.close();
  EXPECT_EQ(files::ReadMeasuredData(path, files::NonRegularFiles::Refuse).points.size(), 2u);

  EXPECT_THROW(files::ReadMeasuredData(QStringLiteral("/dev/zero"), files::NonRegularFiles::Refuse),
               files::FileOpenError);
  try {
    files::ReadMeasuredData(QStringLiteral("/dev/zero"), files::NonRegularFiles::Read);
    ADD_FAILURE() << "/dev/zero accepted";
  } catch (const MeasuredDataError& e) {
    EXPECT_TRUE(e.kind() == Kind::TooLarge || e.kind() == Kind::LineTooLong) << e.what();
  }
  EXPECT_THROW(files::ReadMeasuredData(dir.filePath(QStringLiteral("missing.txt")),
                                       files::NonRegularFiles::Refuse),
               files::FileOpenError);
}

}  // namespace
