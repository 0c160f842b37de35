# The survey of the examples: 300 respondents, 12 items answered 1 to 7.
survey <- function() {
  path <- system.file("extdata", "SURVEY.dat", package = "tarvona")
  lines <- readLines(path)
  labels <- strsplit(trimws(lines[2]), " +")[[1]]
  rows <- strsplit(trimws(lines[-(1:2)]), " +")
  values <- t(vapply(rows, function(row) as.numeric(row[-1]), numeric(length(labels))))
  dimnames(values) <- list(vapply(rows, `[`, "", 1), labels)
  values
}

# Largest difference relative to the largest absolute value of `expected`.
relative_difference <- function(actual, expected) {
  max(abs(unclass(actual) - unclass(expected))) / max(abs(unclass(expected)))
}
