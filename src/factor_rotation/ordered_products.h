// Matrix products whose every sum runs in one fixed order, whatever the
// machine. Eigen's blocked products split long sums by the cache sizes of
// the machine they run on, which changes the last bits; these loops keep
// one order, and leave the compiler free to vectorise only across
// independent sums, which changes no bit.
#pragma once

#include <Eigen/Dense>

namespace tarvona {

/// a * b; each coefficient sums over the inner index in increasing order.
Eigen::MatrixXd ordered_product(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b);

/// a' * b; each coefficient sums over the rows of a and b in increasing order.
Eigen::MatrixXd ordered_transposed_product(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b);

}  // namespace tarvona
