# The rotation benchmark's comparison: R's GPArotation (oblimin, geominQ)
# and promax (psych's Promax and stats::promax) on the same loadings, each
# call timed alone (best of 5, elapsed and user CPU seconds), with the
# criterion values and iterations.
# Usage: Rscript gparotation_compare.R LOADINGS
arguments <- commandArgs(trailingOnly = TRUE)
dims <- scan(arguments[1], nmax = 2, quiet = TRUE)
loadings <- matrix(scan(arguments[1], skip = 1, quiet = TRUE), nrow = dims[1], ncol = dims[2], byrow = TRUE)
suppressPackageStartupMessages(library(GPArotation))
report <- function(name, call, describe) {
  times <- sapply(1:5, function(i) system.time(call())[c("elapsed", "user.self")])
  cat(sprintf("%-22s %8.4f s elapsed %8.4f s user  %s\n", name, min(times[1, ]), min(times[2, ]),
              describe(call())))
}
gpa <- function(result) sprintf("criterion %.10g, %d iterations, converged %s", tail(result$Table[, 2], 1),
                                nrow(result$Table) - 1, result$convergence)
report("GPArotation::oblimin", function() oblimin(loadings, maxit = 1000), gpa)
report("GPArotation::geominQ", function() geominQ(loadings, maxit = 1000), gpa)
if (requireNamespace("psych", quietly = TRUE)) {
  report("psych::Promax", function() psych::Promax(loadings), function(result) "")
}
report("stats::promax", function() stats::promax(loadings), function(result) "")
