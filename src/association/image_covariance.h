// Image covariance and image weight matrices for image factoring.
#pragma once

namespace tarvona {

/// Writes the image covariance matrix (.cov) and the image weight matrix (.mod) from .cor.
void compute_image_covariance();

}  // namespace tarvona
