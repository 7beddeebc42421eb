#include "files/material_line.h"

#include <algorithm>
#include <string_view>

#include "engine/materials.h"
#include "engine/user_material.h"
#include "files/legacy_text_reader.h"
#include "files/parameter_file.h"
#include "files/shift_jis.h"

namespace files {
namespace {

// Longer than any name, short enough that a line of junk is not read on.
constexpr int kNameLineChars = 49;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The line's first word, after blanks, up to the next blank.
std::string_view FirstWord(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  return line.substr(0, end);
}

bool IsName(std::string_view word) { return !word.empty() && std::ranges::all_of(word, IsLetter); }

// "FermiDirac2", "boltzmann,": a statistics name run on into other characters, which a reader
// must not take for a note and so for the default model.
bool RunsOnFromStatisticsName(std::string_view word) {
  return std::ranges::any_of(engine::kStatisticsNames, [&](const engine::StatisticsNames& n) {
    return word.size() > n.fileWord.size() &&
           engine::StatisticsOfFileWord(word.substr(0, n.fileWord.size())).has_value();
  });
}

// The model line's words after the statistics name, PearsonBardeen and MeasuredConstants in
// any order; the first other word begins a note.
engine::CarrierModel ModelOfLine(const LegacyTextReader& reader, const std::string& line,
                                 int start) {
  std::string_view rest = line;
  std::string_view word = FirstWord(rest);
  if (!IsName(word) && !RunsOnFromStatisticsName(word)) return {};
  const auto statistics = engine::StatisticsOfFileWord(word);
  if (!statistics) reader.Fail(MalformedFileError::Kind::UnknownModel, start);
  engine::CarrierModel model{.statistics = *statistics};
  while (true) {
    rest.remove_prefix(static_cast<std::size_t>(word.data() - rest.data()) + word.size());
    word = FirstWord(rest);
    if (engine::NamesLoweredIonisation(word)) {
      model.loweredIonisation = true;
    } else if (engine::NamesMeasuredConstants(word)) {
      model.constants = engine::ConstantSet::Measured;
    } else {
      return model;
    }
  }
}

engine::CarrierModel ReadModelLine(LegacyTextReader& reader) {
  const int start = reader.Line();
  const std::optional<std::string> line = reader.TakeLine(kNameLineChars);
  return line ? ModelOfLine(reader, *line, start) : engine::CarrierModel{};
}

// A material of the user's own, after the block: its mark, then its text a line each behind
// "@ ", so that readers that know only names pass over it.
constexpr std::string_view kUserMaterialMark = "@material";
constexpr std::string_view kUserLinePrefix = "@ ";

// The material's lines after its mark, up to the first line that is not one of them, which
// may be the model line.
MaterialLines ReadUserMaterial(LegacyTextReader& reader) {
  const int first = reader.Line();
  std::string text;
  std::optional<std::string> line;
  for (int count = 0;; ++count) {
    const int at = reader.Line();
    line = reader.TakeLine(kUserLineChars);
    if (!line || !line->starts_with(kUserLinePrefix.substr(0, 1))) break;
    if (count == kMaxUserLines || std::ssize(*line) > kUserLineChars ||
        !line->starts_with(kUserLinePrefix)) {
      throw MalformedFileError(MalformedFileError::Kind::BadUserMaterial, reader.FileName(), at);
    }
    text += line->substr(kUserLinePrefix.size()) + '\n';
  }
  const int modelLine = reader.Line() - (line ? 1 : 0);
  const std::optional<std::string> decoded = DecodeShiftJis(QByteArrayView(text));
  try {
    if (!decoded) throw engine::UserMaterialError(0, {}, "Shift-JIS でない文字があります");
    const engine::MaterialValue material =
        engine::RegisterUserMaterial(engine::ParseUserMaterial(*decoded));
    return {material, line ? ModelOfLine(reader, *line, modelLine) : engine::CarrierModel{}};
  } catch (const engine::UserMaterialError& e) {
    const int at = e.line() > 0 ? first + e.line() - 1 : first - 1;
    throw MalformedFileError(
        MalformedFileError::Kind::BadUserMaterial, reader.FileName(), at,
        QString::fromStdString(e.key().empty() ? e.what() : e.key() + ": " + e.what()));
  }
}

}  // namespace

QStringList ParameterBlockWithMaterial(const engine::CalcState& state) {
  QStringList lines = ParameterBlock(state);
  if (engine::IsUserMaterial(state.Material)) {
    lines.append(QString::fromUtf8(kUserMaterialMark));
    for (const std::string& line :
         engine::UserMaterialLines(engine::UserMaterialOf(state.Material))) {
      lines.append(QString::fromUtf8(kUserLinePrefix) + QString::fromStdString(line));
    }
  } else if (state.Material != engine::MaterialValue::Silicon || !state.Model.IsDefault()) {
    lines.append(QString::fromUtf8(engine::MaterialRowOf(state.Material).name));
  }
  if (!state.Model.IsDefault()) {
    lines.append(QString::fromStdString(engine::ModelLineOf(state.Model)));
  }
  return lines;
}

MaterialLines ReadMaterialLines(LegacyTextReader& reader, int restChars) {
  const std::optional<std::string> rest = reader.TakeLine(restChars);
  if (!rest || std::ssize(*rest) > restChars) return {};
  const int start = reader.Line();
  const std::optional<std::string> line = reader.TakeLine(kNameLineChars);
  if (!line) return {};
  // Only a word of ASCII letters is taken for a name: a number begins a further block, and
  // other text after the block was never read and stays ignored.
  const std::string_view word = FirstWord(*line);
  if (word == kUserMaterialMark) return ReadUserMaterial(reader);
  if (!IsName(word)) return {};
  const auto material = engine::MaterialNamed(word);
  if (!material) reader.Fail(MalformedFileError::Kind::UnknownMaterial, start);
  return {*material, ReadModelLine(reader)};
}

}  // namespace files
