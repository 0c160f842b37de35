// A data set as the analyses see it: its variables' labels and the exact
// means, standard deviations and correlations of their values, the ones the
// program writes into its .mns, .sig and .cor. It is read from a raw data
// file with the program's token reader and number conversion (noting on the
// way what the program passes over in silence: value tokens that are not
// whole numbers and text after the last observation), or from values held
// in memory in either row or column order, read in place.
//
// A value token NA, or NaN in memory, is a missing value. How the moments
// treat them is the request's missing method: each pair over the
// observations where both are present (pairwise), or only the observations
// without a missing value (listwise). Data without a missing value give the
// same moments either way.
//
// A pass sees every observation once; an observation_visitor sees each of
// them too, so another accumulator (scores, tables of categories) needs no
// second pass over the data.
#pragma once

#include <Eigen/Dense>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data_set/data_error.h"
#include "text/token_reader.h"

namespace tarvona {

/// A value token that is not a whole number, where it stands and what the
/// program makes of it.
struct odd_value {
  long long line = 0;
  std::string observation;  ///< the observation's label
  std::string variable;     ///< the variable's label
  std::string text;         ///< the token as written
  double read_as = 0.0;     ///< the value the program reads from it
};

/// How many odd values are kept with their positions.
inline constexpr int listed_odd_values = 10;

/// How the moments treat missing values.
enum class missing_method { pairwise, listwise, fiml };

/// The method's name as the command lines and the JSON write it.
const char* missing_method_name(missing_method method);
/// The method named `name` (pairwise, listwise or fiml); false for another.
bool parse_missing_method(const std::string& name, missing_method& method);

/// The missing values a pass found among the measured variables.
struct missing_values {
  missing_method method = missing_method::pairwise;
  /// Whether any measured value was missing; when not, the fields below
  /// hold no missing cell, every observation complete and every pair count n.
  bool any = false;
  std::vector<long long> cells;  ///< missing values per measured variable
  long long observations = 0;    ///< every observation read, complete or not
  long long complete = 0;        ///< observations without a missing value
  /// Measured variables x measured variables: the observations where both
  /// are present; the diagonal where the variable is.
  Eigen::Matrix<long long, Eigen::Dynamic, Eigen::Dynamic> pair_counts;
  /// Under pairwise with a missing value: each pair's covariance over its
  /// joint observations (divisor n - 1, as R's cov with use = "pairwise");
  /// else empty.
  Eigen::MatrixXd covariances;
  long long smallest_pair_count() const;
  long long largest_pair_count() const;
};

/// What one pass over a data set found.
struct data_table {
  std::string file_name;  ///< empty for values in memory
  int observations = 0;
  int variables = 0;
  std::vector<std::string> labels;  ///< every variable's label, in data order
  long long odd_value_count = 0;
  std::vector<odd_value> first_odd_values;  ///< the first few, in file order
  bool text_after_data = false;             ///< the file holds more than its header announces

  /// The variables the moments below belong to (indices into labels,
  /// increasing); by default every variable.
  std::vector<int> measured;
  std::vector<double> means;
  std::vector<double> standard_deviations;  ///< divisor n; 0 for a constant variable
  std::vector<double> minima;
  std::vector<double> maxima;
  /// Unit diagonal; the rows and columns of constant variables hold 0.
  Eigen::MatrixXd correlations;
  /// Under listwise the moments above are those of the complete
  /// observations, and `observations` their number.
  missing_values missing;
};

/// Sees every observation of a pass: its label and the values of the
/// measured variables, in their order (NaN for a missing one).
class observation_visitor {
 public:
  virtual ~observation_visitor() = default;
  virtual void visit(std::string_view label, const double* values) = 0;
};

/// What a pass computes besides the labels.
struct data_request {
  std::vector<int> variables;  ///< increasing indices; empty: every variable
  /// Also sees each observation (under listwise only the complete ones).
  observation_visitor* visitor = nullptr;
  int threads = 0;  ///< adders of the exact sums; 0: the program's choice
  missing_method missing = missing_method::pairwise;
  /// When not empty, a missing value is refused (data_error) with this
  /// reason: for analyses that cannot yet take one.
  std::string missing_refused;
};

/// A raw data file: the header and labels are read when it is opened, the
/// observations by one pass.
class data_file {
 public:
  /// Opens the file and reads its header and labels; throws data_error when
  /// that fails or when it announces fewer than two observations or
  /// variables, or more than the file can hold.
  explicit data_file(const std::string& file_name);

  const std::string& file_name() const { return table_.file_name; }
  int observations() const { return table_.observations; }
  const std::vector<std::string>& labels() const { return table_.labels; }

  /// Reads every observation (once); throws data_error when the file ends
  /// early, a measured value is not finite, or the missing values leave a
  /// variable without answers, a pair with fewer than 3 joint answers or
  /// no complete observation for listwise.
  data_table read(const data_request& request = {});

 private:
  token_reader reader_;
  data_table table_;
};

/// Opens `file_name` and reads it in one pass.
data_table read_data_file(const std::string& file_name, const data_request& request = {});

/// `observations` x `variables` values in memory, value (i, j) at
/// values[i * row_stride + j * column_stride].
struct data_in_memory {
  const double* values = nullptr;
  long long observations = 0;
  int variables = 0;
  std::ptrdiff_t row_stride = 0;
  std::ptrdiff_t column_stride = 1;
  std::vector<std::string> labels;  ///< one per variable, of any length
  /// One per observation, or empty: the observations are numbered from 1.
  std::vector<std::string> observation_labels;

  double at(long long observation, int variable) const {
    return values[observation * row_stride + variable * column_stride];
  }
};

/// The table of values in memory; throws data_error when there are fewer
/// than two observations or variables, the labels do not fit, or a
/// measured value is not finite (naming its variable).
data_table read_data_in_memory(const data_in_memory& data, const data_request& request = {});

/// The label of observation `observation` (from 0) of `data`.
std::string observation_label(const data_in_memory& data, long long observation);

}  // namespace tarvona
