// KMO, MSA, SMC, the determinant, Bartlett's test, both eigenvalue sets and
// both forms of Velicer's MAP against an independent numpy computation
// (independent_measures.py), to 6 significant digits, on several data sets.
#include <gtest/gtest.h>

#include <cmath>

#include "check/check_analysis.h"
#include "check/check_test_data.h"
#include "support/e2e.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

// One named data set, held as the text of its raw data file. The name labels failures through
// SCOPED_TRACE.
struct measures_case {
  const char* name;
  std::string data;
};

std::vector<measures_case> measures_cases() {
  // Ten variables on two factors, with cross-loadings, negative loadings and one all-zero row.
  // Each row's squared loadings stay below 1 (at most 0.53, for {0.2, 0.7}), so every variable
  // keeps some unique noise.
  std::vector<std::vector<double>> mixed = {{0.7, 0.1}, {0.6, -0.3}, {0.5, 0.2}, {-0.4, 0.5}, {0.3, 0.6},
                                            {0.2, 0.7}, {0.1, 0.4},  {0.6, 0.3}, {0.0, 0.0},  {0.45, -0.45}};
  // In independent_items, each of the seven variables loads 0 on its one factor, so every column
  // is independent noise.
  return {
      {"survey", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat")},
      {"independent_items",
       model_data(150, std::vector<std::vector<double>>(7, std::vector<double>{0.0}), 11)},
      {"three_factors", model_data(400, simple_structure(3, 3, 0.75), 12)},
      {"two_factors_small_sample", model_data(60, mixed, 13)},
  };
}

// Relative agreement to 6 significant digits (values that are zero in
// double precision, such as an underflowing p-value, agree absolutely).
void expect_agrees(double expected, double actual, const std::string& what) {
  // The tolerance is 1e-6 of the larger magnitude: an expected 2.5 allows a difference of up to
  // 2.5e-6. The 1e-300 term lets two exact zeros agree.
  const double scale = std::max(std::abs(expected), std::abs(actual));
  EXPECT_LE(std::abs(expected - actual), 1e-6 * scale + 1e-300)
      << what << ": numpy " << expected << ", tarvona-check " << actual;
}

void expect_agrees(const std::vector<double>& expected, const std::vector<double>& actual,
                   const std::string& what) {
  // The sizes must agree before the elements are compared. Each element's label carries its index,
  // as in MSA[3].
  ASSERT_EQ(expected.size(), actual.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i)
    expect_agrees(expected[i], actual[i], what + "[" + std::to_string(i) + "]");
}

// Copies an Eigen vector into a std::vector so that the vector overload of expect_agrees can take
// it.
std::vector<double> values_of(const Eigen::VectorXd& vector) {
  return {vector.data(), vector.data() + vector.size()};
}

TEST(MeasuresTest, AgreeWithAnIndependentNumpyComputation) {
  for (const measures_case& data : measures_cases()) {
    SCOPED_TRACE(data.name);
    temp_dir dir;
    dir.write("DATA.dat", data.data);
    const std::map<std::string, std::vector<double>> numpy =
        reference_values(run_reference_script("tests/check/independent_measures.py", "'" + dir.file("DATA.dat") + "'"));
    // The script must print nine measures, one for each key read below.
    ASSERT_EQ(9u, numpy.size())
        << "independent_measures.py printed no measures (numpy for /usr/bin/python3?)";

    check_options options;
    options.iterations = 20;
    const check_results results = analyse_data(read_data_file(dir.file("DATA.dat")), options);
    // The measures below need R to be nonsingular, and Bartlett's test needs to be defined, so
    // either failing stops this case.
    ASSERT_FALSE(results.adequacy.singular());
    expect_agrees(numpy.at("kmo"), {results.adequacy.kmo}, "KMO");
    expect_agrees(numpy.at("msa"), values_of(results.adequacy.msa), "MSA");
    expect_agrees(numpy.at("smc"), values_of(results.adequacy.smc), "SMC");
    expect_agrees(numpy.at("determinant"), {results.adequacy.determinant}, "determinant");
    ASSERT_TRUE(results.adequacy.bartlett_defined);
    // Bartlett's three numbers are compared in the order numpy gives them: chi-square, degrees of
    // freedom, p-value.
    expect_agrees(
        numpy.at("bartlett"),
        {results.adequacy.chi_square, results.adequacy.degrees_of_freedom, results.adequacy.p_value},
        "Bartlett chi2, df, p");
    expect_agrees(numpy.at("eigenvalues"), values_of(results.eigenvalues), "eigenvalues");
    // Reduced eigenvalues near zero carry the cancellation of the whole
    // matrix: compare them on the scale of the largest.
    const std::vector<double>& reduced = numpy.at("reduced_eigenvalues");
    ASSERT_EQ(reduced.size(), static_cast<std::size_t>(results.reduced_eigenvalues.size()));
    // The tolerance is absolute, scaled by reduced[0]: if reduced[0] is 0.8, each value must agree
    // within 8e-7.
    for (std::size_t k = 0; k < reduced.size(); ++k)
      EXPECT_NEAR(reduced[k], results.reduced_eigenvalues(static_cast<Eigen::Index>(k)), 1e-6 * reduced[0])
          << k;
    std::vector<double> squared;
    std::vector<double> fourth;
    // Every MAP step must be defined. Its squared and fourth-power values are gathered in step
    // order, to match numpy's two lists.
    for (const map_step& step : results.map.steps) {
      ASSERT_TRUE(step.defined);
      squared.push_back(step.squared);
      fourth.push_back(step.fourth);
    }
    expect_agrees(numpy.at("map_squared"), squared, "MAP squared");
    expect_agrees(numpy.at("map_fourth"), fourth, "MAP fourth power");
  }
}

}  // namespace
}  // namespace tarvona::testing
