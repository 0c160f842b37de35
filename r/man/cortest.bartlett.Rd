\name{cortest.bartlett}
\alias{cortest.bartlett}
\title{Bartlett's test that a correlation matrix is an identity}
\description{
Bartlett's (1950) test of sphericity, as tarvona-check computes it:
\eqn{\chi^2 = -(n - 1 - (2p + 5)/6) \ln|R|} on \eqn{p(p - 1)/2} degrees of
freedom, with psych's call and result.
}
\usage{cortest.bartlett(R, n = NULL, diag = TRUE)}
\arguments{
  \item{R}{A correlation matrix, or a data matrix or data frame (its Pearson
    correlations and its number of rows are used).}
  \item{n}{The number of observations behind a correlation matrix; when it
    is not given, 100 with a warning, as in psych.}
  \item{diag}{Only \code{TRUE}.}
}
\value{A list with \code{chisq}, \code{p.value} and \code{df}.}
\seealso{\code{\link[psych]{cortest.bartlett}}, \code{\link{KMO}}}
\examples{
survey <- read.table(system.file("extdata", "SURVEY.dat", package = "tarvona"),
                     skip = 1, header = TRUE)
cortest.bartlett(cor(survey), n = nrow(survey))
}
