// What kind of analysis a run was, told from its files alone: the eigenvalue
// table's percentages refer to a total that differs by analysis type (the
// number of variables for principal components, the trace of the image
// covariance matrix for image factoring, the sum of the final communalities
// for iterated principal factors), so the type is the one whose total the
// table matches. Whether the run rotated: its rotated pattern is there and
// belongs to this unrotated solution (same variables and factors, and the
// same communalities, which a rotation keeps). What cannot be told is
// reported as not determined, never guessed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "plot/run_files.h"

namespace tarvona::plot {

/// The eigenvalue table of a run (BASE.cev), checked for its shape.
struct eigenvalue_table {
  std::vector<double> eigenvalues;
  std::vector<double> percents;    ///< of the analysis's total
  std::vector<double> cumulative;  ///< running sum of the percentages
};

/// The table held by `table`; throws plot_error naming `file_name` when it
/// is not a 4-row eigenvalue table.
eigenvalue_table to_eigenvalue_table(const matrix& table, const std::string& file_name);

enum class analysis_kind { principal_components, principal_factors, image_factoring, undetermined };

struct run_summary {
  analysis_kind kind = analysis_kind::undetermined;
  bool q_type = false;
  int retained = 0;           ///< factors the run kept; 0 when no file tells
  bool rotated = false;       ///< the run's rotated pattern is there and fits
  std::string rotation_note;  ///< why rotated files were left aside, if they were

  /// "Principal components", "Q-type image factoring", ... or
  /// "Analysis type not determined".
  std::string analysis_text() const;
};

/// The summary of the run whose files are `files`, from its eigenvalue table
/// and its unrotated and rotated patterns (each absent when missing).
run_summary summarise_run(const run_files& files, const std::optional<eigenvalue_table>& table,
                          const std::optional<matrix>& unrotated, const std::optional<matrix>& rotated);

}  // namespace tarvona::plot
