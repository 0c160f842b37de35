// Fuzzes the report over damaged result files. At start-up an in-process run
// on a small data set leaves a complete, consistent set of result files; each
// input then names one of them (first byte), picks the report's settings
// (next two bytes) and replaces that file with the rest of its bytes. The
// report must print, or end with a fatal error line; it never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "run/console.h"
#include "run/fatal_error.h"
#include "driver/run_sequence.h"
#include "run/run_settings.h"
#include "fuzz/fuzz_harness.h"
#include "report/report.h"

namespace tarvona::fuzzing {
namespace {

// Every file the report can print, the membership file last.
// clang-format off
const std::vector<std::string> report_files = {
    "S.dat", "S.mns", "S.sig", "S.cor", "S.cov", "S.ice", "S.iev", "S.fce", "S.plt", "S.cev", "S.uev",
    "S.uvs", "S.rcm", "S.rpt", "S.rev", "S.rvs", "S.uwt", "S.rwt", "S.usc", "S.rsc", "membership.dat"};
// clang-format on

constexpr std::string_view survey_data =
    "8 4 \r\nA B C D \r\n"
    "OBS1 3 4 2 5 \r\nOBS2 5 5 4 3 \r\nOBS3 2 3 3 4 \r\nOBS4 4 5 1 2 \r\n"
    "OBS5 1 2 2 5 \r\nOBS6 5 4 5 1 \r\nOBS7 3 2 4 3 \r\nOBS8 4 3 3 4 \r\n";

std::map<std::string, std::string>& sound_files() {
  static std::map<std::string, std::string> files;
  return files;
}

void run_in_process(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  if (run_tarvona(static_cast<int>(arguments.size()), argv.data()) != 0) std::abort();
}

// Iterated principal factors (Heywood cases allowed, two factors) with
// scores leave every file but the image covariance matrix and the membership
// file; those two get other sound matrix files of the same run.
void make_sound_files() {
  write_fuzz_file("S.dat", survey_data);
  run_in_process({"tarvona", "s", "-S", "-TF", "-H", "-N2"});
  for (const std::string& name : report_files) sound_files()[name] = read_fuzz_file(name);
  sound_files()["S.cov"] = sound_files()["S.cor"];
  sound_files()["membership.dat"] = sound_files()["S.uev"];
}

void apply_flags(unsigned flags) {
  run_settings& run = settings();
  run = run_settings{};
  run.base_name = "S";
  run.data_name = "S";
  const char types[] = {'P', 'I', 'F', 'P'};
  run.analysis_type = types[flags & 3];
  auto bit = [&](int n) { return ((flags >> n) & 1) != 0; };
  run.print_raw_data = bit(2);
  run.print_means = bit(3);
  run.print_correlations = bit(4);
  run.print_unrotated = bit(5);
  run.print_rotated = bit(6);
  run.rotate = bit(7);
  run.compute_scores = bit(8);
  run.print_weights = bit(9);
  run.print_scores = bit(10);
  run.print_sorted = bit(11);
  run.print_scree = bit(12);
  run.auto_classify = run.q_type = run.print_classification = bit(13);
  run.continuous_report = bit(14);
  run.group_breaks = bit(15);
}

}  // namespace
}  // namespace tarvona::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarvona::fuzzing::enter_fuzz_directory();
  tarvona::fuzzing::make_sound_files();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvona;
  using namespace tarvona::fuzzing;
  if (size < 3) return 0;
  const std::string& damaged = report_files[data[0] % report_files.size()];
  clear_fuzz_directory();
  for (const auto& [name, content] : sound_files()) {
    write_fuzz_file(name, name == damaged
                              ? std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3)
                              : std::string_view(content));
  }
  apply_flags(data[1] | (unsigned{data[2]} << 8));
  // The report starts from the format the log leaves: fixed notation.
  con().reset_format();
  con().set_precision(2);
  con().set_fixed();
  try {
    print_report();
    if (!settings().continuous_report && (console_sink().empty() || console_sink().back() != '\f'))
      __builtin_trap();
  } catch (const run_ended& ended) {
    print_run_end(ended);
    if (ended.exit_code != 1 || !ends_with_error_line(console_sink())) __builtin_trap();
  }
  return 0;
}
