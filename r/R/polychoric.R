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
  colnames(tau) <- if (length(categories) == widest + 1) format(categories[-length(categories)]) else seq_len(widest)
  rownames(tau) <- names_x
  result <- list(rho = rho, tau = tau, tauy = NULL, n.obs = nrow(x), Call = cl)
  result$smoothed <- estimated$smoothed
  class(result) <- c("psych", "poly")
  result
}
