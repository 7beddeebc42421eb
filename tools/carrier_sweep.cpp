// carrier-sweep: the calculator's run for scripts; rows on standard output.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "engine/arithmetic.h"
#include "engine/calc_state.h"
#include "engine/number_text.h"
#include "engine/presets.h"
#include "engine/run_inputs.h"
#include "engine/sweep.h"

namespace {

constexpr int kExitRejected = 2;
constexpr int kExitArithmetic = 3;

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: carrier-sweep [--type N] [--ed1 TEXT] [--nd1 TEXT] [--ed2 TEXT] [--nd2 TEXT]\n"
      "                     [--ea1 TEXT] [--na1 TEXT] [--ea2 TEXT] [--na2 TEXT]\n"
      "                     [--from TEXT] [--to TEXT]\n"
      "\n"
      "Solves charge neutrality in doped silicon from --from to --to kelvin (default 10 to\n"
      "700) in 0.1 K steps and prints the header and one row per temperature: T, Fermi level\n"
      "(eV), electron and hole densities (m^-3). The judgement goes to standard error.\n"
      "  --type N       condition type 1..6; fills the fields with that preset first\n"
      "  --ed1/--ed2    donor ionisation energies (meV)   --nd1/--nd2  concentrations (cm^-3)\n"
      "  --ea1/--ea2    acceptor ionisation energies (meV) --na1/--na2  concentrations (cm^-3)\n"
      "Each TEXT is read as the input field would read it. Exit status: 0 done, 1 usage,\n"
      "2 input rejected, 3 arithmetic error (rows so far kept).\n",
      out);
}

class StdoutSink : public engine::ISweepSink {
 public:
  void AppendResultRow(std::string_view row) override {
    std::fwrite(row.data(), 1, row.size(), stdout);
    std::fputc('\n', stdout);
  }
  void PlotPoint(double, double, double, double) override {}
  void ShowJudgement(bool electrons) override {
    std::fflush(stdout);
    std::fputs(electrons ? "電子 n型\n" : "正孔 p型\n", stderr);
  }
  void NotifyCompletion() override {}
};

// A command line has no window: notices and pane choice have nothing to show.
class NoWindowSteps : public engine::IRunSteps {
 public:
  void HideNotices() override {}
  void ShowRichPane() override {}
};

struct Options {
  engine::RunTexts texts;
  bool help = false;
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
      state.ConditionType = value[0] - '0';
      state.ConditionChosen = 1.0;
      options.texts.impurities = engine::PresetTexts(state.ConditionType);
    }
  }
  engine::ImpurityTexts& t = options.texts.impurities;
  const struct {
    const char* name;
    std::string* field;
  } fields[] = {{"--ed1", &t.ed1},
                {"--nd1", &t.nd1},
                {"--ed2", &t.ed2},
                {"--nd2", &t.nd2},
                {"--ea1", &t.ea1},
                {"--na1", &t.na1},
                {"--ea2", &t.ea2},
                {"--na2", &t.na2},
                {"--from", &options.texts.tstart},
                {"--to", &options.texts.tend},
                {"--type", nullptr}};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      options.help = true;
      return true;
    }
    bool known = false;
    for (const auto& f : fields) {
      if (std::strcmp(argv[i], f.name) == 0) {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "carrier-sweep: %s needs a value\n", f.name);
          return false;
        }
        if (f.field != nullptr) {
          *f.field = argv[i + 1];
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
  return true;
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
  StdoutSink sink;
  NoWindowSteps steps;
  try {
    if (auto notice = engine::PrepareRun(state, options.texts, steps)) {
      std::fprintf(stderr, "%s: %s\n", notice->title.c_str(), notice->text.c_str());
      return kExitRejected;
    }
    engine::RunSweep(state, sink);
  } catch (const engine::ConversionError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    return kExitRejected;
  } catch (const engine::ArithmeticError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    return kExitArithmetic;
  }
  return 0;
}
