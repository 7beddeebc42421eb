// The line after a parameter block that names the base material, and the one after it that
// names a carrier model other than the default. Silicon with the default model writes neither,
// so such a file stays as it always was; readers that stop after the block never see them.
#pragma once

#include <QStringList>

#include "engine/calc_state.h"
#include "engine/carrier_model.h"

namespace files {

class LegacyTextReader;

// The nine lines of the parameter block; for a material other than silicon, its name ("Ge",
// "GaAs") on one more line; for a model other than the default, the material's name ("Si" too)
// and the model's line ("FermiDirac", "Boltzmann PearsonBardeen", engine::ModelLineOf).
QStringList ParameterBlockWithMaterial(const engine::CalcState& state);

// A material of the user's own follows the block as a mark and at most kMaxUserLines lines
// of up to kUserLineChars characters: the bytes a reader may take for them beyond the block.
inline constexpr int kUserLineChars = 200;
inline constexpr int kMaxUserLines = 40;
inline constexpr qint64 kUserMaterialReadBytes = qint64{kMaxUserLines + 1} * (kUserLineChars + 2);

struct MaterialLines {
  engine::MaterialValue material = engine::MaterialValue::Silicon;
  engine::CarrierModel model;
};

// Reads what may follow the condition type: the rest of its line (of up to restChars
// characters; after a longer one nothing more is read) and the next line. When that line's
// first word is made of ASCII letters, it names the material, in any case ("Ge", "gaas"); a
// word that names none throws MalformedFileError with UnknownMaterial and the line. No line,
// or any other line (a further block, a note in other characters), means silicon and the
// default model. After a material's name the next line is read the same way: a first word of
// letters names the statistics ("FermiDirac", "boltzmann"; another throws UnknownModel), and a
// second word "PearsonBardeen", in any case, lowers the ionisation energies. A first word that
// begins with a statistics name and goes on ("FermiDirac2", "FermiDirac,") throws UnknownModel
// as well; no line or any other line (a number, other characters) means the default model.
// A line "@material" begins a material of the user's own, its text on the lines after it
// behind "@ " (engine::UserMaterialLines); the material is registered, and the line after
// them is the model line. Such a text that does not read throws BadUserMaterial.
MaterialLines ReadMaterialLines(LegacyTextReader& reader, int restChars);

}  // namespace files
