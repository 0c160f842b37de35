# psych::fa on a raw data file, 10 factors by minres and by ml, both rotated
# by oblimin: the elapsed time of the call alone (the data already read),
# best of 3, with its processor time.
# Usage: Rscript bench/psych_fa_compare.R DATA_FILE
suppressMessages({ library(psych); library(GPArotation) })
file <- commandArgs(trailingOnly = TRUE)[1]
x <- as.matrix(read.table(file, skip = 2)[, -1])
for (fm in c("minres", "ml")) {
  best <- c(Inf, Inf)
  for (run in 1:3) {
    t <- system.time(f <- fa(x, nfactors = 10, fm = fm, rotate = "oblimin"))
    if (t[["elapsed"]] < best[1]) best <- c(t[["elapsed"]], t[["user.self"]] + t[["sys.self"]])
  }
  cat(sprintf("psych::fa(x, nfactors = 10, fm = \"%s\", rotate = \"oblimin\"): best of 3 calls %.3f s elapsed, %.3f s processor\n",
              fm, best[1], best[2]))
}
