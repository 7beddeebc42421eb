// carrier-sweep: the calculator's run for scripts; rows, or the chart data as CSV, on standard
// output.
#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/fit.h"
#include "analysis/model_solver.h"
#include "analysis/peak_spectrum.h"
#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/carrier_model.h"
#include "engine/materials.h"
#include "engine/number_text.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/species.h"
#include "engine/sweep.h"
#include "files/csv.h"
#include "files/file_error.h"
#include "files/file_io.h"
#include "files/measured_data.h"
#include "files/pane_text.h"
#include "files/parameter_file.h"
#include "files/result_file.h"
#include "tools/fit_report.h"

namespace {

constexpr int kExitRejected = 2;
constexpr int kExitArithmetic = 3;
constexpr int kExitOutputFile = 4;
constexpr int kExitFitFailed = 5;

// Words joined as a sentence lists them: "si, ge or gaas" with ", " and " or ".
std::string Joined(std::span<const std::string> words, std::string_view separator,
                   std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? last : separator;
    text += words[i];
  }
  return text;
}

std::string UsageText() {
  const std::vector<std::string> materials = engine::MaterialOptionWords();
  const std::string usage =
      "usage: carrier-sweep [--material " + Joined(materials, "|", "|") +
      "] [--type N] [--ed1 TEXT] [--nd1 TEXT]\n"
      "                     [--ed2 TEXT] [--nd2 TEXT] [--ea1 TEXT] [--na1 TEXT] [--ea2 TEXT]\n"
      "                     [--na2 TEXT] [--from TEXT] [--to TEXT] [-o FILE]\n"
      "                     [--format rows|csv] [--statistics boltzmann|fermi-dirac]\n"
      "                     [--ionisation-energy fixed|lowered]\n"
      "       carrier-sweep [--from TEXT] [--to TEXT] [-o FILE] [--format rows|csv]\n"
      "                     [--statistics ...] [--ionisation-energy ...] PARAMS.ke9\n"
      "       carrier-sweep --fit DATA --vary LIST [--carrier n|p] [--peak-start] [-o FILE]\n"
      "                     [--material M] [--type N] [--ed1 TEXT] ... [--na2 TEXT]\n"
      "\n"
      "Solves charge neutrality in doped silicon, germanium or gallium arsenide from --from to\n"
      "--to kelvin (default 10 to 700) in 0.1 K steps and prints the header and one row per\n"
      "temperature: T, Fermi level (eV), electron and hole densities (m^-3). The judgement\n"
      "goes to standard error.\n"
      "  --material M   base material: " +
      materials.front() + " (silicon, the default), " +
      Joined(std::span(materials).subspan(1), ", ", " or ") +
      "\n"
      "  --type N       condition type 1..6; fills the fields with that preset of the\n"
      "                 material first\n"
      "  --ed1/--ed2    donor ionisation energies (meV)    --nd1/--nd2  concentrations (cm^-3)\n"
      "  --ea1/--ea2    acceptor ionisation energies (meV) --na1/--na2  concentrations (cm^-3)\n"
      "  -o FILE        also write the result file (kek, Shift-JIS) the window's NT save\n"
      "                 would write right after this run; with --format csv, the CSV.\n"
      "                 Standard output is the same with or without -o. An existing FILE\n"
      "                 that is not a regular file (a device, a FIFO) is written to, never\n"
      "                 replaced; /dev/stdout, /dev/stderr and /dev/fd/N write through the\n"
      "                 descriptor the caller opened (appending where it appends). A FILE\n"
      "                 that is an input of the run (PARAMS.ke9, DATA) is refused\n"
      "  --format csv   print the chart data as CSV instead of the rows: T (K), 1000/T,\n"
      "                 Ef (eV), n, p (m^-3), every digit of each double\n"
      "  --statistics S boltzmann (the default: the exact rows of the specified model) or\n"
      "                 fermi-dirac (n = Nc F1/2((Ef - Ec)/kT), p likewise, solved by Brent's\n"
      "                 method to double precision); rows in the same format\n"
      "  --ionisation-energy E\n"
      "                 fixed (the default) or lowered: each species' energy falls with its\n"
      "                 own concentration, max(0, dE - alpha N^(1/3)) (Pearson-Bardeen)\n"
      "                 Both apply to PARAMS.ke9 too, over the model its file names; the -o\n"
      "                 file records a model other than the default\n"
      "  PARAMS.ke9     take the values, the condition type and the material from a 98\n"
      "                 parameter file and recompute as loading it in the window does\n"
      "  --fit DATA     fit the values of LIST to measured densities instead of a run: DATA\n"
      "                 holds T (K), density (cm^-3) and optionally its uncertainty per\n"
      "                 line (all points or none); with uncertainties each point weighs by\n"
      "                 its own, without them all alike and the standard errors are scaled\n"
      "                 by sqrt(chi^2 per degree of freedom). Prints\n"
      "                 parameter,value,standard_error,unit as CSV, and the chi^2,\n"
      "                 iterations, the weighting, correlations and any warning on standard\n"
      "                 error; -o writes the result file of a run with the fitted values\n"
      "  --vary LIST    the values the fit varies: a comma-separated subset of\n"
      "                 ed1,nd1,ed2,nd2,ea1,na1,ea2,na2; the others stay as given\n"
      "  --carrier n|p  DATA holds electron (n, the default) or hole densities\n"
      "  --peak-start   start donor 1 (acceptor 1 for p) from the peak of the spectrum\n"
      "                 n^2/(kT)^(5/2) exp(Eref/kT) of DATA instead of its fields\n"
      "Each TEXT is read as the input field would read it. Exit status: 0 done, 1 usage,\n"
      "2 input rejected, 3 arithmetic error (rows so far kept), 4 an output (the -o file or\n"
      "standard output) not written whole; a closed standard output still lets -o be written;\n"
      "5 the fit gave no result: it did not converge, the data do not determine a value, or\n"
      "the model cannot explain the data (it no longer meets charge neutrality, or a value\n"
      "would have no finite standard error). A fit with a result may still warn, on\n"
      "standard error, that its chi^2 per degree of freedom is far above 1 or that its\n"
      "residuals run in long runs of one sign.\n";
  return usage;
}

enum class Format { Rows, Csv };

// Standard output with every write checked. The first failure ends the writing (a reader
// that closed the pipe wants no more), but not the run: the -o file is still written.
class StandardOutput {
 public:
  void Line(std::string_view line) {
    Write(line);
    Write("\n");
  }
  void Text(std::string_view text) { Write(text); }
  void Flush() {
    errno = 0;
    if (error_ == 0 && std::fflush(stdout) != 0) Failed();
  }
  // The final flush and close; the cause of the first failure, or 0.
  int Close() {
    Flush();
    errno = 0;
    if (std::fclose(stdout) != 0 && error_ == 0) Failed();
    return error_;
  }

 private:
  void Write(std::string_view text) {
    errno = 0;
    if (error_ == 0 && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Failed();
  }
  void Failed() { error_ = errno != 0 ? errno : EIO; }

  int error_ = 0;
};

// Prints the run and keeps what -o writes: the rows for the result file, or the CSV text.
// Without an output it prints nothing: the run behind a fit's -o file.
class StdoutSink : public engine::ISweepSink {
 public:
  StdoutSink(Format format, StandardOutput* out, bool keep)
      : format_(format), out_(out), keep_(keep) {
    const std::string header =
        format == Format::Csv ? files::CsvHeader() : std::string(engine::kResultHeaderLine);
    Print(header);
    if (keep_ && format_ == Format::Csv) csv_ = header + '\n';
  }
  void AppendResultRow(std::string_view row) override {
    if (format_ == Format::Rows) {
      Print(row);
      if (keep_) rows_.emplace_back(row);
    }
  }
  void PlotPoint(double invTemp, double nt, double pt, double ef) override {
    if (format_ == Format::Csv) {
      const std::string cells = files::CsvCells({invTemp, ef, nt, pt});
      Print(cells);
      if (keep_) csv_ += cells + '\n';
    }
  }
  void ReportUnconverged(std::size_t count, double firstTemperature) override {
    if (out_ == nullptr) return;
    out_->Flush();
    std::fprintf(stderr,
                 "carrier-sweep: charge neutrality not met within 100 passes at %zu "
                 "temperatures, the first at %.1f K\n",
                 count, firstTemperature);
  }
  void ReportNearBandEdge(double firstTemperature, double lastTemperature) override {
    if (out_ == nullptr) return;
    out_->Flush();
    std::fprintf(stderr,
                 "carrier-sweep: from %.1f K to %.1f K the Fermi level is within 3 kT of a band "
                 "edge, where Boltzmann statistics no longer hold (--statistics fermi-dirac)\n",
                 firstTemperature, lastTemperature);
  }
  void ShowJudgement(bool electrons) override {
    if (out_ == nullptr) return;
    out_->Flush();
    std::fputs(electrons ? "電子 n型\n" : "正孔 p型\n", stderr);
  }
  void NotifyCompletion() override {}

  const std::vector<std::string>& rows() const { return rows_; }
  const std::string& csv() const { return csv_; }

 private:
  void Print(std::string_view line) {
    if (out_ != nullptr) out_->Line(line);
  }

  Format format_;
  StandardOutput* out_;
  bool keep_;
  std::vector<std::string> rows_;
  std::string csv_;
};

struct Rejected : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  engine::RunTexts texts;
  bool help = false;
  bool fieldsGiven = false;  // --type, --material or an impurity field
  std::optional<std::string> output;
  Format format = Format::Rows;
  std::optional<std::string> parameterFile;
  std::optional<std::string> fitData;
  std::optional<std::vector<analysis::FitValue>> varied;
  analysis::Carrier carrier = analysis::Carrier::Electrons;
  bool peakStart = false;
  std::optional<engine::Statistics> statistics;
  std::optional<bool> loweredIonisation;

  // The carrier model the options choose over the one the state holds.
  void ApplyModel(engine::CalcState& state) const {
    if (statistics) state.Model.statistics = *statistics;
    if (loweredIonisation) state.Model.loweredIonisation = *loweredIonisation;
  }
};

bool ParseOptions(int argc, char** argv, Options& options, engine::CalcState& state) {
  options.texts.tstart = engine::kStartTemperatureText;
  options.texts.tend = engine::kEndTemperatureText;
  options.texts.impurities = engine::StartupTexts();
  // --type first: the preset of the material fills the fields, as the window's condition
  // buttons do; the other options then replace them.
  engine::MaterialValue presetMaterial = engine::MaterialValue::Silicon;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--material") == 0) {
      presetMaterial = engine::MaterialNamed(argv[i + 1]).value_or(presetMaterial);
    }
  }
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
      state.ConditionType = engine::ConditionTypeValue{value[0] - '0'};
      state.ConditionChosen = true;
      options.texts.impurities = engine::PresetTexts(state.ConditionType, presetMaterial);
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
  // Each option once: a second one would silently replace the first (the fields and --type,
  // whose preset is applied above for every occurrence, as much as the others).
  std::vector<std::string_view> given;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      options.help = true;
      return true;
    }
    const std::string_view option = argv[i];
    if (option.size() > 1 && option[0] == '-') {
      for (const std::string_view earlier : given) {
        if (earlier == option) {
          std::fprintf(stderr, "carrier-sweep: %s given twice\n", argv[i]);
          return false;
        }
      }
      given.push_back(option);
    }
    if (std::strcmp(argv[i], "--material") == 0) {
      const auto material = i + 1 < argc ? engine::MaterialNamed(argv[i + 1]) : std::nullopt;
      if (!material) {
        std::fprintf(stderr, "carrier-sweep: --material takes %s\n",
                     Joined(engine::MaterialOptionWords(), ", ", " or ").c_str());
        return false;
      }
      engine::SelectMaterial(state, *material);
      options.fieldsGiven = true;
      ++i;
      continue;
    }
    if (std::strcmp(argv[i], "-o") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "carrier-sweep: -o needs a file name\n");
        return false;
      }
      options.output = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--fit") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "carrier-sweep: --fit needs a data file\n");
        return false;
      }
      options.fitData = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--vary") == 0) {
      options.varied = i + 1 < argc ? tools::ParseVaryList(argv[++i]) : std::nullopt;
      if (!options.varied) {
        std::fprintf(stderr,
                     "carrier-sweep: --vary takes names of ed1,nd1,ed2,nd2,ea1,na1,ea2,na2, "
                     "each once, separated by commas\n");
        return false;
      }
      continue;
    }
    if (std::strcmp(argv[i], "--carrier") == 0) {
      const std::string_view value = i + 1 < argc ? argv[++i] : "";
      if (value != "n" && value != "p") {
        std::fprintf(stderr, "carrier-sweep: --carrier takes n or p\n");
        return false;
      }
      options.carrier = value == "n" ? analysis::Carrier::Electrons : analysis::Carrier::Holes;
      continue;
    }
    if (std::strcmp(argv[i], "--statistics") == 0) {
      const std::string_view value = i + 1 < argc ? argv[++i] : "";
      options.statistics.reset();
      for (const engine::StatisticsNames& names : engine::kStatisticsNames) {
        if (value == names.optionWord) options.statistics = names.statistics;
      }
      if (!options.statistics) {
        std::fprintf(stderr, "carrier-sweep: --statistics takes boltzmann or fermi-dirac\n");
        return false;
      }
      continue;
    }
    if (std::strcmp(argv[i], "--ionisation-energy") == 0) {
      const std::string_view value = i + 1 < argc ? argv[++i] : "";
      if (value != "fixed" && value != "lowered") {
        std::fprintf(stderr, "carrier-sweep: --ionisation-energy takes fixed or lowered\n");
        return false;
      }
      options.loweredIonisation = value == "lowered";
      continue;
    }
    if (std::strcmp(argv[i], "--peak-start") == 0) {
      options.peakStart = true;
      continue;
    }
    if (std::strcmp(argv[i], "--format") == 0) {
      const std::string_view value = i + 1 < argc ? argv[++i] : "";
      if (value != "rows" && value != "csv") {
        std::fprintf(stderr, "carrier-sweep: --format takes rows or csv\n");
        return false;
      }
      options.format = value == "csv" ? Format::Csv : Format::Rows;
      continue;
    }
    if (argv[i][0] != '-') {
      if (options.parameterFile) {
        std::fprintf(stderr, "carrier-sweep: one parameter file only, not also %s\n", argv[i]);
        return false;
      }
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
  if (options.fitData.has_value() != options.varied.has_value()) {
    std::fprintf(stderr, "carrier-sweep: --fit and --vary go together\n");
    return false;
  }
  if (options.peakStart && !options.fitData) {
    std::fprintf(stderr, "carrier-sweep: --peak-start goes with --fit\n");
    return false;
  }
  if (options.fitData && (options.parameterFile || options.format == Format::Csv)) {
    std::fprintf(stderr, "carrier-sweep: --fit takes its values from the options\n");
    return false;
  }
  if (options.parameterFile && options.fieldsGiven) {
    std::fprintf(stderr,
                 "carrier-sweep: a parameter file brings its own values, type and material\n");
    return false;
  }
  return true;
}

// The run command's checks and conversions on the texts of the fields.
void PrepareFromFields(engine::CalcState& state, const engine::RunTexts& texts) {
  // A command line has no window: notices and pane choice have nothing to show.
  engine::NoWindowSteps steps;
  if (auto notice = engine::PrepareRun(state, texts, steps)) {
    throw Rejected(notice->title + ": " + notice->text);
  }
}

// The run command on the texts of the fields; the fields a save would read afterwards.
engine::ImpurityTexts RunFromFields(engine::CalcState& state, const Options& options,
                                    engine::ISweepSink& sink) {
  options.ApplyModel(state);
  PrepareFromFields(state, options.texts);
  engine::RunSweep(state, sink, analysis::SweepOptionsFor(state));
  return options.texts.impurities;
}

// A file name from the command line, its bytes as they are.
files::FileName ArgumentName(const std::string& argument) {
  return files::FileName::FromNative(QByteArray::fromStdString(argument));
}

// The parameter-file load as the window makes it; the fields as the load refills them.
engine::ImpurityTexts RunFromParameterFile(engine::CalcState& state, const Options& options,
                                           engine::ISweepSink& sink) {
  // A pipe or a device is read as a file: the reader stops after the ninth value.
  const files::ParameterValues values =
      files::ReadParameterFile(ArgumentName(*options.parameterFile), files::NonRegularFiles::Read);
  files::ApplyParameterFile(values, options.texts.tstart, options.texts.tend, state);
  options.ApplyModel(state);
  return files::RecomputeParameterFile(state, sink, analysis::SweepOptionsFor(state));
}

// What the window's save writes from the memo pane right after the run: the header, the
// rows, and the parameter block read back from the fields with the material line; or the
// CSV as printed.
void WriteOutputFile(const std::string& fileName, Format format, engine::CalcState& state,
                     const engine::ImpurityTexts& fields, const StdoutSink& sink) {
  const files::FileName name = ArgumentName(fileName);
  if (format == Format::Csv) {
    files::WriteFileAtomically(name, QByteArray::fromStdString(sink.csv()),
                               files::NonRegularTargets::Stream);
    return;
  }
  files::WritePaneText(
      name, files::ResultFileLines(sink.rows(), files::ParameterBlockOfFields(state, fields)),
      files::NonRegularTargets::Stream);
}

// An -o file that the run also reads would be replaced by what was computed from it: said
// on standard error before anything is computed. The same file by any name (a link, ./, a
// descriptor's name), told by its device and inode; only a regular file can be replaced.
bool OutputIsAnInput(const Options& options) {
  struct stat output {};
  if (!options.output || ::stat(options.output->c_str(), &output) != 0 ||
      !S_ISREG(output.st_mode)) {
    return false;
  }
  for (const std::optional<std::string>& input : {options.parameterFile, options.fitData}) {
    struct stat status {};
    if (input && ::stat(input->c_str(), &status) == 0 && status.st_dev == output.st_dev &&
        status.st_ino == output.st_ino) {
      std::fprintf(stderr, "保存先 %s は入力ファイル %s と同じファイルです\n",
                   ArgumentName(*options.output).text().toUtf8().constData(),
                   ArgumentName(*input).text().toUtf8().constData());
      return true;
    }
  }
  return false;
}

int CloseStandardOutput(StandardOutput& out, int status);
int Report(StandardOutput& out, const std::exception& e, int status);

// --peak-start: the first donor's (acceptor's) values from the peak spectrum, said on
// standard error.
void StartFromPeakSpectrum(engine::CalcState& prepared,
                           std::span<const analysis::Measurement> measured,
                           analysis::Carrier carrier) {
  const analysis::PeakStart start = analysis::PeakSpectrumStart(prepared, measured, carrier);
  const analysis::PeakEstimate& peak = start.estimate;
  analysis::SetInFieldUnits(prepared, start.energy, peak.energyMeV);
  analysis::SetInFieldUnits(prepared, start.concentration, peak.concentration);
  std::fprintf(
      stderr, "peak spectrum: Eref %g meV, peak at %.1f K: %s %.4g meV, %s %.4g cm^-3%s\n",
      peak.erefMeV, peak.peakTemperature, std::string(KeyOf(start.energy)).c_str(), peak.energyMeV,
      std::string(KeyOf(start.concentration)).c_str(), peak.concentration,
      peak.atEdge ? " (beside the edge of the data: a bound, not a peak; a start only)" : "");
}

// What the exit status says of a fit that gave no result: the input refused, the model's
// arithmetic, or the fit itself.
int ExitStatusOf(analysis::FitError::Kind kind) {
  using Kind = analysis::FitError::Kind;
  switch (kind) {
    case Kind::TooFewPoints:
    case Kind::NotUsed:
    case Kind::BadWeights:
    case Kind::BeyondTheGap:
    case Kind::BadStart:
    case Kind::NoPeak:
      return kExitRejected;
    case Kind::ModelFault:
      return kExitArithmetic;
    case Kind::NotConverged:
    case Kind::NotDetermined:
    case Kind::ModelFailed:
    case Kind::Cancelled:
      break;
  }
  return kExitFitFailed;
}

// --fit: the fields as starting and fixed values, the measured densities, the fitted values
// as CSV; with -o, the result file of a run with them.
int RunFit(engine::CalcState& state, const Options& options, StandardOutput& out) {
  if (OutputIsAnInput(options)) return CloseStandardOutput(out, kExitRejected);
  const engine::CalcState initial = state;
  try {
    const files::MeasuredData data =
        files::ReadMeasuredData(ArgumentName(*options.fitData), files::NonRegularFiles::Read);
    options.ApplyModel(state);
    PrepareFromFields(state, options.texts);
    if (options.peakStart) StartFromPeakSpectrum(state, data.points, options.carrier);
    const analysis::FitResult fit = analysis::FitImpurities(
        state, data.points, options.carrier, *options.varied,
        data.hasUncertainties ? analysis::Weighting::Uncertainties : analysis::Weighting::Equal);
    for (const std::string& line : tools::FitCsvLines(*options.varied, fit)) out.Line(line);
    out.Flush();
    for (const std::string& line : tools::FitSummaryLines(*options.varied, fit)) {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (options.output) {
      // The fields as the fit leaves them, then the run the window's Run would make of them,
      // written as that run's -o file; standard output keeps the CSV alone.
      Options fitted = options;
      analysis::WriteFittedValues(fitted.texts.impurities, *options.varied, fit,
                                  analysis::FittedDigits::Every);
      engine::CalcState run = initial;
      StdoutSink quiet(Format::Rows, nullptr, true);
      const engine::ImpurityTexts fields = RunFromFields(run, fitted, quiet);
      try {
        WriteOutputFile(*options.output, Format::Rows, run, fields, quiet);
      } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return CloseStandardOutput(out, kExitOutputFile);
      }
    }
  } catch (const analysis::FitError& e) {
    return Report(out, e, ExitStatusOf(e.kind()));
  } catch (const engine::ArithmeticError& e) {
    return Report(out, e, kExitArithmetic);
  } catch (const std::runtime_error& e) {  // Rejected, ConversionError, FileError
    return Report(out, e, kExitRejected);
  }
  return CloseStandardOutput(out, 0);
}

// Closes standard output; a failure of it, now or earlier, is said on one line and turns a
// success into kExitOutputFile.
int CloseStandardOutput(StandardOutput& out, int status) {
  if (const int error = out.Close()) {
    std::fprintf(stderr, "標準出力に書き込めません: %s\n",
                 files::DescribeSystemError(error).toUtf8().constData());
    return status == 0 ? kExitOutputFile : status;
  }
  return status;
}

// The message after the rows written so far; the exit status.
int Report(StandardOutput& out, const std::exception& e, int status) {
  out.Flush();
  std::fprintf(stderr, "%s\n", e.what());
  return CloseStandardOutput(out, status);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that closes the pipe early and a file-size limit both become failed writes
  // with a cause, not a silent death before the -o file is written.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  engine::CalcState state;
  Options options;
  if (!ParseOptions(argc, argv, options, state)) {
    std::fputs(UsageText().c_str(), stderr);
    return 1;
  }
  StandardOutput out;
  if (options.help) {
    out.Text(UsageText());
    return CloseStandardOutput(out, 0);
  }
  if (options.fitData) {
    return RunFit(state, options, out);
  }
  if (OutputIsAnInput(options)) return CloseStandardOutput(out, kExitRejected);
  StdoutSink sink(options.format, &out, options.output.has_value());
  engine::ImpurityTexts fields;
  try {
    fields = options.parameterFile ? RunFromParameterFile(state, options, sink)
                                   : RunFromFields(state, options, sink);
  } catch (const engine::ArithmeticError& e) {
    return Report(out, e, kExitArithmetic);
  } catch (const std::runtime_error& e) {  // Rejected, ConversionError, FileError
    return Report(out, e, kExitRejected);
  }
  int status = 0;
  if (options.output) {
    // The rows go first, so that `-o /dev/stdout` puts the file after them.
    out.Flush();
    try {
      WriteOutputFile(*options.output, options.format, state, fields, sink);
    } catch (const std::runtime_error& e) {  // ConversionError, FileError
      std::fprintf(stderr, "%s\n", e.what());
      status = kExitOutputFile;
    }
  }
  return CloseStandardOutput(out, status);
}
