// STUB until the rotation branch lands: oblimin (gamma 0) by oblique
// gradient projection, enough for the Schmid-Leiman step. Removed at the merge.
#include <Eigen/Dense>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "factor_rotation/rotation.h"

namespace tarvona {

namespace {

double quartimin(const Eigen::MatrixXd& l, Eigen::MatrixXd& gradient) {
  const Eigen::MatrixXd squares = l.cwiseAbs2();
  const Eigen::Index k = l.cols();
  Eigen::MatrixXd off = Eigen::MatrixXd::Ones(k, k) - Eigen::MatrixXd::Identity(k, k);
  const Eigen::MatrixXd x = squares * off;
  gradient = l.cwiseProduct(x);
  return squares.cwiseProduct(x).sum() / 4.0;
}

}  // namespace

const std::vector<std::string>& rotation_names() {
  static const std::vector<std::string> names = {"oblimin", "none"};
  return names;
}

bool is_oblique_rotation(std::string_view name) { return name == "oblimin"; }

rotation_result rotate_loadings(const Eigen::MatrixXd& a, const rotation_options& options) {
  if (options.criterion != "oblimin") throw std::invalid_argument("the stub rotates by oblimin only");
  const Eigen::Index k = a.cols();
  rotation_result result;
  result.orthogonal = false;
  Eigen::MatrixXd t = Eigen::MatrixXd::Identity(k, k);
  Eigen::MatrixXd l = a;
  Eigen::MatrixXd gq;
  double f = quartimin(l, gq);
  Eigen::MatrixXd g = -(l.transpose() * gq * t.inverse()).transpose();
  double step = 1.0;
  result.converged = false;
  for (int iteration = 0; iteration <= options.max_iterations; ++iteration) {
    const Eigen::MatrixXd gp = g - t * (t.cwiseProduct(g).colwise().sum()).asDiagonal();
    const double s = gp.norm();
    result.iterations = iteration;
    if (s < 1e-5) {
      result.converged = true;
      break;
    }
    step *= 2.0;
    Eigen::MatrixXd tt, lt, gqt;
    double ft = f;
    for (int half = 0; half <= 10; ++half) {
      Eigen::MatrixXd x = t - step * gp;
      const Eigen::VectorXd v = x.colwise().norm().cwiseInverse();
      tt = x * v.asDiagonal();
      lt = a * tt.inverse().transpose();
      ft = quartimin(lt, gqt);
      if (f - ft > 0.5 * s * s * step) break;
      step /= 2.0;
    }
    t = tt;
    f = ft;
    l = lt;
    g = -(l.transpose() * gqt * t.inverse()).transpose();
  }
  result.pattern = l;
  result.phi = t.transpose() * t;
  result.transformation = t;
  result.criterion_value = f;
  result.structure = result.pattern * result.phi;
  align_factors(result);
  return result;
}

void align_factors(rotation_result& solution) {
  const Eigen::Index k = solution.pattern.cols();
  for (Eigen::Index j = 0; j < k; ++j) {
    if (solution.pattern.col(j).sum() < 0) {
      solution.pattern.col(j) *= -1;
      solution.phi.row(j) *= -1;
      solution.phi.col(j) *= -1;
      solution.transformation.col(j) *= -1;
    }
  }
  const Eigen::VectorXd variance = (solution.phi * solution.pattern.transpose() * solution.pattern).diagonal();
  std::vector<Eigen::Index> order(static_cast<std::size_t>(k));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](Eigen::Index x, Eigen::Index y) { return variance(x) > variance(y); });
  Eigen::MatrixXd pattern(solution.pattern.rows(), k), phi(k, k), transformation(k, k);
  for (Eigen::Index a = 0; a < k; ++a) {
    const Eigen::Index from = order[static_cast<std::size_t>(a)];
    pattern.col(a) = solution.pattern.col(from);
    transformation.col(a) = solution.transformation.col(from);
    for (Eigen::Index b = 0; b < k; ++b) phi(a, b) = solution.phi(from, order[static_cast<std::size_t>(b)]);
  }
  solution.pattern = pattern;
  solution.phi = phi;
  solution.transformation = transformation;
  solution.structure = solution.pattern * solution.phi;
}

}  // namespace tarvona
