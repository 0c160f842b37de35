\name{tetrachoric}
\alias{tetrachoric}
\title{Tetrachoric correlations with psych's call and object}
\description{
The tetrachoric correlations of dichotomous items by Tarvona's polychoric
estimator (two categories an item), with psych's call and its
\code{c("psych", "tetra")} object.
}
\usage{
tetrachoric(x, y = NULL, correct = 0.5, smooth = TRUE, global = TRUE, weight = NULL,
            na.rm = TRUE, delete = TRUE)
}
\arguments{
  \item{x}{A data matrix or data frame of items with two values each,
    without missing values.}
  \item{y}{Only \code{NULL}.}
  \item{correct}{psych adds this to an empty cell of a pair's 2 x 2 table;
    Tarvona adds nothing, so when a table has an empty cell only
    \code{correct = 0} is accepted (the error names the pair). Without empty
    cells every value gives the same correlations, as in psych.}
  \item{smooth, global}{Only \code{TRUE}.}
  \item{weight}{Only \code{NULL}.}
  \item{na.rm, delete}{Accepted as in psych; missing values are refused.}
}
\value{
A list of class \code{c("psych", "tetra")}: \code{rho}, \code{tau} (each
item's threshold, named), \code{n.obs}, \code{Call}, and Tarvona's
\code{smoothed}.
}
\seealso{\code{\link[psych]{tetrachoric}}, \code{\link{polychoric}}}
\examples{
survey <- read.table(system.file("extdata", "SURVEY.dat", package = "tarvona"),
                     skip = 1, header = TRUE)
high <- (survey > 4) + 0
round(tetrachoric(high)$rho[1:4, 1:4], 3)
}
