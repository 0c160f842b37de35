\name{KMO}
\alias{KMO}
\title{The Kaiser-Meyer-Olkin measure of sampling adequacy}
\description{
The overall KMO measure and each variable's measure of sampling adequacy
(Kaiser 1970, Kaiser and Rice 1974), as tarvona-check reports them, in
psych's \code{c("psych", "KMO")} object with the anti-image.
}
\usage{KMO(r)}
\arguments{
  \item{r}{A correlation matrix, or a data matrix or data frame (its Pearson
    correlations are used), without missing values.}
}
\value{
A list of class \code{c("psych", "KMO")}: \code{MSA}, \code{MSAi} (named by
the variables), \code{Image} (the anti-image correlations), \code{ImCov}
and \code{Call}. A singular matrix is refused.
}
\seealso{\code{\link[psych]{KMO}}, \code{\link{cortest.bartlett}}}
\examples{
survey <- read.table(system.file("extdata", "SURVEY.dat", package = "tarvona"),
                     skip = 1, header = TRUE)
KMO(survey)
}
