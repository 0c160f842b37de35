# polychoric: psych's call for the polychoric correlations of ordinal items,
# computed by Tarvona's estimator, returning psych's c("psych", "poly").

polychoric <- function(x, y = NULL, smooth = TRUE, global = TRUE, polycor = FALSE, ML = FALSE,
                       std.err = FALSE, weight = NULL, correct = 0.5, progress = TRUE, na.rm = TRUE,
                       delete = TRUE, max.cat = 8) {
  cl <- match.call()
  .refuse("polychoric", c(y = !is.null(y), smooth = !isTRUE(smooth), global = !isTRUE(global),
                          polycor = !isFALSE(polycor), ML = !isFALSE(ML), std.err = !isFALSE(std.err),
                          weight = !is.null(weight)),
          why = "Tarvona estimates each pair in two steps from global thresholds, smoothed when needed")
  # With global thresholds psych adds `correct` to no cell either: it is
  # accepted as psych accepts it.
  x <- .data_matrix(x, "polychoric")
  estimated <- .polychoric(x)
  .poly_object(estimated, x, cl)
}

# psych's object: rho, the thresholds tau (an item per row), n.obs and Call.
.poly_object <- function(estimated, x, cl) {
  names_x <- colnames(x)
  rho <- estimated$rho
  dimnames(rho) <- list(names_x, names_x)
  thresholds <- estimated$thresholds
  widest <- max(lengths(thresholds))
  tau <- t(vapply(thresholds, function(t) c(t, rep(NA_real_, widest - length(t))), numeric(widest)))
  if (widest == 1) tau <- matrix(tau, ncol = 1)
  categories <- sort(unique(as.vector(x)))
  colnames(tau) <- if (length(categories) == widest + 1) as.character(categories[-length(categories)]) else seq_len(widest)
  rownames(tau) <- names_x
  result <- list(rho = rho, tau = tau, tauy = NULL, n.obs = nrow(x), Call = cl)
  result$smoothed <- estimated$smoothed
  class(result) <- c("psych", "poly")
  result
}

# tetrachoric: psych's call for dichotomous items, by the same estimator
# (two categories each), returning psych's c("psych", "tetra").
tetrachoric <- function(x, y = NULL, correct = 0.5, smooth = TRUE, global = TRUE, weight = NULL, na.rm = TRUE,
                        delete = TRUE) {
  cl <- match.call()
  .refuse("tetrachoric", c(y = !is.null(y), smooth = !isTRUE(smooth), global = !isTRUE(global),
                           weight = !is.null(weight)),
          why = "Tarvona estimates each pair in two steps from global thresholds, smoothed when needed")
  x <- .data_matrix(x, "tetrachoric")
  categories <- apply(x, 2, function(column) length(unique(column)))
  if (any(categories != 2)) {
    stop("tarvona::tetrachoric needs items with two values: ",
         paste(colnames(x)[categories != 2], collapse = ", "), call. = FALSE)
  }
  # psych adds `correct` to an empty cell of a pair's 2 x 2 table; Tarvona
  # adds nothing, so a table with an empty cell needs correct = 0.
  if (correct > 0) {
    high <- sweep(x, 2, apply(x, 2, max), "==") + 0
    both <- crossprod(high)
    first <- diag(both)
    cells <- list(both, outer(first, first, "-") * 0 + first - both, t(first - both),
                  nrow(x) - outer(first, first, "+") + both)
    empty <- Reduce(`|`, lapply(cells, function(cell) cell == 0))
    diag(empty) <- FALSE
    if (any(empty)) {
      at <- which(empty & upper.tri(empty), arr.ind = TRUE)[1, ]
      .refuse("tetrachoric", c(correct = TRUE),
              why = sprintf("the table of %s and %s has an empty cell, to which Tarvona adds nothing: give correct = 0",
                            colnames(x)[at[[1]]], colnames(x)[at[[2]]]))
    }
  }
  estimated <- .polychoric(x)
  rho <- estimated$rho
  dimnames(rho) <- list(colnames(x), colnames(x))
  tau <- stats::setNames(vapply(estimated$thresholds, `[`, numeric(1), 1), colnames(x))
  result <- list(rho = rho, tau = tau, n.obs = nrow(x), Call = cl)
  result$smoothed <- estimated$smoothed
  class(result) <- c("psych", "tetra")
  result
}
