# psych's numbers for examples/SURVEY_NA.dat (the survey with NA answers),
# stored in missing_survey_psych.txt for the tests, which do not need R.
# Run from the source tree: Rscript tests/data/missing_survey_psych.R
# Each line: a name, then numbers; variables in the file's order.
suppressMessages(library(psych))
lines <- readLines("examples/SURVEY_NA.dat")
labels <- strsplit(trimws(lines[2]), " +")[[1]]
rows <- lapply(lines[-(1:2)], function(line) strsplit(trimws(line), " +")[[1]][-1])
x <- as.data.frame(do.call(rbind, lapply(rows, function(r) suppressWarnings(as.numeric(r)))))
names(x) <- labels
out <- character()
put <- function(name, values) out <<- c(out, paste(name, paste(sprintf("%.10g", values), collapse = " ")))
fit <- function(tag, data, use) {
  f <- fa(data, nfactors = 3, rotate = "oblimin", fm = "minres", use = use)
  put(paste0(tag, "_h2"), f$communality)
  put(paste0(tag, "_fit"), c(f$n.obs, f$STATISTIC, f$dof, f$RMSEA[1], f$TLI, f$BIC, f$rms, f$chi))
}
fit("pairwise", x, "pairwise")
fit("listwise", na.omit(x), "pairwise")
put("pairwise_n_range", range(pairwiseCount(x)))
# psych's alpha (use = "pairwise" by default) of the three scales of
# examples/survey.keys: alpha, std.alpha, G6, average_r, then per item
# r.drop and the alpha if dropped.
for (scale in list(Health = 1:4, Social = 5:8, Work = 9:12)) {
  a <- alpha(x[, scale])
  put(paste0("alpha_", names(x)[scale[1]]),
      c(a$total$raw_alpha, a$total$std.alpha, a$total$`G6(smc)`, a$total$average_r))
  put(paste0("r_drop_", names(x)[scale[1]]), a$item.stats$r.drop)
  put(paste0("alpha_drop_", names(x)[scale[1]]), a$alpha.drop$raw_alpha)
}
writeLines(out, "tests/data/missing_survey_psych.txt")
