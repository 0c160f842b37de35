test_that("polychoric gives psych's rho and thresholds and its object", {
  x <- survey()
  ours <- polychoric(x)
  theirs <- psych::polychoric(x)
  expect_identical(class(ours), class(theirs))
  expect_identical(dimnames(ours$rho), dimnames(theirs$rho))
  expect_identical(dimnames(ours$tau), dimnames(theirs$tau))
  expect_identical(ours$n.obs, theirs$n.obs)
  # psych's optimize stops at a tolerance near 1e-5 in rho.
  expect_lt(relative_difference(ours$rho, theirs$rho), 1e-4)
  expect_lt(relative_difference(ours$tau, theirs$tau), 1e-12)
  expect_false(ours$smoothed)
})

test_that("polychoric refuses what it does not estimate", {
  x <- survey()
  expect_error(polychoric(x, ML = TRUE), "does not support the argument ML")
  expect_error(polychoric(x, y = x), "does not support the argument y")
  expect_error(polychoric(x, global = FALSE, std.err = TRUE), "the arguments global, std.err")
})

test_that("tetrachoric gives psych's rho and thresholds of dichotomous items", {
  x <- (survey() > 4) + 0
  ours <- tetrachoric(x)
  theirs <- psych::tetrachoric(x)
  expect_identical(class(ours), class(theirs))
  expect_identical(dimnames(ours$rho), dimnames(theirs$rho))
  expect_identical(names(ours$tau), names(theirs$tau))
  expect_lt(relative_difference(ours$rho, theirs$rho), 1e-4)
  expect_lt(relative_difference(ours$tau, theirs$tau), 1e-12)
})

test_that("tetrachoric refuses psych's correction where it would change a table", {
  x <- (survey() > 4) + 0
  x[, "PAY"] <- x[, "TASKS"]  # PAY high and TASKS low never happen together
  expect_error(tetrachoric(x), "the table of PAY and TASKS has an empty cell")
  expect_error(tetrachoric(survey()), "needs items with two values: SLEEP")
  expect_error(tetrachoric(x, y = x), "does not support the argument y")
})
