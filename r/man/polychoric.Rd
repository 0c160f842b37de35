\name{polychoric}
\alias{polychoric}
\title{Polychoric correlations with psych's call and object}
\description{
The polychoric correlations of ordinal items by Tarvona's estimator: each
item's thresholds from its marginal proportions, each pair's correlation by
maximum likelihood given them, and the matrix smoothed when it is not
positive definite; psych's call and its \code{c("psych", "poly")} object.
}
\usage{
polychoric(x, y = NULL, smooth = TRUE, global = TRUE, polycor = FALSE, ML = FALSE,
           std.err = FALSE, weight = NULL, correct = 0.5, progress = TRUE, na.rm = TRUE,
           delete = TRUE, max.cat = 8)
}
\arguments{
  \item{x}{A data matrix or data frame of ordinal items (whole numbers, at
    most 20 categories each), without missing values.}
  \item{y}{Only \code{NULL}.}
  \item{smooth}{Only \code{TRUE}.}
  \item{global}{Only \code{TRUE}: every pair uses the items' own thresholds.}
  \item{polycor, ML, std.err}{Only \code{FALSE}.}
  \item{weight}{Only \code{NULL}.}
  \item{correct}{Accepted: with global thresholds psych adds nothing to
    empty cells either.}
  \item{progress, na.rm, delete, max.cat}{Accepted as in psych; data with
    missing values or a constant item are refused.}
}
\value{
A list of class \code{c("psych", "poly")}: \code{rho} (the matrix, smoothed
when it had to be), \code{tau} (the thresholds, an item a row),
\code{tauy}, \code{n.obs}, \code{Call}, and Tarvona's \code{smoothed}.
}
\seealso{\code{\link[psych]{polychoric}}, \code{\link{fa}}}
\examples{
survey <- read.table(system.file("extdata", "SURVEY.dat", package = "tarvona"),
                     skip = 1, header = TRUE)
p <- polychoric(survey)
round(p$rho[1:4, 1:4], 3)
p$tau[1:3, ]
}
