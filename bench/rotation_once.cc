// One rotation as a whole process, for timing against R's call alone:
// reads loadings ("p K", then the rows), rotates them once and prints the
// criterion, the iterations and whether the rotation converged.
//
// Usage: tarvona_rotation_once LOADINGS CRITERION
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "factor_rotation/rotation.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LOADINGS CRITERION\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  Eigen::Index p = 0;
  Eigen::Index k = 0;
  in >> p >> k;
  Eigen::MatrixXd loadings(p, k);
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index j = 0; j < k; ++j) in >> loadings(i, j);
  }
  if (!in || p < 1 || k < 1) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  try {
    tarvona::rotation_options options;
    options.criterion = argv[2];
    const tarvona::rotation_result result = tarvona::rotate_loadings(loadings, options);
    std::printf("%s: criterion %.10g, %d iterations, converged %s\n", argv[2], result.criterion_value,
                result.iterations, result.converged ? "yes" : "no");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
