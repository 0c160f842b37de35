/*
 * A gtest fixture that runs one stage in-process. The constructor saves the current directory,
 * moves into a fresh temporary one, and resets the global settings, observation cache and console
 * before capturing console output. The destructor undoes these steps in reverse. `dir` is
 * destroyed after the destructor body, so the directory is removed only once the test has left it.
 */
#include "support/stage_fixture.h"

#include <unistd.h>

#include <climits>
#include <stdexcept>

#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "matrix/observation_cache.h"

namespace tarvona::testing {

std::string numbered_label(const char* prefix, std::size_t number) {
  // Built with += : "V" + std::to_string(n) trips a false -Wrestrict in GCC 12.
  std::string label(prefix);
  label += std::to_string(number);
  return label;
}

stage_fixture::stage_fixture() {
  char buffer[PATH_MAX];
  // Throws when the current path is longer than PATH_MAX.
  if (!getcwd(buffer, sizeof buffer)) throw std::runtime_error("getcwd failed");
  previous_directory_ = buffer;
  if (chdir(dir.path().c_str()) != 0) throw std::runtime_error("chdir failed");
  settings() = run_settings{};
  // Dropping the cache keeps data cached by an earlier test out of this one.
  the_observation_cache().drop();
  // Assigned whole: GCC 12 gives a false -Wrestrict on a one-letter literal.
  const std::string name(1, 'T');
  settings().base_name = name;
  settings().data_name = name;
  con().reset();
  con().capture(&console_text);
}

stage_fixture::~stage_fixture() {
  the_observation_cache().drop();
  con().reset();
  settings() = run_settings{};
  // Reported as a non-fatal failure rather than thrown, since this runs in a destructor.
  if (chdir(previous_directory_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << previous_directory_;
}

// Only run_ended is caught; any other exception reaches gtest and fails the test.
int stage_fixture::run_stage(const std::function<void()>& stage) {
  try {
    stage();
  } catch (const run_ended& ended) {
    print_run_end(ended);
    return ended.exit_code;
  }
  return 0;
}

matrix stage_fixture::make_matrix(const std::vector<std::vector<double>>& rows,
                                  const std::vector<std::string>& row_labels,
                                  const std::vector<std::string>& column_labels) {
  int nrows = static_cast<int>(rows.size());
  // With no rows, the column count comes from the labels: make_matrix({}, {}, {"A","B"}) is 0 by
  // 2. Otherwise the first row sets it, a shorter later row throws from .at, and extra values in a
  // longer row are ignored.
  int ncols = rows.empty() ? static_cast<int>(column_labels.size()) : static_cast<int>(rows[0].size());
  matrix result(nrows, ncols);
  for (int i = 0; i < nrows; ++i) {
    for (int j = 0; j < ncols; ++j)
      result.val(i, j) = rows[static_cast<std::size_t>(i)].at(static_cast<std::size_t>(j));
  }
  for (std::size_t i = 0; i < row_labels.size(); ++i) result.setrowlab(static_cast<int>(i), row_labels[i]);
  for (std::size_t j = 0; j < column_labels.size(); ++j)
    result.setcollab(static_cast<int>(j), column_labels[j]);
  return result;
}

void stage_fixture::write_result(const char* extension, const std::vector<std::vector<double>>& rows,
                                 const std::vector<std::string>& row_labels,
                                 const std::vector<std::string>& column_labels) {
  make_matrix(rows, row_labels, column_labels).write_file(result_file(extension));
}

matrix stage_fixture::read_result(const char* extension) const {
  return matrix::from_file(result_file(extension));
}

}  // namespace tarvona::testing
