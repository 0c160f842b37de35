# Arguments of psych's functions that Tarvona does not support are refused
# by name, never ignored: a call that would give other numbers under psych
# must not quietly give Tarvona's.

# Stops naming every argument in `unsupported` (a named logical vector, TRUE
# where the call uses something Tarvona lacks) and every name in `extra` (of
# `...`), with `why` saying what Tarvona supports.
.refuse <- function(fn, unsupported = logical(0), extra = character(0), why = NULL) {
  names_refused <- c(names(unsupported)[unsupported], extra)
  if (length(names_refused) == 0) return(invisible(NULL))
  stop(sprintf("tarvona::%s does not support %s %s%s", fn,
               if (length(names_refused) == 1) "the argument" else "the arguments",
               paste(names_refused, collapse = ", "),
               if (is.null(why)) "" else paste0(" (", why, ")")),
       call. = FALSE)
}

# True when `value` is not the default `default`.
.changed <- function(value, default) !identical(value, default)

# The data as a numeric matrix with column names, refusing what the library
# does not read.
.data_matrix <- function(x, fn) {
  x <- as.matrix(x)
  if (!is.numeric(x)) stop(sprintf("tarvona::%s needs numeric data", fn), call. = FALSE)
  storage.mode(x) <- "double"
  if (is.null(colnames(x))) colnames(x) <- paste0("V", seq_len(ncol(x)))
  if (anyNA(x)) {
    stop(sprintf("tarvona::%s does not yet read missing values (NA): %s", fn,
                 paste(colnames(x)[colSums(is.na(x)) > 0], collapse = ", ")), call. = FALSE)
  }
  x
}

# psych's test of a correlation matrix: square and symmetric with a unit
# diagonal.
.is_correlation <- function(r) {
  if (is.data.frame(r) && all(vapply(r, is.numeric, logical(1)))) r <- as.matrix(r)
  is.matrix(r) && nrow(r) == ncol(r) && isSymmetric(unname(r)) &&
    isTRUE(all(abs(diag(r) - 1) < 1e-12))
}
