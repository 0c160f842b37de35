#include "report/report.h"

#include "run/console.h"
#include "run/run_settings.h"
#include "report/report_page.h"
#include "report/result_table.h"
#include "report/scree_page.h"

namespace tarvona {

void print_report() {
  const run_settings& run = settings();
  report_state& report = current_report();
  // A count past the page forces a page header before the first section.
  report.line_count = 55;
  report.page_number = 0;
  // The report is long and nobody waits on its single lines: it goes out
  // in large pieces.
  held_console_flushes held;

  if (run.print_raw_data) print_result_file(".dat", "Raw Data Matrix");
  if (run.print_means) {
    print_result_file(".mns", "Variable Means");
    print_result_file(".sig", "Unadjusted Standard Deviations");
  }
  if (run.print_correlations) {
    print_result_file(".cor", "Correlation Matrix");
    if (run.analysis_type == 'I') print_result_file(".cov", "Image Covariance Matrix");
  }
  if (run.analysis_type == 'F') {
    print_result_file(".ice", "Initial Communality Estimates");
    print_result_file(".iev", "Initial Eigenvalues");
    print_result_file(".fce", "Final Communality Estimates");
  }
  if (run.print_scree) print_scree_plot();
  if (run.print_unrotated) {
    print_result_file(".cev", "Unrotated Solution: Eigenvalues");
    print_result_file(run.print_sorted ? ".uvs" : ".uev", "Unrotated Solution: Factor Pattern");
  }
  // The rotated files exist only when the rotation ran in this run.
  if (run.print_rotated && run.rotate) {
    print_result_file(".rcm", "Rotated Solution: Percentage Communalities");
    print_result_file(".rpt", "Rotated Solution: Percentages of Variance Accounted For");
    print_result_file(run.print_sorted ? ".rvs" : ".rev", "Rotated Solution: Factor Pattern");
  }
  if (run.compute_scores && run.print_weights) {
    print_result_file(".uwt", "Unrotated Scoring Weights");
    if (run.rotate) print_result_file(".rwt", "Rotated Scoring Weights");
  }
  if (run.compute_scores && run.print_scores) {
    print_result_file(".usc", "Unrotated Factor Scores");
    if (run.rotate) print_result_file(".rsc", "Rotated Factor Scores");
  }
  if (run.auto_classify && run.print_classification) {
    print_result_file(run.membership_name, "Classification Results");
  }
  if (!run.continuous_report) con() << '\f';
}

}  // namespace tarvona
