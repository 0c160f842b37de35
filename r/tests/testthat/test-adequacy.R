test_that("KMO gives psych's measures, anti-image and print", {
  x <- survey()
  for (given in list(x, cor(x))) {
    ours <- KMO(given)
    theirs <- psych::KMO(given)
    expect_identical(class(ours), class(theirs))
    expect_identical(names(ours), names(theirs))
    for (field in c("MSA", "MSAi", "Image", "ImCov")) {
      expect_identical(attributes(unclass(ours[[field]])), attributes(unclass(theirs[[field]])), label = field)
      expect_lt(relative_difference(ours[[field]], theirs[[field]]), 1e-12, label = field)
    }
    expect_identical(capture.output(print(ours))[-2], capture.output(print(theirs))[-2])
  }
})

test_that("cortest.bartlett gives psych's test of data and of a matrix", {
  x <- survey()
  expect_equal(suppressMessages(cortest.bartlett(x)), suppressMessages(psych::cortest.bartlett(x)),
               tolerance = 1e-12)
  expect_equal(cortest.bartlett(cor(x), n = 300), psych::cortest.bartlett(cor(x), n = 300), tolerance = 1e-12)
  expect_message(cortest.bartlett(x), "R was not square, finding R from data")
  expect_warning(cortest.bartlett(cor(x)), "n not specified, 100 used")
  expect_error(cortest.bartlett(cor(x), n = 300, diag = FALSE), "does not support the argument diag")
})
