\name{tarvona-package}
\alias{tarvona-package}
\alias{tarvona}
\docType{package}
\title{Tarvona's factor analyses called as psych calls them}
\description{
\code{\link{fa}}, \code{\link{polychoric}}, \code{\link{tetrachoric}}, \code{\link{KMO}} and
\code{\link{cortest.bartlett}} take psych's arguments with psych's defaults
and return psych's objects, computed by Tarvona's C++ analysis library (the
one its command-line tools and its Python package use). A script switches
with one \code{library(tarvona)} line. Arguments Tarvona does not support are
refused with an error naming them.
}
\examples{
survey <- read.table(system.file("extdata", "SURVEY.dat", package = "tarvona"),
                     skip = 1, header = TRUE)
fa(survey, 3)
}
