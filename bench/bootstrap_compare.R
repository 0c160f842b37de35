# The bootstrap of minres + oblimin on BFI (the 2,436 respondents who
# answered all 25 items): psych's fa(n.iter = N) beside tarvona-efa
# --bootstrap N on the same rows, elapsed and processor time of each.
# Usage: Rscript bench/bootstrap_compare.R TARVONA_EFA_BINARY [N]
suppressMessages({ library(psych); library(GPArotation) })
arguments <- commandArgs(trailingOnly = TRUE)
binary <- normalizePath(arguments[1])
replicates <- if (length(arguments) > 1) as.integer(arguments[2]) else 1000L
d <- na.omit(bfi[, 1:25])
dir <- tempfile("bootstrap")
dir.create(dir)
file <- file.path(dir, "BFI.dat")
cat(nrow(d), ncol(d), "\n", file = file)
cat(colnames(d), "\n", file = file, append = TRUE)
write.table(cbind(paste0("R", seq_len(nrow(d))), d), file, append = TRUE, quote = FALSE, row.names = FALSE,
            col.names = FALSE)

set.seed(1)
t <- system.time(f <- fa(d, nfactors = 5, fm = "minres", rotate = "oblimin", n.iter = replicates))
cat(sprintf("psych::fa(n.iter = %d): %.2f s elapsed, %.2f s processor\n", replicates, t[["elapsed"]],
            t[["user.self"]] + t[["sys.self"]] + t[["user.child"]] + t[["sys.child"]]))
old <- setwd(dir)
t <- system.time(system2(binary, c("bfi", "-n", "5", "--bootstrap", replicates), stdout = FALSE))
setwd(old)
cat(sprintf("tarvona-efa --bootstrap %d: %.2f s elapsed, %.2f s processor\n", replicates, t[["elapsed"]],
            t[["user.child"]] + t[["sys.child"]]))
unlink(dir, recursive = TRUE)
