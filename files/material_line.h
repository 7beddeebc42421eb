// The line after a parameter block that names the base material. Silicon writes none, so a
// silicon file stays as it always was; readers that stop after the block never see it.
#pragma once

#include <QStringList>

#include "engine/calc_state.h"

namespace files {

class LegacyTextReader;

// The nine lines of the parameter block and, for a material other than silicon, its name
// ("Ge", "GaAs") on one more line.
QStringList ParameterBlockWithMaterial(const engine::CalcState& state);

// Reads what may follow the condition type: the rest of its line (of up to restChars
// characters; after a longer one nothing more is read) and the next line. When that line's
// first word is made of ASCII letters, it names the material, in any case ("Ge", "gaas"); a
// word that names none throws MalformedFileError with UnknownMaterial and the line. No line,
// or any other line (a further block, a note in other characters), means silicon.
engine::MaterialValue ReadMaterialLine(LegacyTextReader& reader, int restChars);

}  // namespace files
