// Factor score weights W (p x K): the scores of an observation are its
// standardised values times W. Three estimators, as psych's factor.scores
// gives them: regression (Thurstone 1935), W = R^-1 S with S the structure;
// Bartlett (1937), W = Psi^-1 L (L' Psi^-1 L)^-1; and ten Berge et al.
// (1999), whose scores keep the factor correlations Phi exactly.
#pragma once

#include <Eigen/Dense>
#include <string_view>

namespace tarvona {

enum class score_method { regression, bartlett, tenberge };

/// "regression", "bartlett", "tenberge".
std::string_view score_method_name(score_method method);
/// The method a command-line name gives; false for an unknown name.
bool parse_score_method(std::string_view name, score_method& method);

/// The weights for the correlation matrix `r`, the pattern, the factor
/// correlations and the uniquenesses; throws std::invalid_argument when
/// the estimator is not defined (Bartlett's needs every uniqueness above 0).
Eigen::MatrixXd score_weights(const Eigen::MatrixXd& r, const Eigen::MatrixXd& pattern,
                              const Eigen::MatrixXd& phi, const Eigen::VectorXd& uniquenesses,
                              score_method method);

/// How well regression scores can stand for the factors: for each factor
/// the correlation of its scores with it, sqrt(diag(S' R^-1 S)), its square,
/// and the lowest correlation two sets of equally good scores may have,
/// 2 R^2 - 1 (Guttman 1955).
struct score_adequacy {
  Eigen::VectorXd correlation;
  Eigen::VectorXd r_squared;
  Eigen::VectorXd minimum_correlation;
};

score_adequacy regression_score_adequacy(const Eigen::MatrixXd& r, const Eigen::MatrixXd& structure);

}  // namespace tarvona
