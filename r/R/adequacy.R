# KMO and cortest.bartlett: psych's calls for the adequacy of a correlation
# matrix for factoring, computed as tarvona-check computes them.

# A correlation matrix as given, or the correlations of data.
.correlations_of <- function(r, fn) {
  if (is.matrix(r) || is.data.frame(r)) {
    r <- as.matrix(r)
    if (nrow(r) == ncol(r) && .is_correlation(r)) return(list(r = r, n = NULL))
  }
  x <- .data_matrix(r, fn)
  list(r = .pearson(x), n = nrow(x), names = colnames(x))
}

KMO <- function(r) {
  cl <- match.call()
  given <- .correlations_of(r, "KMO")
  r <- given$r
  if (!is.null(given$names)) dimnames(r) <- list(given$names, given$names)
  if (is.null(colnames(r))) dimnames(r) <- list(paste0("V", seq_len(ncol(r))), paste0("V", seq_len(ncol(r))))
  tested <- .adequacy(r, if (is.null(given$n)) 100L else as.integer(given$n))
  if (tested$singular) stop("tarvona::KMO: the correlation matrix is singular", call. = FALSE)
  # The anti-image as psych gives it beside the measures.
  Q <- solve(r)
  S2 <- diag(1 / diag(Q))
  ImCov <- S2 %*% Q %*% S2
  Image <- stats::cov2cor(Q)
  dimnames(Image) <- dimnames(r)
  result <- list(MSA = tested$kmo, MSAi = stats::setNames(tested$msa, colnames(r)), Image = Image, ImCov = ImCov,
                 Call = cl)
  class(result) <- c("psych", "KMO")
  result
}

cortest.bartlett <- function(R, n = NULL, diag = TRUE) {
  .refuse("cortest.bartlett", c(diag = !isTRUE(diag)), why = "the diagonal of R is used as it is")
  given <- .correlations_of(R, "cortest.bartlett")
  if (!is.null(given$n)) {
    message("R was not square, finding R from data")
    n <- given$n
  }
  if (is.null(n)) {
    warning("n not specified, 100 used")
    n <- 100
  }
  tested <- .adequacy(given$r, as.integer(n))
  if (!tested$bartlett_defined) {
    stop("tarvona::cortest.bartlett: the test is not defined (a singular matrix or too few observations)",
         call. = FALSE)
  }
  list(chisq = tested$chisq, p.value = tested$p.value, df = tested$df)
}
