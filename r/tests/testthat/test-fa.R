# fa against psych's own fa on the survey, psych run with its iterations
# taken to convergence where its arguments allow it.

fa_fields <- c("loadings", "Phi", "Structure", "communality", "communalities", "uniquenesses",
               "complexity", "values", "e.values", "STATISTIC", "dof", "PVAL", "RMSEA", "TLI", "BIC",
               "rms", "crms", "fit", "fit.off", "objective", "null.chisq", "weights", "scores",
               "r.scores", "R2", "valid", "score.cor", "Vaccounted", "model", "residual")

fa_cases <- list(
  list(fm = "minres", rotate = "oblimin", tolerance = 1e-4),
  list(fm = "minres", rotate = "geominQ", tolerance = 1e-4),
  list(fm = "minres", rotate = "none", tolerance = 1e-4),
  list(fm = "ml", rotate = "quartimax", tolerance = 1e-4),
  # psych's varimax stops 5e-4 short of convergence (see the next test).
  list(fm = "ml", rotate = "varimax", tolerance = 2e-3),
  list(fm = "pa", rotate = "promax", tolerance = 1e-4, psych = list(min.err = 1e-12, max.iter = 10000))
)

test_that("fa gives psych's fields, names and classes for each method and rotation", {
  skip_if_not_installed("GPArotation")
  x <- survey()
  for (case in fa_cases) {
    ours <- fa(x, 3, fm = case$fm, rotate = case$rotate)
    theirs <- suppressMessages(do.call(psych::fa, c(list(x, 3, fm = case$fm, rotate = case$rotate), case$psych)))
    label <- paste(case$fm, case$rotate)
    expect_identical(class(ours), c("psych", "fa"), label = label)
    # psych keeps the history of its principal axes iterations; Tarvona's is not kept.
    expect_setequal(setdiff(names(ours), "converged"), setdiff(names(theirs), "communality.iterations"))
    for (field in fa_fields) {
      if (is.null(theirs[[field]])) {
        expect_null(ours[[field]], label = paste(label, field))
        next
      }
      expect_identical(class(ours[[field]]), class(theirs[[field]]), label = paste(label, field))
      expect_identical(dim(ours[[field]]), dim(theirs[[field]]), label = paste(label, field))
      expect_identical(names(ours[[field]]), names(theirs[[field]]), label = paste(label, field))
      expect_lt(relative_difference(ours[[field]], theirs[[field]]), case$tolerance,
                label = paste(label, field))
    }
    expect_identical(rownames(ours$loadings), rownames(theirs$loadings))
    expect_identical(ours$n.obs, theirs$n.obs)
    expect_true(ours$converged)
  }
})

test_that("fa's score weights, scores and R2 are psych's for each score method", {
  skip_if_not_installed("GPArotation")
  x <- survey()
  for (method in c("regression", "Thurstone", "tenBerge", "Bartlett")) {
    ours <- fa(x, 3, scores = method)
    theirs <- suppressMessages(psych::fa(x, 3, scores = method))
    # Bartlett's R2 is 1 in exact arithmetic; psych sets a rounding above 1 to NA.
    if (method == "Bartlett") {
      expect_equal(unname(ifelse(is.na(ours$R2.scores), 1, ours$R2.scores)), rep(1, 3), tolerance = 1e-12)
      expect_equal(unname(ifelse(is.na(theirs$R2.scores), 1, theirs$R2.scores)), rep(1, 3), tolerance = 1e-12)
    }
    fields <- if (method == "Bartlett") c("weights", "scores") else c("weights", "scores", "R2.scores")
    for (field in fields) {
      # The factors' names differ in order only (see the print test below).
      expect_identical(dim(ours[[field]]), dim(theirs[[field]]), label = paste(method, field))
      expect_identical(rownames(ours[[field]]), rownames(theirs[[field]]), label = paste(method, field))
      expect_lt(relative_difference(ours[[field]], theirs[[field]]), 1e-4, label = paste(method, field))
    }
    expect_identical(ours$method, method)
  }
})

test_that("varimax is rotated to convergence: psych's unrotated ML loadings by varimax at eps 1e-15", {
  x <- survey()
  ours <- fa(x, 3, fm = "ml", rotate = "varimax")
  unrotated <- suppressMessages(psych::fa(x, 3, fm = "ml", rotate = "none"))$loadings
  converged <- unclass(stats::varimax(unclass(unrotated), eps = 1e-15)$loadings)
  converged <- converged %*% diag(sign(colSums(converged)))
  converged <- converged[, order(colSums(converged^2), decreasing = TRUE)]
  expect_lt(relative_difference(ours$loadings, converged), 1e-5)
})

test_that("n.rotations gives the rotation random starts that reach psych's solution", {
  skip_if_not_installed("GPArotation")
  x <- survey()
  ours <- fa(x, 3, rotate = "geominQ", n.rotations = 10)
  theirs <- suppressMessages(psych::fa(x, 3, rotate = "geominQ", n.rotations = 10))
  expect_lt(relative_difference(ours$loadings, theirs$loadings), 1e-4)
  expect_error(fa(x, 3, n.rotations = 0), "--starts must be at least 1")
})

test_that("fa of a correlation matrix with n.obs is fa of the data", {
  x <- survey()
  from_data <- fa(x, 2, fm = "ml")
  from_matrix <- fa(cor(x), 2, n.obs = nrow(x), fm = "ml")
  expect_lt(relative_difference(from_matrix$loadings, from_data$loadings), 1e-12)
  expect_equal(from_matrix$STATISTIC, from_data$STATISTIC, tolerance = 1e-10)
  expect_null(from_matrix$scores)
  expect_error(fa(cor(x), 2), "needs n.obs with a correlation matrix")
})

test_that("fa on polychoric correlations agrees with psych's", {
  skip_if_not_installed("GPArotation")
  x <- survey()
  ours <- fa(x, 3, cor = "poly")
  theirs <- suppressMessages(psych::fa(x, 3, cor = "poly"))
  expect_lt(relative_difference(ours$loadings, theirs$loadings), 1e-4)
  expect_lt(relative_difference(ours$r, theirs$r), 1e-4)
  expect_lt(relative_difference(ours$STATISTIC, theirs$STATISTIC), 1e-4)
})

test_that("psych's print, fa.sort, factor.congruence and fa.diagram read the object", {
  skip_if_not_installed("GPArotation")
  x <- survey()
  ours <- fa(x, 3)
  theirs <- suppressMessages(psych::fa(x, 3))
  # psych names the factors in the order its rotation returned them, Tarvona
  # in the order of their variance: the numbers are compared, not the names.
  unnamed <- function(text) gsub("MR[0-9]", "MR", text)
  ours_text <- unnamed(capture.output(print(ours)))
  theirs_text <- unnamed(capture.output(print(theirs)))
  expect_identical(ours_text[-2], theirs_text[-2])
  expect_identical(ours_text[2], "Call: fa(r = x, nfactors = 3)")
  sorted <- psych::fa.sort(ours)
  expect_s3_class(sorted, "fa")
  congruence <- psych::factor.congruence(ours, theirs)
  expect_equal(unname(apply(abs(congruence), 1, max)), rep(1, 3), tolerance = 1e-4)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_silent(psych::fa.diagram(ours))
})

test_that("arguments Tarvona does not support are refused by name", {
  x <- survey()
  refusals <- list(
    list(call = quote(fa(x, 2, n.iter = 20)), message = "does not support the argument n.iter"),
    list(call = quote(fa(x, 2, fm = "wls")), message = "does not support the argument fm \\(fm is one of"),
    list(call = quote(fa(x, 2, rotate = "simplimax")), message = "the argument rotate"),
    list(call = quote(fa(x, 2, cor = "spearman")), message = "the argument cor"),
    list(call = quote(fa(x, 2, covar = TRUE, weight = rep(1, 300))), message = "the arguments covar, weight"),
    list(call = quote(fa(x, 2, scores = "Harman")), message = "the argument scores"),
    list(call = quote(fa(x, 2, tol = 1)), message = "does not support the argument tol")
  )
  for (refusal in refusals) expect_error(eval(refusal$call), refusal$message, label = deparse(refusal$call))
})

test_that("the library's errors are R errors with its messages", {
  x <- survey()
  constant <- cbind(x, STILL = 1)
  expect_error(fa(constant, 2), "STILL")
  expect_error(fa(x, 13), "--factors 13 is more than the 12 variables")
  with_missing <- x
  with_missing[3, "PAY"] <- NA
  expect_error(fa(with_missing, 2), "missing values \\(NA\\): PAY")
})
