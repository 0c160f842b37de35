#!/usr/bin/env Rscript
# tarvona::fa, fa(cor = "poly") and KMO against psych's own functions on the
# same call, on psych's bfi (the 25 personality items, complete respondents:
# Tarvona's R package does not yet read missing answers). Prints the median
# wall time of each over a few runs, the ratio, and the largest difference
# of the loadings relative to the largest loading.
#
# Usage: Rscript bench/r_package_bench.R [runs]
# Needs the package installed (scripts/test-all.sh installs it into
# build/r-library: R_LIBS=build/r-library Rscript bench/r_package_bench.R)
# and Debian's r-cran-psychtools for bfi.
runs <- if (length(commandArgs(TRUE)) > 0) as.integer(commandArgs(TRUE)[1]) else 5
if (!requireNamespace("psychTools", quietly = TRUE)) stop("bfi needs psychTools (r-cran-psychtools)")
suppressMessages(requireNamespace("GPArotation"))
items <- stats::na.omit(psychTools::bfi[1:25])

median_time <- function(call, times) {
  median(vapply(seq_len(times), function(i) system.time(eval(call))[["elapsed"]], numeric(1)))
}

cases <- list(
  list(name = "fa(bfi[1:25], 5)", tarvona = quote(tarvona::fa(items, 5)), psych = quote(psych::fa(items, 5))),
  list(name = "fa(bfi[1:25], 5, fm = \"ml\")", tarvona = quote(tarvona::fa(items, 5, fm = "ml")),
       psych = quote(psych::fa(items, 5, fm = "ml"))),
  list(name = "fa(bfi[1:25], 5, cor = \"poly\")", tarvona = quote(tarvona::fa(items, 5, cor = "poly")),
       psych = quote(psych::fa(items, 5, cor = "poly")), psych_runs = 1),
  list(name = "polychoric(bfi[1:25])", tarvona = quote(tarvona::polychoric(items)),
       psych = quote(psych::polychoric(items)), psych_runs = 1)
)
cat(sprintf("%d complete respondents, %d items; median of %d runs (psych's polychoric: 1 run)\n",
            nrow(items), ncol(items), runs))
cat(sprintf("%-34s %10s %10s %8s %12s\n", "call", "tarvona s", "psych s", "ratio", "difference"))
for (case in cases) {
  ours <- suppressMessages(eval(case$tarvona))
  theirs <- suppressMessages(eval(case$psych))
  field <- if (is.null(ours$loadings)) "rho" else "loadings"
  difference <- max(abs(unclass(ours[[field]]) - unclass(theirs[[field]]))) / max(abs(unclass(theirs[[field]])))
  ours_time <- median_time(case$tarvona, runs)
  theirs_time <- suppressMessages(median_time(case$psych, if (is.null(case$psych_runs)) runs else case$psych_runs))
  cat(sprintf("%-34s %10.4f %10.4f %8.1f %12.2e\n", case$name, ours_time, theirs_time, theirs_time / ours_time,
              difference))
}
