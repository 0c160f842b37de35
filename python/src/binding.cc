// The extension module tarvona._core: converts arrays and options, releases
// the GIL while the analyses run and maps their errors to Python exceptions.
// Every number comes from the functions the companions call; the results
// travel as the companions' JSON documents (doubles printed to round trip).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "association/partial_moments.h"
#include "check/check_analysis.h"
#include "check/check_error.h"
#include "check/check_json.h"
#include "data_set/data_table.h"
#include "efa/bootstrap.h"
#include "efa/correlation_input.h"
#include "efa/efa_analysis.h"
#include "efa/efa_error.h"
#include "efa/efa_files.h"
#include "efa/efa_report.h"
#include "factor_model/score_weights.h"
#include "matrix/matrix.h"
#include "polychoric/polychoric_error.h"
#include "polychoric/polychoric_matrix.h"
#include "run/fatal_error.h"
#include "run/worker_threads.h"
#include "scales/pattern_scales.h"
#include "scales/scale_scores.h"
#include "scales/scales_analysis.h"
#include "scales/reliability_bootstrap.h"
#include "scales/scales_error.h"
#include "scales/scales_json.h"

namespace py = pybind11;

namespace tarvona {
namespace {

// Every analysis runs without the GIL. The libraries print nothing and keep
// no state between calls, so calls from several Python threads compute at
// the same time; their errors are exceptions, mapped to Python's below.
template <class Body>
auto run_library(Body&& body) {
  py::gil_scoped_release release;
  return body();
}

// A 2-D float64 array read in place, in either order.
data_in_memory view_of(const py::array& values, std::vector<std::string> labels) {
  // Only 2-D arrays pass: axis 0 is taken as the observations and axis 1 as the variables.
  if (values.ndim() != 2) throw std::invalid_argument("data must be 2-dimensional");
  // Both the dtype and the item size must be those of double, so an int or float32 array raises
  // TypeError here rather than being converted, since the values are read in place.
  if (!py::isinstance<py::array_t<double>>(values) || values.itemsize() != sizeof(double))
    throw py::type_error("data must hold float64 values");
  // Strides are in bytes and are divided by 8 below, so each must be a whole multiple: a byte
  // stride of 12, as from a view into a packed record array, is refused rather than truncated.
  for (int axis = 0; axis < 2; ++axis)
    if (values.strides(axis) % static_cast<py::ssize_t>(sizeof(double)) != 0)
      throw std::invalid_argument("data's strides must be whole float64 values");
  // The view points into the array's own buffer, so the array must stay alive and unchanged for as
  // long as the view is read.
  data_in_memory view;
  view.values = static_cast<const double*>(values.data());
  view.observations = values.shape(0);
  view.variables = static_cast<int>(values.shape(1));
  // Strides become counts of doubles: a C-ordered 100 by 5 array has byte strides 40 and 8, giving
  // row_stride 5 and column_stride 1; the same array in Fortran order gives 1 and 100.
  view.row_stride = values.strides(0) / static_cast<py::ssize_t>(sizeof(double));
  view.column_stride = values.strides(1) / static_cast<py::ssize_t>(sizeof(double));
  view.labels = std::move(labels);
  return view;
}

// Copies element by element into a new C-ordered array, so the column-major storage of Eigen's
// default matrix comes out with rows and columns in place rather than transposed.
py::array_t<double> to_array(const Eigen::MatrixXd& m) {
  py::array_t<double> out({m.rows(), m.cols()});
  auto write = out.mutable_unchecked<2>();
  for (Eigen::Index i = 0; i < m.rows(); ++i)
    for (Eigen::Index j = 0; j < m.cols(); ++j) write(i, j) = m(i, j);
  return out;
}

// A thread count from Python: at least 1.
int checked_threads(int threads) {
  // Any count outside 1 to 1024 raises ValueError, which pybind11 makes of std::invalid_argument.
  if (threads < 1 || threads > 1024) throw std::invalid_argument("threads must be from 1 to 1024");
  return threads;
}

// A request for the missing-value method named `missing` (NaN marks a
// missing value) on `threads` threads; `refused` names what cannot take one
// yet.
data_request missing_request(const std::string& missing, int threads, const std::string& refused = "") {
  data_request request;
  // An unknown method name is refused before any data is read, and the message repeats the name
  // the caller gave.
  if (!parse_missing_method(missing, request.missing))
    throw std::invalid_argument("missing must be pairwise, listwise or fiml, not " + missing);
  request.threads = checked_threads(threads);
  // Only the ordinal paths pass a reason; every other caller keeps the empty default.
  request.missing_refused = refused;
  return request;
}

py::tuple moments(const py::array& values, std::vector<std::string> labels, const std::string& missing,
                  int threads) {
  // Arguments are checked in this order, so a bad array is reported before a bad missing method or
  // thread count.
  const data_in_memory view = view_of(values, std::move(labels));
  const data_request request = missing_request(missing, threads);
  // The table is built without the GIL; its vectors and matrix become Python objects only after
  // run_library returns and the GIL is held again.
  const data_table table = run_library([&] { return read_data_in_memory(view, request); });
  // The tuple holds means, standard deviations, the correlation matrix, minima and maxima, in that
  // order.
  return py::make_tuple(py::cast(table.means), py::cast(table.standard_deviations),
                        to_array(table.correlations), py::cast(table.minima), py::cast(table.maxima));
}

polychoric_result polychoric_of(const data_in_memory& view, int threads) {
  // Passes the view's strides along, so the estimation reads the caller's array in place, in
  // either order.
  return polychoric_correlations(view.values, view.observations, view.variables, view.row_stride,
                                 view.column_stride, view.labels, threads);
}

// The polychoric matrix the analyses use, the pairwise estimates, each item's
// thresholds and whether the estimates were smoothed.
py::tuple polychoric(const py::array& values, std::vector<std::string> labels, int threads) {
  const data_in_memory view = view_of(values, std::move(labels));
  // Called for its check alone, since polychoric_of takes the raw count; a bad count raises before
  // the estimation starts.
  checked_threads(threads);
  const polychoric_result result = run_library([&] { return polychoric_of(view, threads); });
  const py::ssize_t p = view.variables;
  // The result's matrix and estimates are flat vectors laid row after row, copied straight into
  // C-ordered p by p arrays; fit_data reads the same vectors with index j * p + k.
  py::array_t<double> matrix({p, p}), estimates({p, p});
  std::copy(result.matrix.begin(), result.matrix.end(), matrix.mutable_data());
  std::copy(result.estimates.begin(), result.estimates.end(), estimates.mutable_data());
  return py::make_tuple(matrix, estimates, py::cast(result.thresholds), result.smoothed);
}

// The values in row order, every variable: what the polychoric parallel
// analysis resamples and a bootstrap draws from.
std::vector<double> row_values(const data_in_memory& view) {
  std::vector<double> rows;
  // The size is multiplied in size_t so that many observations times many variables cannot
  // overflow an int; reserving it avoids reallocation while filling.
  rows.reserve(static_cast<std::size_t>(view.observations) * static_cast<std::size_t>(view.variables));
  for (long long i = 0; i < view.observations; ++i)
    for (int j = 0; j < view.variables; ++j) rows.push_back(view.at(i, j));
  return rows;
}

// A data set file read as the companions read it: every observation's label
// and values, row after row.
py::tuple read_data_file_values(const std::string& file_name) {
  // Collects each visited observation; visit copies exactly `variables` values from each row
  // pointer, so that count must be set before the file is read.
  struct keep_rows : observation_visitor {
    std::vector<std::string> labels;
    std::vector<double> values;
    int variables = 0;
    void visit(std::string_view label, const double* row) override {
      labels.emplace_back(label);
      values.insert(values.end(), row, row + variables);
    }
  } rows;
  std::vector<std::string> variables;
  // The file is opened and read without the GIL; only the collected vectors are turned into Python
  // objects, after it returns.
  run_library([&] {
    data_file file(file_name);
    variables = file.labels();
    // Set from the file's own labels before read is called, so each visit copies one value per
    // variable.
    rows.variables = static_cast<int>(variables.size());
    data_request request;
    request.visitor = &rows;
    file.read(request);
    return 0;
  });
  // The observation count comes from the labels collected, so a file with no observations yields a
  // 0 by p array.
  const py::ssize_t n = static_cast<py::ssize_t>(rows.labels.size());
  py::array_t<double> values({n, static_cast<py::ssize_t>(variables.size())});
  // The values were appended row after row, which matches the C order of the new array.
  std::copy(rows.values.begin(), rows.values.end(), values.mutable_data());
  return py::make_tuple(variables, rows.labels, values);
}

// Partial moments for tarvona.dask: one partition's exact sums as the bytes
// of their documented layout, two such byte forms merged, and a byte form
// rounded into means, deviations and correlations. Bad bytes raise
// ValueError (partial_moments_error is a std::invalid_argument).
py::bytes partial_moments_of_values(const py::array& values, std::vector<std::string> labels) {
  const data_in_memory view = view_of(values, std::move(labels));
  // Unlike the other paths, this one requires exactly one label per column, since the labels are
  // handed to partial_moments_bytes together with the sums.
  if (static_cast<std::size_t>(view.variables) != view.labels.size())
    throw std::invalid_argument("data has " + std::to_string(view.variables) + " columns but " +
                                std::to_string(view.labels.size()) + " labels");
  const std::string bytes = run_library([&] {
    return partial_moments_bytes(view.values, view.observations, view.labels, view.row_stride, view.column_stride,
                                 1);
  });
  return py::bytes(bytes);
}

py::bytes merge_partial_moments(const py::bytes& first, const py::bytes& second) {
  // Both inputs are copied into std::string while the GIL is held, since a py::bytes may not be
  // read once the GIL is released.
  const std::string a = first;
  const std::string b = second;
  std::string merged;
  {
    // The release is scoped to this block, so the GIL is held again before the merged bytes become
    // a Python object.
    py::gil_scoped_release release;
    merged = merge_partial_moments_bytes(a, b);
  }
  return py::bytes(merged);
}

py::tuple finish_partial_moments(const py::bytes& partial) {
  const std::string bytes = partial;
  // Filled by finish_partial_moments_bytes with the variables' labels, whose count then fixes the
  // matrix size p.
  std::vector<std::string> labels;
  exact_moments_result result;
  {
    py::gil_scoped_release release;
    result = finish_partial_moments_bytes(bytes, labels);
  }
  const py::ssize_t p = static_cast<py::ssize_t>(labels.size());
  py::array_t<double> r({p, p});
  // The matrix starts all zero and receives the correlations only when not_finite is negative;
  // otherwise it stays all zero, so callers must read not_finite, the tuple's last element, before
  // using r.
  std::fill(r.mutable_data(), r.mutable_data() + p * p, 0.0);
  if (result.not_finite < 0) std::copy(result.correlations.begin(), result.correlations.end(), r.mutable_data());
  return py::make_tuple(labels, result.observations, result.means, result.deviations, r, result.constant,
                        result.not_finite);
}

std::string check_document(const py::array& values, std::vector<std::string> labels, int iterations,
                           std::uint64_t seed, bool ordinal, const std::string& missing, int threads) {
  // Checked before the data is touched, so a bad count raises ValueError without reading anything.
  if (iterations < 1) throw std::invalid_argument("iterations must be at least 1");
  const data_in_memory view = view_of(values, std::move(labels));
  const data_request request =
      missing_request(missing, threads, ordinal ? "polychoric correlations do not take missing answers yet" : "");
  return run_library([&] {
    check_options options;
    options.data_set = "data";
    options.iterations = iterations;
    options.seed = seed;
    options.threads = checked_threads(threads);
    options.polychoric = ordinal;
    options.missing = request.missing;
    // Pearson checks pass no rows; the ordinal path also hands analyse_data the values row after
    // row, which its polychoric parallel analysis resamples.
    if (!ordinal) return format_check_json(analyse_data(read_data_in_memory(view, request), options), options);
    // rows is a local of the lambda, so it exists only while analyse_data runs.
    const std::vector<double> rows = row_values(view);
    return format_check_json(analyse_data(read_data_in_memory(view, request), options, &rows), options);
  });
}

// A fitted model: the companion's results, its JSON and report, and scores
// of new data by the fit's means, standard deviations and weights.
class efa_fit {
 public:
  // Takes both by value and moves them in, so the fit owns its own results and options
  // independently of the call that made it.
  efa_fit(efa_results results, efa_options options)
      : results_(std::move(results)), options_(std::move(options)) {}

  std::string json() const {
    // Formatted anew from the stored results and options, without the GIL, each time json is
    // called; report works the same way.
    return run_library([&] { return efa_json(results_, options_, {}); });
  }
  std::string report() const {
    return run_library([&] { return format_efa_report(results_, options_, {}); });
  }
  // True only for fits of data; correlation-matrix fits hold no means or deviations, which is why
  // scores refuses them.
  bool from_data() const { return results_.input.from_data; }

  py::array_t<double> scores(const py::array& values, const std::string& method_name) const {
    score_method method = score_method::regression;
    // The method is parsed first, so a bad name raises ValueError even on a fit that could not be
    // scored anyway.
    if (!parse_score_method(method_name, method))
      throw std::invalid_argument("not a score method (regression, bartlett, tenberge): " + method_name);
    if (!results_.input.from_data)
      throw std::invalid_argument(
          "scores need the data's means and standard deviations; fit the data, "
          "not a correlation matrix");
    // Labels come from the fit, so the new array's columns are read in the fit's variable order;
    // the caller passes no names of its own.
    const data_in_memory view = view_of(values, results_.input.names);
    const Eigen::MatrixXd scored = run_library([&] {
      const efa_input& input = results_.input;
      // Weights are rebuilt on each call from the fitted correlations, pattern, factor
      // correlations and uniquenesses; weights has a row per variable and a column per factor.
      const Eigen::MatrixXd weights = score_weights(input.r, results_.rotation.pattern, results_.rotation.phi,
                                                    results_.uniquenesses, method);
      const int p = view.variables;
      Eigen::MatrixXd out(view.observations, weights.cols());
      // z and row are allocated once and reused for every observation.
      Eigen::VectorXd z(p);
      Eigen::VectorXd row(weights.cols());
      // As the companion's score pass: standardise, then weigh.
      for (long long i = 0; i < view.observations; ++i) {
        for (int j = 0; j < p; ++j) {
          const std::size_t at = static_cast<std::size_t>(j);
          // A value of 7 on an item with mean 5 and standard deviation 2 becomes z = 1; a NaN
          // value makes every score of its row NaN.
          z(j) = (view.at(i, j) - input.means[at]) / input.standard_deviations[at];
        }
        // Each score is one column of the weights dotted with z; noalias lets Eigen write the
        // product straight into row without a temporary.
        row.noalias() = weights.transpose() * z;
        out.row(static_cast<Eigen::Index>(i)) = row.transpose();
      }
      return out;
    });
    // Converted to a C-ordered array only after run_library returns and the GIL is held again.
    return to_array(scored);
  }

 private:
  // Kept whole because json, report and scores each read the results, and both documents also need
  // the options.
  efa_results results_;
  efa_options options_;
};

// Builds the options both fit paths share; each key of the rotation dict sets one rotation_options
// field, and every key is checked, so a misspelt option fails rather than being ignored.
efa_options efa_settings(int factors, const std::string& method, const py::dict& rotation, int threads) {
  efa_options options;
  options.data_set = "data";
  options.factors = factors;
  options.threads = checked_threads(threads);
  if (!parse_fit_method(method, options.method))
    throw std::invalid_argument("not a method (minres, ml, pa, pc, dwls, uls): " + method);
  rotation_options& chosen = options.rotation;
  for (const auto& [key, value] : rotation) {
    const std::string name = py::cast<std::string>(key);
    if (name == "rotation") {
      // Stored unchecked here; the criterion is checked against rotation_names once the whole dict
      // has been read.
      chosen.criterion = py::cast<std::string>(value);
    } else if (name == "gamma") {
      chosen.gamma = py::cast<double>(value);
    } else if (name == "epsilon") {
      chosen.epsilon = py::cast<double>(value);
    } else if (name == "kappa") {
      chosen.kappa = py::cast<double>(value);
    } else if (name == "normalize") {
      // None leaves normalize at its default instead of being cast to false.
      if (!value.is_none()) chosen.normalize = py::cast<bool>(value);
    } else if (name == "max_iterations") {
      chosen.max_iterations = py::cast<int>(value);
    } else if (name == "starts") {
      chosen.starts = py::cast<int>(value);
    } else if (name == "seed") {
      chosen.seed = py::cast<std::uint64_t>(value);
    } else {
      // Any key not listed above raises TypeError, as Python does for an unexpected keyword
      // argument.
      throw py::type_error("unknown rotation option: " + name);
    }
  }
  const std::vector<std::string>& names = rotation_names();
  // Runs after the loop, so a dict without a rotation key validates the default criterion.
  if (std::find(names.begin(), names.end(), chosen.criterion) == names.end()) {
    std::string list;
    // Joins the known names with commas: for names a, b and c the list reads "a, b, c".
    for (const std::string& known : names) list += (list.empty() ? "" : ", ") + known;
    throw std::invalid_argument("not a rotation (" + list + "): " + chosen.criterion);
  }
  return options;
}

// The observations of the view, row after row, for a bootstrap.
efa_fit fit_data(const py::array& values, std::vector<std::string> labels, int factors,
                 const std::string& method, const py::dict& rotation, bool ordinal, const std::string& missing,
                 int threads, std::optional<int> bootstrap, double level) {
  // Options are settled first, so option errors raise before the array is looked at.
  efa_options options = efa_settings(factors, method, rotation, threads);
  options.polychoric = ordinal;
  options.bootstrap = bootstrap;
  options.level = level;
  // Ordinal fits name polychoric correlations as what cannot take missing answers.
  const data_request request =
      missing_request(missing, threads, ordinal ? "polychoric correlations do not take missing answers yet" : "");
  options.missing = request.missing;
  const data_in_memory view = view_of(values, std::move(labels));
  return run_library([&] {
    // Bootstrap options are checked inside the library, without the GIL, before any data is read.
    check_bootstrap_options(options);
    efa_input input = input_from_table(read_data_in_memory(view, request), "data");
    // A bootstrap is refused whenever the input records any missing answer, whichever missing
    // method was chosen.
    if (options.bootstrap && input.missing.any)
      throw efa_error("a bootstrap does not take observations with missing answers (NaN) yet");
    if (ordinal) {
      // As tarvona-efa --cor poly: the polychoric matrix, with the data's
      // means and standard deviations kept for the scores.
      polychoric_result result = polychoric_of(view, options.threads);
      // Copies the flat polychoric vector, row after row, over the correlations read from the
      // table into input.r.
      const Eigen::Index p = static_cast<Eigen::Index>(input.names.size());
      for (Eigen::Index j = 0; j < p; ++j)
        for (Eigen::Index k = 0; k < p; ++k)
          input.r(j, k) = result.matrix[static_cast<std::size_t>(j * p + k)];
      // Moved into the input only after its matrix has been copied out above.
      input.polychoric = std::move(result);
      // The default number of factors resamples the items, as tarvona-efa does.
      input.item_columns = columns_of_rows(row_values(view), view.observations, view.variables);
      // dwls and uls weigh the correlations by their asymptotic covariance,
      // made from each observation's categories.
      if (ordinal_least_squares(options.method))
        input.categories = code_categories(view.values, view.observations, view.variables, view.row_stride,
                                           view.column_stride, input.polychoric->categories);
    }
    efa_results results = analyse_correlations(std::move(input), options);
    // The bootstrap runs after the fit, since it takes the fitted results, and draws from the
    // observations row after row.
    if (options.bootstrap) results.intervals = bootstrap_solution(row_values(view), results, options);
    // The options are copied into the fit with its results, so later json, report and scores calls
    // use these settings.
    return efa_fit(std::move(results), options);
  });
}

// forcecast and c_style let pybind11 hand over a C-ordered float64 copy of an array of another
// type or order, so the unchecked reads below can index it directly.
efa_fit fit_correlations(const py::array_t<double, py::array::c_style | py::array::forcecast>& r,
                         std::vector<std::string> labels, long long observations, int factors,
                         const std::string& method, const py::dict& rotation, int threads) {
  const efa_options options = efa_settings(factors, method, rotation, threads);
  // Options are parsed before the matrix shape is checked, so a bad method or rotation raises
  // first.
  if (r.ndim() != 2 || r.shape(0) != r.shape(1))
    throw std::invalid_argument("the correlation matrix must be square");
  const Eigen::Index p = r.shape(0);
  if (p < 2) throw std::invalid_argument("a correlation matrix of at least 2 variables is needed");
  if (static_cast<Eigen::Index>(labels.size()) != p)
    throw std::invalid_argument("one label per variable of the correlation matrix is needed");
  // The upper bound keeps the count within int, whose largest value is 2147483647, for the cast
  // below.
  if (observations < 2 || observations > 2000000000LL)
    throw std::invalid_argument("n_obs must be from 2 to 2000000000");
  Eigen::MatrixXd matrix_values(p, p);
  auto read = r.unchecked<2>();
  for (Eigen::Index i = 0; i < p; ++i)
    for (Eigen::Index j = 0; j < p; ++j) {
      // A NaN or infinite entry raises ValueError naming its row and column labels, for instance
      // "row a, column b".
      if (!std::isfinite(read(i, j)))
        throw std::invalid_argument("row " + labels[static_cast<std::size_t>(i)] + ", column " +
                                    labels[static_cast<std::size_t>(j)] +
                                    " of the correlation matrix is not a number");
      matrix_values(i, j) = read(i, j);
    }
  return run_library([&] {
    efa_input input = input_from_matrix(std::move(matrix_values), std::move(labels),
                                        static_cast<int>(observations), "data", "");
    return efa_fit(analyse_correlations(std::move(input), options), options);
  });
}

// Hands each observation of the pass to the scale scores.
struct scores_visitor : observation_visitor {
  // A reference, so the scale_scores it fills must outlive the visitor; scales_document keeps both
  // inside the same lambda.
  scale_scores& scores;
  explicit scores_visitor(scale_scores& into) : scores(into) {}
  // Passes each observation's label and row pointer straight on to the scores.
  void visit(std::string_view label, const double* values) override { scores.add(label, values); }
};

// Keys given as (name, [(variable index, reversed), ...]) pairs.
std::vector<scale_key> keys_of(
    const std::vector<std::pair<std::string, std::vector<std::pair<int, bool>>>>& given,
    const std::vector<std::string>& labels) {
  std::vector<scale_key> keys;
  // Scale names must be unique; each new name is compared with every earlier one, so the check is
  // quadratic in the number of scales.
  for (const auto& [name, items] : given) {
    for (const scale_key& earlier : keys)
      if (earlier.name == name) throw std::invalid_argument("scale " + name + " is given twice");
    // A scale with fewer than two items raises ValueError before its items are looked at.
    if (items.size() < 2) throw std::invalid_argument("scale " + name + " needs at least 2 items");
    scale_key key;
    key.name = name;
    for (const auto& [variable, reversed] : items) {
      // The same variable index twice within one scale is refused; the same index in two different
      // scales is allowed.
      if (std::find(key.items.begin(), key.items.end(), variable) != key.items.end())
        throw std::invalid_argument("scale " + name + " lists item " +
                                    labels[static_cast<std::size_t>(variable)] + " twice");
      key.items.push_back(variable);
      // items and reversed stay parallel: one reversal flag per item, in the given order.
      key.reversed.push_back(reversed);
    }
    keys.push_back(std::move(key));
  }
  // Checked after the loop, so an empty list of keys raises ValueError here.
  if (keys.empty()) throw std::invalid_argument("no scale is given");
  return keys;
}

py::tuple scales_document(
    const py::array& values, std::vector<std::string> labels,
    const std::vector<std::pair<std::string, std::vector<std::pair<int, bool>>>>& keys,
    std::optional<py::array_t<double, py::array::c_style | py::array::forcecast>> loadings,
    std::vector<std::string> factor_names, double min_loading, int omega_factors, bool ordinal,
    const std::string& missing, int threads, std::optional<int> bootstrap, double level, std::uint64_t seed) {
  // labels is copied into the view rather than moved, since results.labels and the pattern's row
  // labels use it too.
  const data_in_memory view = view_of(values, labels);
  scales_options options;
  // Only the parsed method is kept; the thread count is checked on the next line but one.
  options.missing = missing_request(missing, threads).missing;
  options.data_set = "data";
  options.threads = checked_threads(threads);
  options.bootstrap = bootstrap;
  options.level = level;
  options.seed = seed;
  options.min_loading = min_loading;
  options.omega_factors = omega_factors;
  options.polychoric = ordinal;
  scales_results results;
  results.base = "data";
  results.observations = view.observations;
  results.labels = labels;
  std::optional<matrix> pattern;
  // When loadings are given, the keys argument is not read; the scales are found from the loadings
  // instead.
  if (loadings) {
    options.source = item_source::efa;
    // The loadings must be variables by factors: 6 labels and 2 factor names need a 6 by 2 array.
    if (loadings->ndim() != 2 || loadings->shape(0) != static_cast<py::ssize_t>(labels.size()) ||
        loadings->shape(1) != static_cast<py::ssize_t>(factor_names.size()))
      throw std::invalid_argument("loadings must have a row per variable and a column per factor");
    // The pattern copies the loadings and takes the variable labels as row labels and factor_names
    // as column labels.
    pattern.emplace(static_cast<int>(loadings->shape(0)), static_cast<int>(loadings->shape(1)));
    auto read = loadings->unchecked<2>();
    for (int i = 0; i < pattern->nrows(); ++i) {
      pattern->setrowlab(i, labels[static_cast<std::size_t>(i)]);
      for (int j = 0; j < pattern->ncols(); ++j) pattern->at(i, j) = read(i, j);
    }
    for (int j = 0; j < pattern->ncols(); ++j)
      pattern->setcollab(j, factor_names[static_cast<std::size_t>(j)]);
  } else {
    // Hand-made keys are built and checked while the GIL is held, before any analysis runs.
    results.keys = keys_of(keys, labels);
  }
  std::vector<double> scores_values;
  std::string document = run_library([&] {
    // Bootstrap options are checked before any data is read.
    check_reliability_bootstrap(options);
    if (pattern) {
      // Scales are found from the pattern using min_loading; the found scales replace
      // results.keys, and the side lists go into the results for the document.
      pattern_scales found =
          scales_from_pattern(*pattern, "the loadings", results.labels, options.min_loading);
      results.keys = std::move(found.scales);
      results.below_minimum = std::move(found.below_minimum);
      results.single_item_factors = std::move(found.single_item_factors);
      results.turned_factors = std::move(found.turned_factors);
    }
    // Runs once the keys are final on either path, and before scale_scores is built from
    // results.keys and results.omega_items.
    list_scale_items(results);
    scale_scores scores(results.keys, results.omega_items);
    scores_visitor visitor(scores);
    item_moments moments;
    // measure_scales reads the data through this callback with requests of its own making, while
    // visitor sees every observation and moments receives the items' moments.
    measure_scales(
        results, [&](const data_request& request) { return read_data_in_memory(view, request); }, options,
        &visitor, &moments);
    // Computed while scores and moments still exist, since both are locals of the lambda.
    scores_values = scores.values(moments, options.range);
    if (options.bootstrap) {
      // The items' values, row after row, as the bootstrap draws them.
      std::vector<double> items;
      // Only the omega items are drawn, row after row: with omega_items 0 and 2 and 3
      // observations, items holds 6 values.
      for (long long i = 0; i < view.observations; ++i)
        for (const int j : results.omega_items) items.push_back(view.at(i, j));
      results.intervals = bootstrap_reliability(items, results, options);
    }
    return scales_json(results, options);
  });
  // Built with the GIL held again: one row per observation and one column per scale, filled from
  // scores_values in order.
  const py::ssize_t n = view.observations;
  const py::ssize_t k = static_cast<py::ssize_t>(results.keys.size());
  py::array_t<double> scores_array({n, k});
  std::copy(scores_values.begin(), scores_values.end(), scores_array.mutable_data());
  return py::make_tuple(document, scores_array);
}

}  // namespace
}  // namespace tarvona

PYBIND11_MODULE(_core, module) {
  using namespace tarvona;
  module.doc() = "The C++ analyses under the tarvona package.";
  // Each library error type becomes ValueError with its message; an exception of any other type
  // escapes this translator uncaught and goes on to pybind11's own translators.
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      // An empty exception pointer is ignored.
      if (failure) std::rethrow_exception(failure);
    } catch (const data_error& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const check_error& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const efa_error& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const scales_error& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const polychoric_error& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const run_ended& e) {
      // The matrix engine's exit: a matrix it cannot make or use.
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });
  module.def("default_threads", &worker_threads);
  module.def("read_data", &read_data_file_values, py::arg("file_name"));
  module.def("moments", &moments, py::arg("values"), py::arg("labels"), py::arg("missing"), py::arg("threads"));
  module.def("partial_moments", &partial_moments_of_values, py::arg("values"), py::arg("labels"));
  module.def("merge_partial_moments", &merge_partial_moments, py::arg("first"), py::arg("second"));
  module.def("finish_partial_moments", &finish_partial_moments, py::arg("partial"));
  module.def("polychoric", &polychoric, py::arg("values"), py::arg("labels"), py::arg("threads"));
  module.def("check", &check_document, py::arg("values"), py::arg("labels"), py::arg("iterations"),
             py::arg("seed"), py::arg("ordinal"), py::arg("missing"), py::arg("threads"));
  // No constructor is bound, so Python obtains Fit objects only from fit_data and
  // fit_correlations.
  py::class_<efa_fit>(module, "Fit")
      .def("json", &efa_fit::json)
      .def("report", &efa_fit::report)
      .def("from_data", &efa_fit::from_data)
      .def("scores", &efa_fit::scores, py::arg("values"), py::arg("method"));
  // bootstrap defaults to None, leaving the options without a bootstrap, and level defaults to
  // 0.95.
  module.def("fit_data", &fit_data, py::arg("values"), py::arg("labels"), py::arg("factors"),
             py::arg("method"), py::arg("rotation"), py::arg("ordinal"), py::arg("missing"), py::arg("threads"),
             py::arg("bootstrap") = py::none(), py::arg("level") = 0.95);
  module.def("fit_correlations", &fit_correlations, py::arg("r"), py::arg("labels"), py::arg("observations"),
             py::arg("factors"), py::arg("method"), py::arg("rotation"), py::arg("threads"));
  module.def("scales", &scales_document, py::arg("values"), py::arg("labels"), py::arg("keys"),
             py::arg("loadings"), py::arg("factor_names"), py::arg("min_loading"), py::arg("omega_factors"),
             py::arg("ordinal"), py::arg("missing"), py::arg("threads"), py::arg("bootstrap") = py::none(),
             py::arg("level") = 0.95, py::arg("seed") = 1);
}
