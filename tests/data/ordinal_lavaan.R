# Reference numbers for the ordinal estimators' tests, from lavaan (0.6-14).
# Run from the source tree's root:  Rscript tests/data/ordinal_lavaan.R
# It writes tests/data/ordinal_lavaan.txt, one "name v1 v2 ..." line per
# result, every number with 17 significant digits.
suppressMessages(library(lavaan))

survey <- read.table("examples/SURVEY.dat", skip = 1, header = TRUE, row.names = 1)
out <- file("tests/data/ordinal_lavaan.txt", "w")
put <- function(name, values) {
  writeLines(paste(name, paste(formatC(as.vector(values), digits = 17, format = "g"), collapse = " ")), out)
}

# The asymptotic covariance (N times the covariance) of the thresholds and
# polychoric correlations of the first five items: thresholds item by item,
# then the correlations of pairs (1,2), (1,3), ..., (4,5); row-major. The
# model does not matter for it; seven categories, so some pairs have empty
# cells.
five <- survey[, 1:5]
fit <- cfa("f =~ SLEEP + ENERGY + FITNESS + APPETITE + FRIENDS", data = five, ordered = TRUE,
           estimator = "WLSMV")
put("gamma_thresholds", lavInspect(fit, "sampstat")$th)
put("gamma_correlations", lav_matrix_vech(lavInspect(fit, "sampstat")$cov, diagonal = FALSE))
put("gamma", t(lavInspect(fit, "gamma")))

close(out)
