// The standard bivariate normal distribution: its distribution function to
// about 1e-15 absolute, its density, and the density's derivative in the
// correlation, which are what the likelihood of a category table and its
// derivatives in rho are made of.
#pragma once

namespace tarvona {

/// P(X < h, Y < k) for standard normal X, Y with correlation rho in
/// [-1, 1]; h and k may be infinite.
double bivariate_normal_cdf(double h, double k, double rho);

/// The density at (x, y) for |rho| < 1; 0 when x or y is infinite.
double bivariate_normal_density(double x, double y, double rho);

/// The derivative of the density in rho (which is also the second mixed
/// derivative of the distribution function); 0 when x or y is infinite.
double bivariate_normal_density_slope(double x, double y, double rho);

/// P(X < x) for standard normal X.
double normal_cdf(double x);

}  // namespace tarvona
