# Reference numbers for the ordinal estimators' tests, from lavaan (0.6-14).
# Run from the source tree's root:  Rscript tests/data/ordinal_lavaan.R
# It writes tests/data/ordinal_lavaan.txt, one "name v1 v2 ..." line per
# result, every number with 17 significant digits (nan where lavaan gives NA).
suppressMessages(library(lavaan))

survey <- read.table("examples/SURVEY.dat", skip = 1, header = TRUE, row.names = 1)
out <- file("tests/data/ordinal_lavaan.txt", "w")
put <- function(name, values) {
  values <- as.vector(values)
  text <- ifelse(is.na(values), "nan", trimws(formatC(values, digits = 17, format = "g")))
  writeLines(paste(name, paste(text, collapse = " ")), out)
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

# Exploratory factor analyses of the first eight items, two factors, by
# efa()'s defaults: geomin (epsilon 0.001, 30 random starts) and oblimin
# (gamma 0), oblique. For each estimator and rotation: the standardised
# loadings (p x 2, row-major), the factor correlation, the residual
# variances, the fit measures in the order of `measures`, and the standard
# errors of the standardised loadings and of the factor correlation.
eight <- survey[, 1:8]
measures <- c("chisq", "df", "pvalue", "chisq.scaled", "df.scaled", "pvalue.scaled", "chisq.scaling.factor",
              "baseline.chisq", "baseline.df", "baseline.chisq.scaled", "baseline.df.scaled",
              "cfi", "tli", "cfi.scaled", "tli.scaled", "cfi.robust", "tli.robust",
              "rmsea", "rmsea.ci.lower", "rmsea.ci.upper",
              "rmsea.scaled", "rmsea.ci.lower.scaled", "rmsea.ci.upper.scaled",
              "rmsea.robust", "rmsea.ci.lower.robust", "rmsea.ci.upper.robust", "srmr")
for (estimator in c("WLSMV", "ULSMV")) {
  for (rotation in c("geomin", "oblimin")) {
    fits <- efa(data = eight, nfactors = 2, ordered = TRUE, estimator = estimator, rotation = rotation)
    fit <- fits[[1]]
    name <- paste(tolower(estimator), rotation, sep = "_")
    std <- lavInspect(fit, "std")
    put(paste0(name, "_loadings"), t(std$lambda))
    put(paste0(name, "_phi"), std$psi[2, 1])
    put(paste0(name, "_residual_variances"), diag(std$theta))
    put(paste0(name, "_fit"), fitMeasures(fit, measures))
    solution <- standardizedSolution(fit)
    loadings <- solution[solution$op == "=~", ]
    loading_se <- matrix(0, ncol(eight), 2)
    loading_se[cbind(match(loadings$rhs, names(eight)), match(loadings$lhs, c("f1", "f2")))] <- loadings$se
    put(paste0(name, "_loading_se"), t(loading_se))
    put(paste0(name, "_phi_se"), solution$se[solution$op == "~~" & solution$lhs == "f1" & solution$rhs == "f2"])
  }
}

# One factor for the same items: a model that does not fit, so that every
# fit measure is away from its bound.
for (estimator in c("WLSMV", "ULSMV")) {
  fits <- efa(data = eight, nfactors = 1, ordered = TRUE, estimator = estimator)
  put(paste0(tolower(estimator), "_one_fit"), fitMeasures(fits[[1]], measures))
  solution <- standardizedSolution(fits[[1]])
  put(paste0(tolower(estimator), "_one_loading_se"), solution$se[solution$op == "=~"])
}

close(out)
