library(testthat)
library(tarvona)

test_check("tarvona")
