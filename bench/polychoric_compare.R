# psych's polychoric(x, correct = 0) and lavaan's lavCor(x, ordered = ...) on
# a data set file, each call alone (data already loaded; best of RUNS), and
# the largest difference of each from the matrix tarvona_polychoric_once
# wrote.
# Usage: Rscript polychoric_compare.R DATA OURS [RUNS]
suppressPackageStartupMessages({
  library(psych)
  library(lavaan)
})
args <- commandArgs(trailingOnly = TRUE)
runs <- if (length(args) > 2) as.integer(args[3]) else 3
header <- scan(args[1], what = "", nlines = 2, quiet = TRUE)
p <- as.integer(header[2])
x <- read.table(args[1], skip = 2, header = FALSE, row.names = 1)
names(x) <- header[3:(2 + p)]
ours <- as.matrix(read.table(args[2], header = FALSE))
best <- function(call) {
  times <- numeric(runs)
  for (i in seq_len(runs)) {
    start <- proc.time()[["elapsed"]]
    value <- call()
    times[i] <- proc.time()[["elapsed"]] - start
  }
  list(time = min(times), value = value)
}
psych_run <- best(function() suppressWarnings(polychoric(x, correct = 0))$rho)
cat(sprintf("psych polychoric(correct = 0): best of %d %.3f s, largest |difference| from ours %.2e\n",
            runs, psych_run$time, max(abs(unname(psych_run$value) - ours))))
lavaan_run <- best(function() unclass(lavCor(x, ordered = names(x))))
cat(sprintf("lavaan lavCor(ordered): best of %d %.3f s, largest |difference| from ours %.2e\n",
            runs, lavaan_run$time, max(abs(unname(lavaan_run$value) - ours))))
