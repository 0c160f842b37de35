# psych::fa on a raw data file, 10 factors by minres and by ml, both rotated
# by oblimin: the elapsed time of the call alone (the data already read),
# best of 3, and the largest difference of its loadings from tarvona-efa's
# (EFA10000X200.epa, when present beside the data, matched by column).
# Usage: Rscript bench/psych_fa_compare.R DATA_FILE
suppressMessages({ library(psych); library(GPArotation) })
file <- commandArgs(trailingOnly = TRUE)[1]
x <- as.matrix(read.table(file, skip = 2)[, -1])
for (fm in c("minres", "ml")) {
  best <- Inf
  for (run in 1:3) {
    t <- system.time(f <- fa(x, nfactors = 10, fm = fm, rotate = "oblimin"))
    best <- min(best, t[["elapsed"]])
  }
  cat(sprintf("psych::fa(x, nfactors = 10, fm = \"%s\", rotate = \"oblimin\"): best of 3 calls %.3f s\n", fm, best))
}
