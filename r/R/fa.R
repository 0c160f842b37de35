# fa: psych's exploratory factor analysis call, computed by Tarvona's
# analysis library, returning psych's c("psych", "fa") object.

.fa_rotations <- c("none", "varimax", "quartimax", "equamax", "geominT", "bentlerT",
                   "oblimin", "quartimin", "geominQ", "bentlerQ", "promax")
.fa_methods <- c("minres", "ml", "pa", "pc")
.fa_column_prefix <- c(minres = "MR", ml = "ML", pa = "PA", pc = "PC")
.score_method <- c(regression = "regression", Thurstone = "regression", tenBerge = "tenberge",
                   Bartlett = "bartlett")

# The rotation settings GPArotation and psych take through `...`, as the
# library names them; anything else in `...` is refused.
.rotation_settings <- function(rotate, extra) {
  settings <- list(rotate = rotate)
  known <- c(gamma = "gamma", normalize = "normalize", maxit = "maxit", m = "kappa", delta = "epsilon")
  unknown <- setdiff(names(extra), names(known))
  if (length(extra) > 0 && (is.null(names(extra)) || any(names(extra) == ""))) unknown <- c(unknown, "...")
  .refuse("fa", extra = unknown,
          why = "of the rotation settings, Tarvona takes gamma, normalize, maxit, m and delta")
  for (name in intersect(names(extra), names(known))) settings[[known[[name]]]] <- extra[[name]]
  settings
}

fa <- function(r, nfactors = 1, n.obs = NA, n.iter = 1, rotate = "oblimin", scores = "regression",
               residuals = FALSE, SMC = TRUE, covar = FALSE, missing = FALSE, impute = "none",
               min.err = 0.001, max.iter = 50, symmetric = TRUE, warnings = TRUE, fm = "minres",
               alpha = 0.1, p = 0.05, oblique.scores = FALSE, np.obs = NULL, use = "pairwise",
               cor = "cor", correct = 0.5, weight = NULL, n.rotations = 1, hyper = 0.15,
               smooth = TRUE, ...) {
  cl <- match.call()
  if (fm %in% c("mle", "MLE", "ML")) fm <- "ml"
  if (cor == "polychoric") cor <- "poly"
  .refuse("fa", c(n.iter = .changed(n.iter, 1), SMC = !isTRUE(SMC), covar = !isFALSE(covar),
                  missing = !isFALSE(missing), impute = .changed(impute, "none"),
                  min.err = .changed(min.err, 0.001), max.iter = .changed(max.iter, 50),
                  symmetric = !isTRUE(symmetric), alpha = .changed(alpha, 0.1), p = .changed(p, 0.05),
                  oblique.scores = !isFALSE(oblique.scores), np.obs = !is.null(np.obs),
                  weight = !is.null(weight),
                  smooth = !isTRUE(smooth)),
          why = "Tarvona fits to convergence, without bootstrap, weights or missing values")
  .refuse("fa", c(fm = !(fm %in% .fa_methods)),
          why = paste("fm is one of", paste(.fa_methods, collapse = ", ")))
  .refuse("fa", c(rotate = !(rotate %in% .fa_rotations)),
          why = paste("rotate is one of", paste(.fa_rotations, collapse = ", ")))
  .refuse("fa", c(cor = !(cor %in% c("cor", "poly"))), why = "cor is \"cor\" or \"poly\"")
  .refuse("fa", c(scores = !(scores %in% c("regression", "Thurstone", "tenBerge", "Bartlett"))),
          why = "scores is regression, Thurstone, tenBerge or Bartlett")
  settings <- .rotation_settings(rotate, list(...))
  # psych's random starts of the rotation: Tarvona's, from its own seed.
  settings$starts <- as.integer(n.rotations)
  nfactors <- as.integer(nfactors)

  if (.is_correlation(r)) {
    .refuse("fa", c(cor = cor != "cor"), why = "a correlation matrix is factored as it is")
    if (is.na(n.obs)) stop("tarvona::fa needs n.obs with a correlation matrix", call. = FALSE)
    r <- as.matrix(r)
    if (is.null(colnames(r))) colnames(r) <- paste0("V", seq_len(ncol(r)))
    x.matrix <- r
    solution <- .fa_correlations(r, as.integer(n.obs), nfactors, fm, settings, .score_method[[scores]])
  } else {
    x.matrix <- .data_matrix(r, "fa")
    # psych weighs polychoric factors by the data's Pearson correlations:
    # those weights are psych's factor.scores'.
    solution <- .fa_data(x.matrix, nfactors, fm, settings, cor == "poly",
                         if (cor == "poly") "" else .score_method[[scores]])
    n.obs <- nrow(x.matrix)
  }
  .fa_object(solution, x.matrix, nfactors, n.obs, rotate, scores, fm, hyper, cl, warnings)
}

# scale(x) without its apply and sweep, which take longer than the fit.
.standardised <- function(x) {
  n <- nrow(x)
  centred <- x - rep(colMeans(x), each = n)
  centred / rep(sqrt(colSums(centred^2) / (n - 1)), each = n)
}

# psych's factor.scores from the library's weights: the scores of the
# standardised data (none for a correlation matrix) and R2, psych's
# diag(W' S) with its values outside (0, 1] set to NA.
.factor_scores <- function(x.matrix, w, S, names_r, factor_names) {
  dimnames(w) <- list(names_r, factor_names)
  R2 <- diag(t(w) %*% S)
  if (any(R2 > 1) || (prod(!is.nan(R2)) < 1) || (prod(R2) < 0)) {
    R2[abs(R2) > 1] <- NA
    R2[R2 <= 0] <- NA
  }
  square <- nrow(x.matrix) == ncol(x.matrix) && .is_correlation(x.matrix)
  list(scores = if (square) NULL else .standardised(x.matrix) %*% w, weights = w, R2 = R2)
}

# psych's object from the library's solution: the fit statistics are
# Tarvona's; the further statistics psych derives from a solution (fit,
# crms, the score validities and so on) come from psych's own factor.stats
# and factor.scores applied to that solution.
.fa_object <- function(solution, x.matrix, nfactors, n.obs, rotate, scores, fm, hyper, cl, warnings) {
  r <- solution$r
  names_r <- colnames(x.matrix)
  dimnames(r) <- list(names_r, names_r)
  unrotated <- solution$unrotated
  # The factors are named in their order, by decreasing variance (psych
  # names them in the order its rotation returned them before sorting);
  # rot.mat turns the unrotated loadings into these: pattern = unrotated %*% rot.mat.
  factor_names <- paste0(.fa_column_prefix[[fm]], seq_len(nfactors))
  rot.mat <- qr.solve(unrotated, solution$pattern)
  loadings <- solution$pattern
  dimnames(loadings) <- list(names_r, factor_names)
  class(loadings) <- "loadings"
  Phi <- if (solution$orthogonal || nfactors == 1) NULL else solution$phi
  if (!is.null(Phi)) dimnames(Phi) <- list(factor_names, factor_names)
  model <- unclass(loadings) %*% (if (is.null(Phi)) diag(nfactors) else Phi) %*% t(unclass(loadings))

  np.obs <- if (nrow(x.matrix) == ncol(x.matrix) && .is_correlation(x.matrix)) NULL else psych::pairwiseCount(x.matrix)
  # As in psych, Phi reaches factor.stats without its names.
  result <- psych::factor.stats(r, loadings, unname(Phi), n.obs = n.obs, np.obs = np.obs, alpha = 0.1)
  s <- solution$statistics
  result$dof <- s$dof
  result$chi <- s$chi
  result$rms <- s$rms
  result$objective <- s$objective
  result$criteria[["objective"]] <- s$objective
  result$STATISTIC <- s$STATISTIC
  result$PVAL <- s$PVAL
  result$null.model <- s$null.model
  result$null.dof <- s$null.dof
  result$null.chisq <- s$null.chisq
  result$TLI <- s$TLI
  result$RMSEA <- c(RMSEA = s$RMSEA, lower = s$RMSEA.lower, upper = s$RMSEA.upper, confidence = 0.9)
  result$BIC <- s$BIC
  result$complexity <- stats::setNames(solution$complexity, names_r)

  result$rotation <- rotate
  result$hyperplane <- if (nfactors != 1) colSums(abs(unclass(loadings)) < hyper) else sum(abs(loadings) < hyper)
  result$communality <- stats::setNames(solution$communalities, names_r)
  # psych's principal axes give the sum of the communalities here.
  result$communalities <- if (fm == "pa") sum(unrotated^2) else stats::setNames(rowSums(unrotated^2), names_r)
  result$uniquenesses <- stats::setNames(solution$uniquenesses, names_r)
  S <- r
  diag(S) <- rowSums(unrotated^2)
  result$values <- eigen(S, symmetric = TRUE, only.values = TRUE)$values
  result$e.values <- eigen(r, symmetric = TRUE, only.values = TRUE)$values
  result$loadings <- loadings
  dimnames(model) <- list(names_r, names_r)
  result$model <- model
  result$fm <- fm
  if (rotate != "none" && nfactors > 1) result$rot.mat <- unname(rot.mat)
  if (!is.null(Phi)) result$Phi <- Phi
  Structure <- if (is.null(Phi)) unclass(loadings) else unclass(loadings) %*% Phi
  class(Structure) <- "loadings"
  result$Structure <- Structure
  result$method <- scores
  fs <- if (is.null(solution$weights)) {
    psych::factor.scores(x.matrix, f = loadings, Phi = Phi, method = scores)
  } else {
    .factor_scores(x.matrix, solution$weights, unclass(Structure), names_r, factor_names)
  }
  if (is.null(fs$R2)) fs$R2 <- NA
  result$R2.scores <- fs$R2
  result$weights <- fs$weights
  result$scores <- fs$scores
  if (!is.null(result$scores)) colnames(result$scores) <- factor_names
  result$factors <- nfactors
  result$r <- r
  result$np.obs <- np.obs
  result$fn <- "fa"
  vx <- if (is.null(Phi)) colSums(unclass(loadings)^2) else diag(Phi %*% t(unclass(loadings)) %*% unclass(loadings))
  vtotal <- sum(result$communality + result$uniquenesses)
  names(vx) <- factor_names
  varex <- rbind(`SS loadings` = vx)
  varex <- rbind(varex, `Proportion Var` = vx / vtotal)
  if (nfactors > 1) {
    varex <- rbind(varex, `Cumulative Var` = cumsum(vx / vtotal))
    varex <- rbind(varex, `Proportion Explained` = vx / sum(vx))
    varex <- rbind(varex, `Cumulative Proportion` = cumsum(vx / sum(vx)))
  }
  result$Vaccounted <- varex
  result$Call <- cl
  result$converged <- solution$fit_converged && solution$rotation_converged
  if (warnings && !result$converged) warning("the fit or the rotation did not converge", call. = FALSE)
  if (!is.null(solution$polychoric)) result$rho <- r
  class(result) <- c("psych", "fa")
  result
}
