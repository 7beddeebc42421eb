// carrier-sweep: the calculator's run for scripts; rows on standard output.
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/number_text.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/species.h"
#include "engine/sweep.h"
#include "files/file_error.h"
#include "files/pane_text.h"
#include "files/parameter_file.h"
#include "files/result_file.h"

namespace {

constexpr int kExitRejected = 2;
constexpr int kExitArithmetic = 3;
constexpr int kExitOutputFile = 4;

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: carrier-sweep [--type N] [--ed1 TEXT] [--nd1 TEXT] [--ed2 TEXT] [--nd2 TEXT]\n"
      "                     [--ea1 TEXT] [--na1 TEXT] [--ea2 TEXT] [--na2 TEXT]\n"
      "                     [--from TEXT] [--to TEXT] [-o FILE.kek]\n"
      "       carrier-sweep [--from TEXT] [--to TEXT] [-o FILE.kek] PARAMS.ke9\n"
      "\n"
      "Solves charge neutrality in doped silicon from --from to --to kelvin (default 10 to\n"
      "700) in 0.1 K steps and prints the header and one row per temperature: T, Fermi level\n"
      "(eV), electron and hole densities (m^-3). The judgement goes to standard error.\n"
      "  --type N       condition type 1..6; fills the fields with that preset first\n"
      "  --ed1/--ed2    donor ionisation energies (meV)    --nd1/--nd2  concentrations (cm^-3)\n"
      "  --ea1/--ea2    acceptor ionisation energies (meV) --na1/--na2  concentrations (cm^-3)\n"
      "  -o FILE        also write the result file (kek, Shift-JIS) the window's NT save\n"
      "                 would write right after this run\n"
      "  PARAMS.ke9     take the values and the condition type from a 98 parameter file and\n"
      "                 recompute as loading it in the window does\n"
      "Each TEXT is read as the input field would read it. Exit status: 0 done, 1 usage,\n"
      "2 input rejected, 3 arithmetic error (rows so far kept), 4 output file not written.\n",
      out);
}

class StdoutSink : public engine::ISweepSink {
 public:
  explicit StdoutSink(std::vector<std::string>* keep) : keep_(keep) {}
  void AppendResultRow(std::string_view row) override {
    std::fwrite(row.data(), 1, row.size(), stdout);
    std::fputc('\n', stdout);
    if (keep_ != nullptr) {
      keep_->emplace_back(row);
    }
  }
  void PlotPoint(double, double, double, double) override {}
  void ShowJudgement(bool electrons) override {
    std::fflush(stdout);
    std::fputs(electrons ? "電子 n型\n" : "正孔 p型\n", stderr);
  }
  void NotifyCompletion() override {}

 private:
  std::vector<std::string>* keep_;
};

struct Rejected : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  engine::RunTexts texts;
  bool help = false;
  bool fieldsGiven = false;  // --type or an impurity field
  std::optional<std::string> output;
  std::optional<std::string> parameterFile;
};

bool ParseOptions(int argc, char** argv, Options& options, engine::CalcState& state) {
  options.texts.tstart = engine::kStartTemperatureText;
  options.texts.tend = engine::kEndTemperatureText;
  options.texts.impurities = engine::StartupTexts();
  // --type first: the preset fills the fields, the other options then replace them.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--type") == 0) {
      if (i + 1 >= argc) {
        return false;
      }
      const std::string_view value = argv[i + 1];
      if (value.size() != 1 || value[0] < '1' || value[0] > '6') {
        std::fprintf(stderr, "carrier-sweep: --type takes 1 to 6\n");
        return false;
      }
      options.fieldsGiven = true;
      state.ConditionType = value[0] - '0';
      state.ConditionChosen = 1.0;
      options.texts.impurities = engine::PresetTexts(state.ConditionType);
    }
  }
  // --ed1, --nd1, ... for the species, then the temperatures.
  struct Field {
    std::string name;
    std::string* field;
  };
  std::vector<Field> fields;
  for (const engine::Species& s : engine::kSpecies) {
    fields.push_back({"--" + std::string(s.energyKey), &(options.texts.impurities.*s.energyText)});
    fields.push_back(
        {"--" + std::string(s.concentrationKey), &(options.texts.impurities.*s.concentrationText)});
  }
  fields.push_back({"--from", &options.texts.tstart});
  fields.push_back({"--to", &options.texts.tend});
  fields.push_back({"--type", nullptr});
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      options.help = true;
      return true;
    }
    if (std::strcmp(argv[i], "-o") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "carrier-sweep: -o needs a file name\n");
        return false;
      }
      options.output = argv[++i];
      continue;
    }
    if (argv[i][0] != '-' && !options.parameterFile) {
      options.parameterFile = argv[i];
      continue;
    }
    bool known = false;
    for (const auto& f : fields) {
      if (argv[i] == f.name) {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "carrier-sweep: %s needs a value\n", f.name.c_str());
          return false;
        }
        if (f.field != nullptr) {
          *f.field = argv[i + 1];
          options.fieldsGiven |= f.field != &options.texts.tstart && f.field != &options.texts.tend;
        }
        ++i;
        known = true;
        break;
      }
    }
    if (!known) {
      std::fprintf(stderr, "carrier-sweep: unknown option %s\n", argv[i]);
      return false;
    }
  }
  if (options.parameterFile && options.fieldsGiven) {
    std::fprintf(stderr, "carrier-sweep: a parameter file brings its own values and type\n");
    return false;
  }
  return true;
}

// The run command on the texts of the fields; the fields a save would read afterwards.
engine::ImpurityTexts RunFromFields(engine::CalcState& state, const Options& options,
                                    engine::ISweepSink& sink) {
  // A command line has no window: notices and pane choice have nothing to show.
  engine::NoWindowSteps steps;
  if (auto notice = engine::PrepareRun(state, options.texts, steps)) {
    throw Rejected(notice->title + ": " + notice->text);
  }
  engine::RunSweep(state, sink);
  return options.texts.impurities;
}

// The parameter-file load as the window makes it; the fields as the load refills them.
engine::ImpurityTexts RunFromParameterFile(engine::CalcState& state, const Options& options,
                                           engine::ISweepSink& sink) {
  // A pipe or a device is read as a file: the reader stops after the ninth value.
  const files::ParameterValues values = files::ReadParameterFile(
      QString::fromLocal8Bit(options.parameterFile->c_str()), files::NonRegularFiles::Read);
  return files::RecomputeParameterFile(values, options.texts.tstart, options.texts.tend, state,
                                       sink);
}

// What the window's save writes from the memo pane right after the run: the header, the
// rows and the parameter block read back from the fields.
void WriteResultFile(const std::string& fileName, engine::CalcState& state,
                     const engine::ImpurityTexts& fields, const std::vector<std::string>& rows) {
  const QStringList block =
      engine::ReadParameterValues(state, fields) ? files::ParameterBlock(state) : QStringList{};
  files::WritePaneText(QString::fromLocal8Bit(fileName.c_str()),
                       files::ResultFileLines(rows, block));
}

// The message after the rows written so far; the exit status.
int Report(const std::exception& e, int status) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", e.what());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  engine::CalcState state;
  Options options;
  if (!ParseOptions(argc, argv, options, state)) {
    PrintUsage(stderr);
    return 1;
  }
  if (options.help) {
    PrintUsage(stdout);
    return 0;
  }
  std::puts(engine::kResultHeaderLine);
  std::vector<std::string> rows;
  StdoutSink sink(options.output ? &rows : nullptr);
  engine::ImpurityTexts fields;
  try {
    fields = options.parameterFile ? RunFromParameterFile(state, options, sink)
                                   : RunFromFields(state, options, sink);
  } catch (const engine::ArithmeticError& e) {
    return Report(e, kExitArithmetic);
  } catch (const std::runtime_error& e) {  // Rejected, ConversionError, FileError
    return Report(e, kExitRejected);
  }
  if (options.output) {
    try {
      WriteResultFile(*options.output, state, fields, rows);
    } catch (const std::runtime_error& e) {  // ConversionError, FileError
      return Report(e, kExitOutputFile);
    }
  }
  return 0;
}
