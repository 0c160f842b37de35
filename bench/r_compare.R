# The whole -R -S analysis of a raw data file in R, for comparison with a
# tarvona run on the same file: data.table::fread, then
# psych::principal(..., rotate = "varimax", scores = TRUE) with as many
# factors as have eigenvalues of at least 1 (or FACTORS, the number tarvona
# kept, which spares R a second correlation pass), and the rotated scores written
# with data.table::fwrite.
#
#     Rscript bench/r_compare.R FILE.dat OUTPUT_DIR [FACTORS]
#
# run_whole_bench.sh times it beside tarvona; it prints the number of factors.
suppressPackageStartupMessages({
  library(data.table)
  library(psych)
})
arguments <- commandArgs(trailingOnly = TRUE)
if (!length(arguments) %in% 2:3) stop("usage: Rscript r_compare.R FILE.dat OUTPUT_DIR [FACTORS]")
data <- fread(arguments[1], skip = 2, header = FALSE)
data[, 1 := NULL]
m <- if (length(arguments) == 3 && nzchar(arguments[3])) as.integer(arguments[3]) else
  max(1, sum(eigen(cor(data), symmetric = TRUE, only.values = TRUE)$values >= 1))
solution <- principal(data, nfactors = m, rotate = "varimax", scores = TRUE)
fwrite(as.data.table(solution$scores), file.path(arguments[2], "r.rsc"), sep = " ")
cat(m, "\n")
