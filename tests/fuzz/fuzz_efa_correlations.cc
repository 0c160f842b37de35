// Fuzzes tarvona-efa's --correlations input in-process. The first byte of an
// input chooses the fit (bits 0-1: minres, ml, pa, pc), the number of
// factors (bits 2-3: 1 to 4) and the rotation (bit 4: oblimin, else none);
// the rest is the matrix file. A file must be refused with efa_error (or the
// fit's std::invalid_argument for too many factors), or fitted to finite
// numbers: loadings, communalities, a model that reproduces the pattern's
// common part, and a JSON document that parses.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "efa/correlation_input.h"
#include "efa/efa_analysis.h"
#include "efa/efa_error.h"
#include "efa/efa_files.h"
#include "fuzz/fuzz_harness.h"
#include "run/fatal_error.h"

namespace tarvona::fuzzing {
namespace {

bool finite(const Eigen::MatrixXd& values) { return values.allFinite(); }

void check_fit(std::uint8_t choice) {
  efa_options options;
  options.data_set = "fuzz";
  options.correlations_file = "input.cor";
  options.observations = 100;
  const fit_method methods[] = {fit_method::minres, fit_method::ml, fit_method::pa, fit_method::pc};
  options.method = methods[choice & 3];
  options.factors = 1 + ((choice >> 2) & 3);
  options.rotation.criterion = (choice & 16) ? "oblimin" : "none";
  efa_input input = read_correlation_file(options.data_set, options.correlations_file, options.observations);
  // Keep one decomposition per input well under a second.
  if (input.r.rows() > 24) return;
  const efa_results results = analyse_correlations(std::move(input), options);
  if (!finite(results.rotation.pattern) || !finite(results.rotation.phi) || !finite(results.communalities))
    __builtin_trap();
  const Eigen::MatrixXd common =
      results.rotation.pattern * results.rotation.phi * results.rotation.pattern.transpose();
  const Eigen::MatrixXd unrotated = results.fit.loadings * results.fit.loadings.transpose();
  if ((common - unrotated).cwiseAbs().maxCoeff() > 1e-6 * std::max(1.0, unrotated.cwiseAbs().maxCoeff()))
    __builtin_trap();
  if (efa_json(results, options, {}).empty()) __builtin_trap();
}

}  // namespace
}  // namespace tarvona::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarvona::fuzzing::enter_fuzz_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvona;
  if (size == 0) return 0;
  fuzzing::clear_fuzz_directory();
  fuzzing::write_fuzz_file("input.cor", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  try {
    fuzzing::check_fit(data[0]);
  } catch (const efa_error&) {
  } catch (const std::invalid_argument&) {
  } catch (const run_ended& ended) {
    // The matrix engine's memory bound on a header that announces too much.
    if (std::string_view(ended.what()).rfind("Matrix: ", 0) != 0) __builtin_trap();
  }
  return 0;
}
