\name{fa}
\alias{fa}
\title{Exploratory factor analysis with psych's call and object}
\description{
Fits a common-factor model by minimum residual, maximum likelihood, principal
axes or principal components and rotates it, with Tarvona's analysis library,
taking the arguments of \code{psych::fa} and returning the object
\code{psych::fa} returns, so that psych's \code{print}, \code{fa.sort},
\code{fa.diagram} and \code{factor.congruence} read it unchanged.
}
\usage{
fa(r, nfactors = 1, n.obs = NA, n.iter = 1, rotate = "oblimin", scores = "regression",
   residuals = FALSE, SMC = TRUE, covar = FALSE, missing = FALSE, impute = "none",
   min.err = 0.001, max.iter = 50, symmetric = TRUE, warnings = TRUE, fm = "minres",
   alpha = 0.1, p = 0.05, oblique.scores = FALSE, np.obs = NULL, use = "pairwise",
   cor = "cor", correct = 0.5, weight = NULL, n.rotations = 1, hyper = 0.15,
   smooth = TRUE, ...)
}
\arguments{
  \item{r}{A correlation matrix (square, symmetric, unit diagonal), or a data
    matrix or data frame of numeric values without missing values.}
  \item{nfactors}{The number of factors.}
  \item{n.obs}{The number of observations behind a correlation matrix
    (required with one); ignored for data, whose rows are counted.}
  \item{n.iter}{Bootstrap replicates; only 1 (no bootstrap) is supported.}
  \item{rotate}{One of \code{"none"}, \code{"varimax"}, \code{"quartimax"},
    \code{"equamax"}, \code{"geominT"}, \code{"bentlerT"}, \code{"oblimin"},
    \code{"quartimin"}, \code{"geominQ"}, \code{"bentlerQ"}, \code{"promax"}.
    Each is rotated to convergence.}
  \item{scores}{The factor score method: \code{"regression"} (or
    \code{"Thurstone"}), \code{"tenBerge"} or \code{"Bartlett"}.}
  \item{residuals}{Accepted as in psych; the residuals are always kept.}
  \item{SMC}{Only \code{TRUE}: starting communalities are the squared
    multiple correlations.}
  \item{covar}{Only \code{FALSE}: correlations are factored.}
  \item{missing, impute}{Only the defaults: data with missing values are refused.}
  \item{min.err, max.iter}{Only the defaults: Tarvona iterates to convergence.}
  \item{symmetric}{Only \code{TRUE}.}
  \item{warnings}{When \code{TRUE}, a fit or rotation that did not converge
    gives a warning.}
  \item{fm}{The fitting method: \code{"minres"}, \code{"ml"} (also
    \code{"mle"}), \code{"pa"} or \code{"pc"}.}
  \item{alpha}{Only 0.1: the RMSEA interval is the 90 percent one.}
  \item{p}{Only 0.05 (used by psych with bootstrap only).}
  \item{oblique.scores}{Only \code{FALSE}.}
  \item{np.obs}{Only \code{NULL}.}
  \item{use}{Accepted; data without missing values give the same
    correlations for every choice.}
  \item{cor}{\code{"cor"} (Pearson) or \code{"poly"} (polychoric, also
    \code{"polychoric"}) for data.}
  \item{correct}{Accepted as psych accepts it: psych's polychoric
    correlations with global thresholds add nothing to empty cells, nor do
    Tarvona's.}
  \item{weight}{Only \code{NULL}.}
  \item{n.rotations}{The rotation's starts: the identity and, when more
    than 1, random orthogonal starts from Tarvona's own seed; the solution
    of lowest criterion is kept.}
  \item{hyper}{The bound below which a loading counts toward the hyperplane
    count.}
  \item{smooth}{Only \code{TRUE}: a polychoric matrix that is not positive
    definite is smoothed.}
  \item{\dots}{Rotation settings: \code{gamma} (oblimin), \code{normalize}
    (Kaiser normalisation), \code{maxit}, \code{m} (promax's power) and
    \code{delta} (geomin's epsilon). Any other is refused.}
}
\details{
Every argument is psych's, with psych's default. An argument whose value
Tarvona does not support stops the call with an error naming it; it is never
ignored. The factors are named in order of their variance (psych names them
in the order its rotation returned them, then sorts them), and \code{rot.mat}
turns the unrotated loadings into the rotated ones as they are ordered.
The fit statistics (\code{STATISTIC}, \code{dof}, \code{PVAL}, \code{RMSEA},
\code{TLI}, \code{BIC}, \code{rms}, \code{objective}) are Tarvona's; the
statistics psych derives from a solution (\code{fit}, \code{crms},
\code{r.scores}, \code{R2}, \code{valid}, \code{score.cor}, \code{weights},
\code{scores}) come from psych's \code{factor.stats} and
\code{factor.scores} applied to Tarvona's solution. The field
\code{converged} is Tarvona's: whether both the fit and the rotation
converged.
}
\value{
A list of class \code{c("psych", "fa")} with the fields \code{psych::fa}
fills, under the same names, shapes, dimnames and classes (among them
\code{loadings} of class \code{"loadings"}, \code{Phi}, \code{Structure},
\code{communality}, \code{uniquenesses}, \code{complexity}, \code{values},
\code{e.values}, \code{STATISTIC}, \code{dof}, \code{PVAL}, \code{RMSEA},
\code{TLI}, \code{BIC}, \code{rms}, \code{crms}, \code{fit},
\code{fit.off}, \code{n.obs}, \code{weights}, \code{scores},
\code{r.scores}, \code{R2}, \code{valid}, \code{score.cor}, \code{fn},
\code{Call}), and \code{converged}.
}
\seealso{\code{\link[psych]{fa}}, \code{\link{polychoric}}}
\examples{
survey <- read.table(system.file("extdata", "SURVEY.dat", package = "tarvona"),
                     skip = 1, header = TRUE)
f <- fa(survey, nfactors = 3, fm = "ml", rotate = "varimax")
print(f)
psych::fa.sort(f)$loadings
fa(cor(survey), nfactors = 2, n.obs = nrow(survey))$RMSEA
fa(survey, nfactors = 3, cor = "poly")$TLI
}
